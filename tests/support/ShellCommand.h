// Runs a shell command line and keeps what it printed on standard output:
// the independent tools the tests compare against (Pillow, ImageMagick,
// exiftool, pngcheck, the acl and attr tools).
#pragma once

#include <string>

namespace test_support {

struct CommandOutput {
  int exitStatus = -1;  // -1 when the command could not run or did not exit by itself
  std::string output;
};

CommandOutput RunShellCommand(const std::string& command);

// What the command prints; a command that fails fails the current test.
std::string ShellOutput(const std::string& command);

}  // namespace test_support
