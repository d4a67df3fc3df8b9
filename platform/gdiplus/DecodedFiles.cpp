// The files the engine decoded since it started, by their paths as given.
#include "gdiplus/Engine.h"

#include <unordered_map>

namespace Gdiplus::engine {
namespace {

std::unordered_map<std::string, FileOrigin>& DecodedFiles() {
  static std::unordered_map<std::string, FileOrigin> files;
  return files;
}

}  // namespace

// A path decoded again names what was read last.
void RememberDecodedFile(FileOrigin origin) {
  std::string path = origin.path;
  DecodedFiles().insert_or_assign(std::move(path), std::move(origin));
}

FileOrigin* FindDecodedFile(const std::string& path) {
  const auto found = DecodedFiles().find(path);
  return found == DecodedFiles().end() ? nullptr : &found->second;
}

void ForgetDecodedFiles() { DecodedFiles().clear(); }

}  // namespace Gdiplus::engine
