// Paths of the files that tests read from the source tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

// A path below the source tree, which CTest names in VORLANE_SOURCE_DIR;
// below the working folder when a test is run by hand from the tree's root.
inline std::filesystem::path SourceTreePath(const std::string& relative) {
  const char* source = std::getenv("VORLANE_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / relative;
}

}  // namespace test_support
