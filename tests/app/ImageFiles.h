// Real image files for the application's tests, written and read through
// the Draw module and the GDI+ stand-in.
#pragma once

#include "gdiplus/Gdiplus.h"

#include <filesystem>
#include <vector>

namespace app_test {

// The opaque colour of pixel (x, y) in the files WriteImage makes.
Gdiplus::ARGB PatternPixel(int x, int y);

// An image of this size filled with the pattern, written by the encoder
// that the path's extension names.
void WriteImage(const std::filesystem::path& path, int width, int height);

struct ImageContent {
  int width = 0;
  int height = 0;
  // Row after row; empty unless the file loads as 32-bit ARGB.
  std::vector<Gdiplus::ARGB> pixels;

  Gdiplus::ARGB At(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  }
};

// The file as the application loads it.
ImageContent ReadImage(const std::filesystem::path& path);

}  // namespace app_test
