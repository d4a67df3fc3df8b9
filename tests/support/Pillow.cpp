#include "support/Pillow.h"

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
  std::string output;
  const std::string command = std::string(kPython) + " " + SourceTreePath(scriptInSourceTree) + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  EXPECT_EQ(pclose(pipe), 0) << arguments;
  return output;
}

}  // namespace test_support
