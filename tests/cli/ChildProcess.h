// Runs a program to its end and keeps what it printed, for the tests that
// drive the real vorlane-trim executable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string standardOutput;
  std::string standardError;
};

enum class ErrorStream { File, Terminal };

struct ChildSetup {
  // Standard error goes to a file, or to a pseudo-terminal.
  ErrorStream errorStream = ErrorStream::File;
  // What the child reads on standard input.
  std::string standardInput;
  // NAME=VALUE entries set over the test's own environment.
  std::vector<std::string> environment;
};

// Runs program with the arguments, in folder, and waits for its end.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const ChildSetup& setup = {});

}  // namespace cli_test
