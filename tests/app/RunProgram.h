// Runs a program to its end, with its own environment, and keeps what it
// printed: for the tests that start the real vorlane executable.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app_test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit by itself
  std::string standardOutput;
  std::string standardError;
};

// The environment of this process with these variables set (nullopt:
// removed).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Runs program with the arguments in folder, with nothing on standard
// input. A program still running after the time limit is killed.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, const EnvironmentChanges& environment);

}  // namespace app_test
