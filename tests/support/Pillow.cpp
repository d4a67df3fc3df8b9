#include "support/Pillow.h"

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace test_support {
namespace {

const char* const kPython = "/usr/bin/python3";

std::string SourceTreePath(const std::string& relative) {
  const char* source = std::getenv("VORLANE_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/" + relative;
}

}  // namespace

bool HavePillow() { return std::system((std::string(kPython) + " -c 'import PIL' 2>/dev/null").c_str()) == 0; }

std::string RunPillowScript(const std::string& scriptInSourceTree, const std::string& arguments) {
  return ShellOutput(std::string(kPython) + " " + SourceTreePath(scriptInSourceTree) + " " + arguments);
}

}  // namespace test_support
