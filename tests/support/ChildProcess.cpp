/*
 * Runs a program with its three standard streams redirected, waits for it under a time limit, then
 * collects its exit status and output. Standard output goes to a file in a temporary folder, so
 * nobody has to read it while the child runs. Standard error goes to a second file or to a
 * pseudo-terminal, which is read only after the child has ended.
 */
#include "support/ChildProcess.h"

#include "posix/FileDescriptor.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

using posix::FileDescriptor;

// Owns the list of steps the child carries out before the program starts. Not copyable, since two
// owners would destroy the same list twice.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Reads errno, so it must come straight after the failing call, before anything else can change
// it.
void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A new pseudo-terminal. The test keeps both sides open while the child
// runs, so that what the child wrote stays readable after it ends.
struct PseudoTerminal {
  // The child side can be opened only after grantpt and unlockpt. O_NOCTTY keeps either open from
  // making this the test's controlling terminal. When a step throws, the descriptors already held
  // are closed as members.
  PseudoTerminal() : main(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (main.Get() < 0 || grantpt(main.Get()) != 0 || unlockpt(main.Get()) != 0) ThrowErrno("posix_openpt");
    const char* name = ptsname(main.Get());
    if (name == nullptr) ThrowErrno("ptsname");
    childSide = name;
    heldChildSide = FileDescriptor(open(name, O_RDWR | O_NOCTTY));
    if (heldChildSide.Get() < 0) ThrowErrno("open pseudo-terminal");
  }

  FileDescriptor main;
  std::string childSide;
  FileDescriptor heldChildSide;
};

// What the child wrote to the terminal. The terminal hands written text on
// to the main side a little later, so reading goes on until nothing more
// has come for a while.
std::string ReadUntilQuiet(int fd) {
  constexpr int kQuietMilliseconds = 300;
  std::string text;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  // Each chunk restarts the wait, so the loop ends 300 ms after the last output, and a silent
  // child costs that long too.
  while (poll(&ready, 1, kQuietMilliseconds) == 1 && (ready.revents & POLLIN) != 0) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The test's environment with the changes made to it.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Changed names are left out here and added below, so each appears once with its new value.
    // With LANG set to "C" and HOME to nullopt, the result holds LANG=C and no HOME.
    if (!changes.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The child's wait status once it has ended, killing it past the limit.
int WaitWithLimit(pid_t child) {
  constexpr auto kTimeLimit = std::chrono::seconds(60);
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  for (;;) {
    // WNOHANG makes this return 0 while the child still runs, so the deadline gets checked about
    // every 5 ms.
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) ThrowErrno("waitpid");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Waits without WNOHANG, so the killed child is reaped and status tells how it ended.
      waitpid(child, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged while it is in use. The closing null marks the end of the list for posix_spawn.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const ChildSetup& setup) {
  test_support::TempDir captures;
  const std::filesystem::path inPath = captures / "stdin";
  const std::filesystem::path outPath = captures / "stdout";
  const std::filesystem::path errPath = captures / "stderr";
  test_support::WriteFileText(inPath, setup.standardInput);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Declared out here so that both sides stay open until standard error has been read at the end.
  std::optional<PseudoTerminal> terminal;
  if (setup.errorStream == ErrorStream::Terminal) {
    terminal.emplace();
    posix_spawn_file_actions_addopen(actions.Get(), 2, terminal->childSide.c_str(), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(actions.Get(), 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // The steps run in the order added: the streams are opened from the test's own folder, and only
  // then does the child change folder. A relative program path is therefore looked up from folder.
  posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());

  std::vector<std::string> argumentStore;
  argumentStore.push_back(program.string());
  argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = NullTerminated(argumentStore);
  std::vector<std::string> environmentStore = ChildEnvironment(setup.environment);
  const std::vector<char*> environment = NullTerminated(environmentStore);

  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), actions.Get(), nullptr, argv.data(), environment.data());
  // posix_spawn returns its error number instead of setting errno, so ThrowErrno would not do
  // here.
  if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn");
  const int status = WaitWithLimit(child);

  ChildResult result;
  // WEXITSTATUS means something only after a normal exit. A child ended by a signal, such as the
  // SIGKILL at the time limit, gives -1.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standardOutput = ReadText(outPath);
  result.standardError =
      setup.errorStream == ErrorStream::Terminal ? ReadUntilQuiet(terminal->main.Get()) : ReadText(errPath);
  return result;
}

}  // namespace test_support
