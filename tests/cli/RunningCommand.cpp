/*
 * Spawns a program with its standard output and standard error on two pipes and gathers what it
 * writes as it arrives. ReadSome polls the open read ends, appends to the two texts and closes a
 * stream that has ended. WaitForFirstLine and Finish repeat it against one fixed deadline, and
 * text read while waiting for a line stays for the final result. Finish moves the texts out and
 * reaps the process, so it comes last and once; without it the destructor kills the group and
 * reaps.
 */
#include "cli/RunningCommand.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

extern char** environ;

namespace cli_test {
namespace {

using posix::FileDescriptor;

struct Pipe {
  Pipe() {
    int ends[2];
    // Without close-on-exec, another child spawned meanwhile would inherit a write end and hold
    // back the end of the output.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    readEnd = FileDescriptor(ends[0]);
    writeEnd = FileDescriptor(ends[1]);
  }
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

// Owns both spawn objects, so that they are destroyed also when the constructor below throws.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* Actions() { return &actions_; }
  posix_spawnattr_t* Attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

RunningCommand::RunningCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder) {
  Pipe output;
  Pipe errors;
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 are not close-on-exec, so descriptors 1 and 2 outlive the exec while
  // the pipe's own ends do not.
  posix_spawn_file_actions_adddup2(setup.Actions(), output.writeEnd.Get(), 1);
  posix_spawn_file_actions_adddup2(setup.Actions(), errors.writeEnd.Get(), 2);
  posix_spawn_file_actions_addchdir_np(setup.Actions(), folder.c_str());
  // A group of its own, led by the command; the signals are those of a
  // shell's job, whatever the test runner changed.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  // Group 0 means a new group whose id is the child's pid; this is why -pid_ names the group
  // everywhere below.
  posix_spawnattr_setpgroup(setup.Attributes(), 0);
  posix_spawnattr_setsigmask(setup.Attributes(), &none);
  posix_spawnattr_setsigdefault(setup.Attributes(), &defaults);
  // An attribute set above takes effect only with its flag here.
  posix_spawnattr_setflags(setup.Attributes(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of texts, so texts must be complete before this loop and
  // unchanged until the spawn.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno.
  if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn");
  // Only the command's side holds the write ends now, so that the outputs
  // end when it (and all it forked) has ended.
  output_ = std::move(output.readEnd);
  errors_ = std::move(errors.readEnd);
}

RunningCommand::~RunningCommand() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

bool RunningCommand::ReadSome(std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> ready;
  for (const FileDescriptor* stream : {&output_, &errors_}) {
    if (stream->IsOpen()) ready.push_back(pollfd{stream->Get(), POLLIN, 0});
  }
  // Rounds down: with less than a millisecond left the deadline counts as passed.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (ready.empty() || left.count() <= 0) return false;
  const int count = ::poll(ready.data(), ready.size(), static_cast<int>(left.count()));
  // After an interrupted poll each revents is still 0, so the loop skips all entries and the
  // caller tries again.
  if (count < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
  for (const pollfd& entry : ready) {
    if (entry.revents == 0) continue;
    const bool isOutput = entry.fd == output_.Get();
    char buffer[4096];
    const ssize_t read = ::read(entry.fd, buffer, sizeof buffer);
    if (read > 0) {
      (isOutput ? outputText_ : errorText_).append(buffer, static_cast<std::size_t>(read));
    } else if (read == 0 || errno != EINTR) {
      (isOutput ? output_ : errors_).Close();
    }
  }
  return true;
}

bool RunningCommand::WaitForFirstLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (outputText_.find('\n') == std::string::npos) {
    if (!output_.IsOpen() || !ReadSome(deadline)) return false;
  }
  return true;
}

void RunningCommand::SignalGroup(int signal) const { ::kill(-pid_, signal); }

void RunningCommand::SignalCommand(int signal) const { ::kill(pid_, signal); }

EndedCommand RunningCommand::Finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ReadSome(deadline)) {
  }
  EXPECT_FALSE(output_.IsOpen() || errors_.IsOpen()) << "the command's processes still run after the limit";
  // Without the kill, the waitpid below could block on a command that never ends.
  if (output_.IsOpen() || errors_.IsOpen()) ::kill(-pid_, SIGKILL);
  EndedCommand ended;
  ::waitpid(pid_, &ended.waitStatus, 0);
  reaped_ = true;
  ended.standardOutput = std::move(outputText_);
  ended.standardError = std::move(errorText_);
  return ended;
}

}  // namespace cli_test
