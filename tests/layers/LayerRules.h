// The include rules of the layers: each folder of the tool may include the
// folders at or below its own layer, and only the codecs and the Qt back end
// may include their libraries' headers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layer_rules {

struct Violation {
  std::string file;  // relative to the source root
  int line;
  std::string include;
  std::string reason;
};

// Every include in the tool's folders (platform, Common, app, cli) that its
// layer may not use, and every source folder no rule covers.
std::vector<Violation> FindViolations(const std::filesystem::path& sourceRoot);

}  // namespace layer_rules
