// Runs a program to its end and keeps what it printed, for the tests that
// drive the real executables (vorlane, vorlane-trim) and other tools.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit by itself
  std::string standardOutput;
  std::string standardError;
};

enum class ErrorStream { File, Terminal };

struct ChildSetup {
  // Standard error goes to a file, or to a pseudo-terminal.
  ErrorStream errorStream = ErrorStream::File;
  // What the child reads on standard input.
  std::string standardInput;
  // Variables set over the test's own environment (nullopt: removed).
  std::map<std::string, std::optional<std::string>> environment;
};

// Runs program with the arguments, in folder, and waits for its end; a
// child still running after a minute is killed.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const ChildSetup& setup = {});

}  // namespace test_support
