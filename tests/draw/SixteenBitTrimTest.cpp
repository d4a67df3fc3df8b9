// Trims of PNG files of 16-bit samples through the imaging module (load,
// crop, save), against ImageMagick's crop of the same files at 16 bits: the
// same samples, in a file of the source's colour type at 16 bits, with its
// colour key where it had one. Saves of such an image under a .bmp, .jpg or
// .gif name hold 8 bits a sample.
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "support/Sha256.h"
#include "support/ShellCommand.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::PathText;
namespace fs = std::filesystem;

// Every suite file is 32 x 32.
constexpr int kSide = 32;

struct Margins {
  int top, bottom, left, right;
};

void Trim(const fs::path& from, const fs::path& to, const Margins& m) {
  BitmapHolder_cl source;
  Image_cl::Load(source, PathText(from));
  const Draw_ns::ImageSize_cl size = Image_cl::GetSize(source);
  BitmapHolder_cl result;
  Image_cl::Crop(RECT{m.left, m.top, size.width - m.right, size.height - m.bottom}, source, result);
  source.DeleteBitmap();
  Image_cl::Save(PathText(to), result);
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The colour space is set, not converted, so that a file whose gAMA says
// linear keeps its samples.
const std::string kAsStored = " -set colorspace sRGB";

// The samples ImageMagick reads, after its operations, as red, green, blue
// and alpha of depth bits (16-bit ones little-endian); compared by their
// digests, which a failure can print.
std::string SamplesOf(const fs::path& file, const std::string& operations, int depth) {
  return test_support::ShellOutput("convert " + Quoted(file) + kAsStored + operations + " -alpha set -depth " +
                                   std::to_string(depth) + " -endian LSB RGBA:-");
}

// ImageMagick's picture of the source inside the margins. A negative
// margin widens it with transparent black, as the crop fills; extent
// composes the picture over its background, which would also blacken the
// colour under transparent pixels, so a crop inside the image is a crop.
std::string CropOperations(const Margins& m) {
  const int width = kSide - m.left - m.right;
  const int height = kSide - m.top - m.bottom;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (m.top >= 0 && m.bottom >= 0 && m.left >= 0 && m.right >= 0) {
    return " -crop " + size + "+" + std::to_string(m.left) + "+" + std::to_string(m.top) + " +repage";
  }
  const auto offset = [](int value) { return (value < 0 ? "-" : "+") + std::to_string(value < 0 ? -value : value); };
  return " -alpha set -background none -extent " + size + offset(m.left) + offset(m.top);
}

std::string Digest(const std::string& samples) {
  return test_support::Sha256Hex(reinterpret_cast<const unsigned char*>(samples.data()), samples.size());
}

// 16-bit samples rounded to the nearest 8-bit value.
std::string Rounded(const std::string& samples16) {
  std::string samples8;
  for (std::size_t i = 0; i + 1 < samples16.size(); i += 2) {
    const unsigned value = static_cast<unsigned char>(samples16[i]) | static_cast<unsigned char>(samples16[i + 1]) << 8;
    samples8.push_back(static_cast<char>((value * 255 + 32767) / 65535));
  }
  return samples8;
}

struct Header {
  int depth = 0;
  int colourType = -1;
  bool keyed = false;
};

Header HeaderOf(const fs::path& file) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(file);
  Header header;
  if (bytes.size() < 26) return header;
  header.depth = bytes[24];
  header.colourType = bytes[25];
  const std::string text(bytes.begin(), bytes.end());
  header.keyed = text.find("tRNS") != std::string::npos;
  return header;
}

struct TrimCase {
  const char* name;
  const char* file;
  Margins margins;
  int colourType;  // of the trimmed file
  bool keyed;      // whether it has tRNS
};
void PrintTo(const TrimCase& value, std::ostream* out) { *out << value.name; }

class SixteenBitTrimTest : public testing::TestWithParam<TrimCase> {
 protected:
  test_support::TempDir folder;
};

fs::path SuiteFile(const std::string& name) { return test_support::SourceTreePath("tests/data/pngsuite") / name; }

TEST_P(SixteenBitTrimTest, GivesImageMagicksCropAtSixteenBitsInTheSourcesKind) {
  const TrimCase& c = GetParam();
  const fs::path source = SuiteFile(c.file);
  const fs::path trimmed = folder / "trimmed.png";
  Trim(source, trimmed, c.margins);

  EXPECT_EQ(Digest(SamplesOf(trimmed, "", 16)), Digest(SamplesOf(source, CropOperations(c.margins), 16)));
  const Header header = HeaderOf(trimmed);
  EXPECT_EQ(header.depth, 16);
  EXPECT_EQ(header.colourType, c.colourType);
  EXPECT_EQ(header.keyed, c.keyed);
}

constexpr Margins kInside{3, 5, 7, 2};
constexpr Margins kBorder{0, 1, -2, 0};

INSTANTIATE_TEST_SUITE_P(Draw, SixteenBitTrimTest,
                         testing::Values(TrimCase{"Gray", "basn0g16.png", kInside, 0, false},
                                         TrimCase{"GrayWithBorder", "basn0g16.png", kBorder, 4, false},
                                         TrimCase{"GrayKey", "tbwn0g16.png", kInside, 0, true},
                                         TrimCase{"GrayAlpha", "basn4a16.png", kInside, 4, false},
                                         TrimCase{"Rgb", "basn2c16.png", kInside, 2, false},
                                         TrimCase{"RgbWithBorder", "basn2c16.png", kBorder, 6, false},
                                         TrimCase{"RgbKey", "tbbn2c16.png", kInside, 2, true},
                                         TrimCase{"Rgba", "basn6a16.png", kInside, 6, false},
                                         TrimCase{"RgbaInterlaced", "basi6a16.png", kInside, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// sBIT, how many of the 16 bits are significant, stays with the samples.
TEST(SixteenBitSignificantBits, StayWithTheTrimmedFile) {
  const test_support::TempDir folder;
  const fs::path trimmed = folder / "trimmed.png";
  Trim(SuiteFile("cs3n2c16.png"), trimmed, kInside);
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(trimmed);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find("sBIT");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at - 4, 11), std::string("\0\0\0\3sBIT\x0d\x0d\x0d", 11));
}

// A 16-bit picture saved in a format of 8 bits a sample: each sample
// rounded to the nearest 8-bit value (exactly so for BMP; JPEG and GIF are
// lossy and only have to be close).
struct EightBitCase {
  const char* extension;
  double leastPsnr;  // 0: exact
};
void PrintTo(const EightBitCase& value, std::ostream* out) { *out << value.extension; }

class EightBitSaveTest : public testing::TestWithParam<EightBitCase> {
 protected:
  test_support::TempDir folder;
};

TEST_P(EightBitSaveTest, NarrowsTheSamplesToEightBits) {
  const fs::path source = SuiteFile("basn2c16.png");
  const fs::path saved = folder / (std::string("trimmed") + GetParam().extension);
  Trim(source, saved, kInside);

  const std::string crop = "23x24+7+3";
  if (GetParam().leastPsnr == 0) {
    EXPECT_EQ(Digest(SamplesOf(saved, "", 8)), Digest(Rounded(SamplesOf(source, CropOperations(kInside), 16))));
    return;
  }
  const fs::path reference = folder / "reference.png";
  test_support::ShellOutput("convert " + Quoted(source) + kAsStored + " -crop " + crop + " +repage -depth 8 " +
                            Quoted(reference));
  // compare prints the metric on standard error and exits 1 when the pictures differ.
  const test_support::CommandOutput psnr =
      test_support::RunShellCommand("compare -metric PSNR " + Quoted(saved) + " " + Quoted(reference) + " null: 2>&1");
  ASSERT_NE(psnr.exitStatus, 2) << psnr.output;
  EXPECT_GE(std::stod(psnr.output), GetParam().leastPsnr) << psnr.output;
}

INSTANTIATE_TEST_SUITE_P(Draw, EightBitSaveTest,
                         testing::Values(EightBitCase{".bmp", 0}, EightBitCase{".jpg", 30}, EightBitCase{".gif", 20}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

}  // namespace
