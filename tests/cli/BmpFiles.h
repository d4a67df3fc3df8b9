// Small 24-bit BMP files for the command-line tests, and a look at the size
// that a BMP file's header gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace cli_test {

struct PixelSize {
  std::int32_t width;
  std::int32_t height;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A bottom-up 24-bit BMP of the given size with a gradient in it.
void WriteBmp24(const std::filesystem::path& path, int width, int height);

// The size in the file's info header; nothing when the file is no BMP.
std::optional<PixelSize> ReadBmpSize(const std::filesystem::path& path);

}  // namespace cli_test
