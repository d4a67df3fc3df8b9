/*
 * Starts a program with posix_spawn, waits for it under a time limit and returns its exit status
 * with what it printed. The child writes to files in a temporary folder instead of pipes, so it
 * can print a lot without blocking on a parent that only waits. Those files are read after the
 * child has been reaped and before the folder's owner goes out of scope.
 */
#include "RunProgram.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace app_test {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

// Ties destroy to init, so the action list is released when a throw leaves RunProgram too. Copies
// are barred because each would destroy the same list.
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

// Inherited variables named in changes are dropped before the new values are added, so a changed
// one is not passed twice. With A=1 inherited, a change to "2" passes A=2 alone, and nullopt
// passes no A.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used. The null
// at the end marks the end of argv and envp for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The child's wait status once it has ended, killing it past the limit.
int WaitWithLimit(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  for (;;) {
    // WNOHANG makes waitpid return 0 at once while the child still runs, which leads to the
    // deadline check and a short sleep.
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The killed child still has to be reaped. Its status normally names the signal, which
      // RunProgram turns into -1.
      waitpid(child, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const EnvironmentChanges& environment) {
  const test_support::TempDir captures;
  const std::filesystem::path outPath = captures / "stdout";
  const std::filesystem::path errPath = captures / "stderr";

  SpawnActions actions;
  // The child carries these out in the order they are added: its three standard streams are opened
  // first, and only then does it change folder.
  posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(actions.Get(), 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());

  std::vector<std::string> argumentTexts{program.string()};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = ChangedEnvironment(environment);
  const std::vector<char*> argv = Pointers(argumentTexts);
  const std::vector<char*> envp = Pointers(environmentTexts);

  pid_t child = 0;
  // No search of PATH takes place here, so program has to be a path to the file.
  const int spawned = posix_spawn(&child, program.c_str(), actions.Get(), nullptr, argv.data(), envp.data());
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn");
  const int status = WaitWithLimit(child);

  ProgramResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standardOutput = ReadText(outPath);
  result.standardError = ReadText(errPath);
  return result;
}

}  // namespace app_test
