/*
 * Reads a command's standard output through popen in blocks and turns its wait status into an exit
 * code, which ShellOutput then expects to be zero.
 */
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace test_support {

CommandOutput RunShellCommand(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  const int status = pclose(pipe);
  // A command ended by a signal gives -1, as does a failed pclose; one that exits with 3 gives 3.
  result.exitStatus = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellOutput(const std::string& command) {
  CommandOutput result = RunShellCommand(command);
  EXPECT_EQ(result.exitStatus, 0) << command;
  return std::move(result.output);
}

}  // namespace test_support
