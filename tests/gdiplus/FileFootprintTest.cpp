// What a file's header tells of the bitmap a decode makes, without
// decoding: the file's size and the pixel memory, for each format; the
// largest bitmap when the header does not tell, nothing for what is no
// image.
#include "gdiplus/Gdiplus.h"
#include "gdiplus/GdiplusFlat.h"
#include "posix/PathText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Taking unsigned values lets callers list shifted expressions without narrowing errors; only the
// low eight bits of each are kept.
void Put(Bytes& out, std::initializer_list<unsigned> bytes) {
  for (const unsigned byte : bytes) out.push_back(static_cast<unsigned char>(byte));
}

// The signature, then an IHDR chunk of 13 data bytes: both sides big-endian, depth, colour type
// and three zeros. The last four zeros stand where the checksum goes and are not computed. That
// makes 33 bytes in all.
Bytes PngHeader(unsigned width, unsigned height, unsigned depth, unsigned colourType) {
  Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const unsigned value : {width, height})
    Put(file, {value >> 24, (value >> 16) & 255, (value >> 8) & 255, value & 255});
  Put(file, {depth, colourType, 0, 0, 0, 0, 0, 0, 0});
  return file;
}

// A JPEG whose frame header follows an APP1 segment of this length.
Bytes JpegHeader(unsigned width, unsigned height, unsigned components, std::size_t appBytes) {
  Bytes file{0xFF, 0xD8};
  for (std::size_t left = appBytes; left > 0;) {
    // The 16-bit length field counts its own two bytes, so a segment holds at most 65535 - 2 =
    // 65533 bytes. 200000 bytes thus become three full segments and one of 3401.
    const std::size_t part = std::min<std::size_t>(left, 65533);
    Put(file, {0xFF, 0xE1, static_cast<unsigned>((part + 2) >> 8), static_cast<unsigned>((part + 2) & 255)});
    file.insert(file.end(), part, 'x');
    left -= part;
  }
  // A progressive frame header, height before width. The file ends after the component count,
  // though the length announces three more bytes for each component.
  Put(file, {0xFF, 0xC2, 0, 8 + 3 * components, 8, height >> 8, height & 255, width >> 8, width & 255, components});
  return file;
}

// At 20 bytes a PNG header still has its width but has lost its height.
Bytes CutShort(Bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

struct FootprintCase {
  const char* name;
  Bytes file;
  // 0 stands for no image, and the test then expects a file size of 0 as well.
  std::uint64_t bitmapBytes;
};
void PrintTo(const FootprintCase& value, std::ostream* out) { *out << value.name; }

// 2^30 bytes, both the cap and the answer for a header that does not tell; images of 16-bit
// samples may reach twice this.
constexpr std::uint64_t kLargest = std::uint64_t{1} << 30;

Bytes BmpHeader(int width, int height, unsigned bits) {
  Bytes file{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  for (const int value : {width, height}) {
    // A negative height, which marks rows stored top down, goes out in two's complement,
    // little-endian: -80 becomes B0 FF FF FF.
    const auto bytes = static_cast<unsigned>(value);
    Put(file, {bytes & 255, (bytes >> 8) & 255, (bytes >> 16) & 255, bytes >> 24});
  }
  Put(file, {1, 0, bits, 0});
  file.resize(54, 0);
  return file;
}

class FileFootprintTest : public testing::TestWithParam<FootprintCase> {};

TEST_P(FileFootprintTest, ComesFromTheHeaderAlone) {
  const test_support::TempDir folder;
  const std::filesystem::path path = folder / "file";
  test_support::WriteFileBytes(path, GetParam().file);
  // Both start at 1, so a call that left them untouched would fail where 0 is expected.
  std::uint64_t fileBytes = 1;
  std::uint64_t bitmapBytes = 1;
  const std::u16string wide = posix::PathBytesToWide(path.string());
  ASSERT_EQ(Gdiplus::GetImageFileFootprint(wide.c_str(), &fileBytes, &bitmapBytes), Gdiplus::Ok);
  EXPECT_EQ(bitmapBytes, GetParam().bitmapBytes);
  EXPECT_EQ(fileBytes, GetParam().bitmapBytes == 0 ? 0 : GetParam().file.size());
}

// Rows are rounded up to four bytes: 101 palette pixels of 4 bits become 8-bit indices in rows of
// 104. The GIF sides are little-endian, 0x2710 = 10000 and 0x4E20 = 20000. The huge sides overflow
// 64 bits when multiplied out; for the BMP, 2^31 * 2^31 * 4 = 2^64 would wrap to exactly 0, the
// answer for no image.
INSTANTIATE_TEST_SUITE_P(
    Formats, FileFootprintTest,
    testing::Values(FootprintCase{"PngRgba", PngHeader(100, 80, 8, 6), 100 * 80 * 4},
                    FootprintCase{"PngPalette", PngHeader(101, 80, 4, 3), 104 * 80},
                    FootprintCase{"PngSixteenBits", PngHeader(100, 80, 16, 2), 100 * 80 * 8},
                    FootprintCase{"PngHeaderCutShort", CutShort(PngHeader(100, 80, 8, 6), 20), kLargest},
                    // A 16-bit image may take twice the largest 32-bit bitmap.
                    FootprintCase{"PngSixteenBitsLarge", PngHeader(16000, 16000, 16, 6), 16000ull * 16000 * 8},
                    FootprintCase{"PngHugeSides", PngHeader(0xFFFFFFFF, 0xFFFFFFFF, 8, 6), kLargest},
                    FootprintCase{"PngHugeSidesSixteenBits", PngHeader(0x7FFFFFFF, 0x7FFFFFFF, 16, 6), 2 * kLargest},
                    FootprintCase{"BmpHugeSides", BmpHeader(-0x7FFFFFFF - 1, -0x7FFFFFFF - 1, 32), kLargest},
                    FootprintCase{"GifScreen", Bytes{'G', 'I', 'F', '8', '9', 'a', 0x10, 0x27, 0x20, 0x4E},
                                  10000u * 20000},
                    FootprintCase{"BmpBottomUp", BmpHeader(100, 80, 24), 100 * 80 * 4},
                    FootprintCase{"BmpTopDownIndexed", BmpHeader(100, -80, 8), 100 * 80},
                    FootprintCase{"JpegColour", JpegHeader(1000, 500, 3, 1000), 1000 * 500 * 4},
                    FootprintCase{"JpegGrayAfterLargeSegments", JpegHeader(1000, 500, 1, 60000), 1000 * 500},
                    FootprintCase{"JpegFrameBeyondTheHeadBytes", JpegHeader(1000, 500, 3, 200000), kLargest},
                    FootprintCase{"NoImage", Bytes{'h', 'e', 'l', 'l', 'o'}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is not an error here: the call returns Ok and sets both sizes to 0.
TEST(FileFootprint, NothingAtThePathWeighsNothing) {
  std::uint64_t fileBytes = 1;
  std::uint64_t bitmapBytes = 1;
  ASSERT_EQ(Gdiplus::GetImageFileFootprint(u"/nonexistent/file.png", &fileBytes, &bitmapBytes), Gdiplus::Ok);
  EXPECT_EQ(fileBytes, 0u);
  EXPECT_EQ(bitmapBytes, 0u);
}

}  // namespace
