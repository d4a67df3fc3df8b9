// Cross-checks of 16-bit BMP files with ImageMagick, run as a separate
// process: the 555, 565 and 1555 files it writes decode to the colours
// ImageMagick reads from them. Both widen each channel by repeating its
// bits. (Its BMP3 variant of these files declares bit fields but stores no
// masks, so the pixels cannot be read for certain; such files are refused.)
#include "gdiplus/codecs/common/Codecs.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;

const char* const kConvert = "/usr/bin/convert";

bool HaveImageMagick() {
  return std::system((std::string(kConvert) + " -version 2>/dev/null | grep -q ImageMagick").c_str()) == 0;
}

// A picture with every 5-bit level in each channel and, unless opaque, alpha
// on both sides of the 1-bit threshold, written by our PNG encoder.
void WriteSource(const fs::path& path, bool opaque) {
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 32, 9, PixelFormat32bppARGB, bitmap), Ok);
  for (INT y = 0; y < bitmap->Height(); ++y) {
    for (INT x = 0; x < bitmap->Width(); ++x) {
      BYTE* pixel = bitmap->Row(y) + 4 * x;
      pixel[0] = static_cast<BYTE>(x * 8 + y);
      pixel[1] = static_cast<BYTE>(255 - x * 8);
      pixel[2] = static_cast<BYTE>((x * 8 + y * 29) % 256);
      pixel[3] = opaque ? 255 : static_cast<BYTE>(x % 2 == 0 ? 40 : 220);
    }
  }
  std::vector<BYTE> png;
  ASSERT_EQ(codecs::EncodePng(*bitmap, png), Ok);
  test_support::WriteFileBytes(path, png);
}

// Red, green, blue, alpha bytes, rows from the top.
std::string RgbaOf(const GpBitmap& bitmap) {
  std::string rgba;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    for (INT x = 0; x < bitmap.Width(); ++x) {
      const BYTE* pixel = bitmap.Row(y) + 4 * x;
      rgba += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0]),
               static_cast<char>(pixel[3])};
    }
  }
  return rgba;
}

struct MagickCase {
  const char* name;
  const char* subtype;
  bool opaque;
  PixelFormat decoded;
};
void PrintTo(const MagickCase& c, std::ostream* out) { *out << c.name; }

class BmpMagickTest : public testing::TestWithParam<MagickCase> {
 protected:
  void SetUp() override {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  }
  test_support::TempDir dir_;
};

TEST_P(BmpMagickTest, SixteenBitFilesDecodeToTheColoursImageMagickReads) {
  const MagickCase& c = GetParam();
  const fs::path source = dir_ / "source.png";
  const fs::path bmp = dir_ / "sixteen.bmp";
  WriteSource(source, c.opaque);
  test_support::ShellOutput(std::string(kConvert) + " " + source.string() + " -define bmp:subtype=" + c.subtype +
                            " BMP:" + bmp.string());

  const auto file = test_support::ReadFileBytes(bmp);
  ASSERT_GT(file.size(), 30u);
  ASSERT_EQ(file[28], 16) << "ImageMagick wrote no 16-bit file";
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeBmp(file, Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  EXPECT_EQ(bitmap->Format(), c.decoded);
  EXPECT_EQ(RgbaOf(*bitmap),
            test_support::ShellOutput(std::string(kConvert) + " " + bmp.string() + " -depth 8 rgba:-"));
}

INSTANTIATE_TEST_SUITE_P(Subtypes, BmpMagickTest,
                         testing::Values(MagickCase{"Rgb555", "RGB555", true, PixelFormat32bppARGB},
                                         MagickCase{"Rgb565", "RGB565", true, PixelFormat32bppARGB},
                                         MagickCase{"Argb1555", "ARGB1555", false, PixelFormat32bppARGB}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
