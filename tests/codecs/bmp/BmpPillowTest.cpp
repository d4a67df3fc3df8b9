// Cross-checks with an independent codec (Pillow, run as a separate
// process): files Pillow writes decode to the pixels Pillow reads from them,
// and files we write read back in Pillow as the bitmap they came from.
#include "BitmapPixels.h"

#include "gdiplus/codecs/common/Codecs.h"
#include "support/Pillow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;

using test_support::HavePillow;

// The arguments are an action and a path in one string: "write" with a directory, or "read" with a
// file, whose description comes back as text.
std::string RunPillow(const std::string& arguments) {
  return test_support::RunPillowScript("tests/codecs/bmp/pillow_bmp.py", arguments);
}

// The same two lines that the script prints for a file.
std::string Describe(const GpBitmap& bitmap) {
  std::ostringstream text;
  text << bitmap.Width() << ' ' << bitmap.Height() << '\n';
  const auto pixels = bmp_test::AllPixels(bitmap);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    char word[16];
    // A separator goes before each word but the first, so the line has no trailing space; the
    // texts are compared character by character. A space, eight digits and the terminator take 10
    // of the 16 bytes.
    std::snprintf(word, sizeof word, "%s%08x", i == 0 ? "" : " ", pixels[i]);
    text << word;
  }
  text << '\n';
  return text.str();
}

class BmpPillowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed";
  }
  // GoogleTest makes a new fixture for each test, so the two tests do not share files.
  test_support::TempDir dir_;
};

TEST_F(BmpPillowTest, FilesPillowWritesDecodeToWhatPillowReads) {
  // Must run first: it creates the files that the loop reads.
  RunPillow("write " + dir_.Path().string());
  const std::vector<std::pair<std::string, PixelFormat>> files{{"rgb24.bmp", PixelFormat32bppARGB},
                                                               {"rgbx32.bmp", PixelFormat32bppARGB},
                                                               {"gray8.bmp", PixelFormat8bppIndexed},
                                                               {"mono1.bmp", PixelFormat8bppIndexed},
                                                               {"palette8.bmp", PixelFormat8bppIndexed}};
  for (const auto& [name, format] : files) {
    const fs::path path = dir_ / name;
    const auto bytes = test_support::ReadFileBytes(path);
    std::unique_ptr<GpBitmap> bitmap;
    ASSERT_EQ(codecs::DecodeBmp(bytes, Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None) << name;
    EXPECT_EQ(bitmap->Format(), format) << name;
    EXPECT_EQ(Describe(*bitmap), RunPillow("read " + path.string())) << name;
  }
}

// The colour count matters to the indexed format alone. There x * 3 + y takes every value from 0
// to 34, so with 20, 16 or 2 colours each palette entry is used.
std::unique_ptr<GpBitmap> Pattern(PixelFormat format, bool opaque, ARGB colours = 20) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 11, 5, format, bitmap), Ok);
  for (INT y = 0; y < bitmap->Height(); ++y) {
    for (INT x = 0; x < bitmap->Width(); ++x) {
      if (format == PixelFormat8bppIndexed) {
        bitmap->Row(y)[x] = static_cast<BYTE>((x * 3 + y) % colours);
        continue;
      }
      BYTE* pixel = bitmap->Row(y) + x * 4;
      pixel[0] = static_cast<BYTE>(x * 23);
      pixel[1] = static_cast<BYTE>(y * 41);
      pixel[2] = static_cast<BYTE>(x * y * 5);
      // Alpha runs from 0 in the left column to 250 in the right one. None of the four channels
      // passes 255, so no value wraps.
      pixel[3] = opaque ? 255 : static_cast<BYTE>(x * 25);
    }
  }
  // The format is part of the loop condition, so a 32-bit bitmap gets no palette. Entry 19 is
  // 0xFFD1F843: the product stays below the alpha byte.
  for (ARGB i = 0; i < colours && format == PixelFormat8bppIndexed; ++i)
    bitmap->Palette().push_back(0xFF000000u | i * 0x0B0D11);
  return bitmap;
}

TEST_F(BmpPillowTest, FilesWeWriteReadInPillowAsTheirBitmap) {
  // Built by a function because an initializer list would have to copy its elements, and a
  // unique_ptr cannot be copied.
  const std::vector<std::pair<std::string, std::unique_ptr<GpBitmap>>> bitmaps = [] {
    std::vector<std::pair<std::string, std::unique_ptr<GpBitmap>>> list;
    list.emplace_back("indexed.bmp", Pattern(PixelFormat8bppIndexed, true));
    // With 20, 16 and 2 colours, the three indexed bitmaps make the encoder use 8, 4 and 1 bits a
    // pixel.
    list.emplace_back("sixteen-colours.bmp", Pattern(PixelFormat8bppIndexed, true, 16));
    list.emplace_back("two-colours.bmp", Pattern(PixelFormat8bppIndexed, true, 2));
    list.emplace_back("opaque.bmp", Pattern(PixelFormat32bppARGB, true));
    list.emplace_back("translucent.bmp", Pattern(PixelFormat32bppARGB, false));
    return list;
  }();
  for (const auto& [name, bitmap] : bitmaps) {
    std::vector<BYTE> bytes;
    ASSERT_EQ(codecs::EncodeBmp(*bitmap, bytes), Ok);
    test_support::WriteFileBytes(dir_ / name, bytes);
    EXPECT_EQ(RunPillow("read " + (dir_ / name).string()), Describe(*bitmap)) << name;
  }
}

}  // namespace
