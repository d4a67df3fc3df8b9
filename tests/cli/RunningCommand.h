// A command started in a process group of its own, as a shell starts a job,
// whose output the test reads while it runs: so that a test can wait for a
// line and send the whole group a signal, as Ctrl-C on a terminal does.
#pragma once

#include "posix/FileDescriptor.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {

struct EndedCommand {
  int waitStatus = 0;
  std::string standardOutput;
  std::string standardError;
};

class RunningCommand {
 public:
  RunningCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);
  // Kills whatever of the group still runs.
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Reads standard output until it holds a whole line; false when the
  // output ended first or nothing came within the limit.
  bool WaitForFirstLine(std::chrono::milliseconds limit);

  // Sends the signal to every process of the group.
  void SignalGroup(int signal) const;
  // Sends the signal to the command alone, not to what it forked.
  void SignalCommand(int signal) const;

  // Reads both outputs to their end, which comes once every process that
  // holds them (the command and any process it forked) has ended, and
  // then collects the command's status. Fails the test past the limit.
  EndedCommand Finish(std::chrono::milliseconds limit);

 private:
  // Reads what is there; false once every output has ended or the
  // deadline has passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  posix::FileDescriptor output_;
  posix::FileDescriptor errors_;
  std::string outputText_;
  std::string errorText_;
  bool reaped_ = false;
};

}  // namespace cli_test
