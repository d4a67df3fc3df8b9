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

// Runs program with the arguments, in folder, with nothing on standard input.
// Standard error goes to a file, or to a pseudo-terminal when asked.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, ErrorStream errorStream = ErrorStream::File);

}  // namespace cli_test
