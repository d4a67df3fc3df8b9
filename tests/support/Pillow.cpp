/*
 * Runs Python scripts through shell command lines and first lets tests ask whether Pillow can be
 * imported.
 */
#include "support/Pillow.h"

#include "support/ShellCommand.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace test_support {
namespace {

const char* const kPython = "/usr/bin/python3";

}  // namespace

// A missing interpreter also gives a nonzero status, and so false.
bool HavePillow() { return std::system((std::string(kPython) + " -c 'import PIL' 2>/dev/null").c_str()) == 0; }

std::string RunPillowScript(const std::string& scriptInSourceTree, const std::string& arguments) {
  return ShellOutput(std::string(kPython) + " " + SourceTreePath(scriptInSourceTree).string() + " " + arguments);
}

}  // namespace test_support
