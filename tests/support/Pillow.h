// Python's Pillow as an independent reference for codec tests. Scripts run
// with Debian's /usr/bin/python3 in a process of their own; our code never
// uses Pillow.
#pragma once

#include <string>

namespace test_support {

bool HavePillow();

// Runs the script (a path below the source tree) with arguments and
// returns what it printed; a failing script fails the current test.
std::string RunPillowScript(const std::string& scriptInSourceTree, const std::string& arguments);

}  // namespace test_support
