// EXIF blocks patched in place: the values a trim changes, the thumbnail
// unlinked, zeroed and cut off where it ends the block, in both byte
// orders; a thumbnail that shares bytes with the main picture's data
// takes none of them along; malformed blocks read nothing and write
// nothing beyond their end.
#include "gdiplus/codecs/common/ExifBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::codecs::exif;
using Bytes = std::vector<BYTE>;

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kUndefined = 7;

// Writes a TIFF block in either byte order.
class BlockWriter {
 public:
  explicit BlockWriter(bool bigEndian) : bigEndian_(bigEndian) {}

  void U16(std::uint16_t value) { Put(value, 2); }
  void U32(std::uint32_t value) { Put(value, 4); }
  void Header(std::uint32_t firstIfd) {
    bytes_.push_back(bigEndian_ ? 'M' : 'I');
    bytes_.push_back(bigEndian_ ? 'M' : 'I');
    U16(42);
    U32(firstIfd);
  }
  // A SHORT value sits in the first two bytes of the value field.
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    if (type == kShort && count == 1) {
      U16(static_cast<std::uint16_t>(value));
      U16(0);
    } else {
      U32(value);
    }
  }
  void Raw(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  std::size_t Size() const { return bytes_.size(); }
  const Bytes& Block() const { return bytes_; }

  // A value of another block in this one's byte order.
  std::uint32_t Read(const Bytes& block, std::size_t at, std::size_t count) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      value |= std::uint32_t{block.at(at + i)} << (8 * (bigEndian_ ? count - 1 - i : i));
    }
    return value;
  }

 private:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      const int shift = 8 * (bigEndian_ ? count - 1 - i : i);
      bytes_.push_back(static_cast<BYTE>(value >> shift));
    }
  }

  bool bigEndian_;
  Bytes bytes_;
};

// IFD0 at 8 (orientation 6, width 100, the EXIF IFD), the EXIF IFD at 50
// (pixel dimensions 100 x 80), maker notes at 80, IFD1 at 90 with a
// resolution value at 132 and a 16-byte thumbnail at 140; then tail.
BlockWriter CameraBlock(bool bigEndian, const std::string& tail = "") {
  BlockWriter w(bigEndian);
  w.Header(8);
  w.U16(3);
  w.Entry(0x0100, kLong, 1, 100);
  w.Entry(0x0112, kShort, 1, 6);
  w.Entry(0x8769, kLong, 1, 50);
  w.U32(90);
  w.U16(2);
  w.Entry(0xA002, kShort, 1, 100);
  w.Entry(0xA003, kLong, 1, 80);
  w.U32(0);
  w.Raw("MAKERNOTES");
  w.U16(3);
  w.Entry(0x011A, kRational, 1, 132);
  w.Entry(0x0201, kLong, 1, 140);
  w.Entry(0x0202, kLong, 1, 16);
  w.U32(0);
  w.U32(72);
  w.U32(1);
  w.Raw("THUMBNAIL-PIXELS");
  w.Raw(tail);
  return w;
}

class ExifBlockTest : public testing::TestWithParam<bool> {};

TEST_P(ExifBlockTest, PatchesTheValuesAndCutsOffAThumbnailThatEndsTheBlock) {
  const BlockWriter w = CameraBlock(GetParam());
  ASSERT_EQ(w.Size(), 156u);
  EXPECT_EQ(ReadOrientation(w.Block()), 6);

  const Bytes updated = UpdatedBlock(w.Block(), {3, 50, 40});
  ASSERT_EQ(updated.size(), 90u) << "everything from IFD1 on goes";
  EXPECT_EQ(ReadOrientation(updated), 3);
  EXPECT_EQ(w.Read(updated, 10 + 8, 4), 50u);       // image width
  EXPECT_EQ(w.Read(updated, 52 + 8, 2), 50u);       // pixel X dimension
  EXPECT_EQ(w.Read(updated, 52 + 12 + 8, 4), 40u);  // pixel Y dimension
  EXPECT_EQ(w.Read(updated, 46, 4), 0u) << "IFD1 unlinked";
  EXPECT_EQ(std::string(updated.begin() + 80, updated.begin() + 90), "MAKERNOTES");
  Bytes rest = w.Block();
  rest.resize(90);
  for (const std::size_t at : {18u, 30u, 46u, 60u, 72u}) {
    for (std::size_t i = 0; i < 4; ++i) rest[at + i] = updated[at + i];  // the patched fields
  }
  EXPECT_EQ(updated, rest) << "nothing else changes";
}

TEST_P(ExifBlockTest, ZeroesAThumbnailInsideTheBlockAndKeepsWhatFollows) {
  const BlockWriter w = CameraBlock(GetParam(), "TAIL");
  const Bytes updated = UpdatedBlock(w.Block(), {std::nullopt, 100, 80});
  ASSERT_EQ(updated.size(), w.Size());
  EXPECT_EQ(ReadOrientation(updated), 6) << "an orientation not given stays";
  EXPECT_EQ(Bytes(updated.begin() + 90, updated.begin() + 156), Bytes(66, 0));
  EXPECT_EQ(std::string(updated.end() - 4, updated.end()), "TAIL");
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifBlockTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// Each size tag the patch writes, as SHORT and as LONG: the width goes to
// the image width and pixel X dimension, the height to the image height
// and pixel Y dimension, and nothing else changes.
struct SizeTagCase {
  std::uint16_t type;
  bool bigEndian;
};

class SizeTagTest : public testing::TestWithParam<SizeTagCase> {};

TEST_P(SizeTagTest, EachSizeTagGetsItsOwnDimension) {
  const std::uint16_t type = GetParam().type;
  BlockWriter w(GetParam().bigEndian);
  w.Header(8);
  w.U16(4);  // IFD0 at 8: entries at 10, 22, 34, 46
  w.Entry(0x0100, type, 1, 111);
  w.Entry(0x0101, type, 1, 222);
  w.Entry(0x0112, kShort, 1, 1);
  w.Entry(0x8769, kLong, 1, 62);
  w.U32(0);
  w.U16(2);  // EXIF IFD at 62: entries at 64, 76
  w.Entry(0xA002, type, 1, 333);
  w.Entry(0xA003, type, 1, 444);
  w.U32(0);
  const Bytes updated = UpdatedBlock(w.Block(), {8, 1234, 567});
  ASSERT_EQ(updated.size(), w.Size());
  const std::size_t bytes = type == kShort ? 2 : 4;
  EXPECT_EQ(w.Read(updated, 10 + 8, bytes), 1234u) << "ImageWidth";
  EXPECT_EQ(w.Read(updated, 22 + 8, bytes), 567u) << "ImageLength";
  EXPECT_EQ(w.Read(updated, 34 + 8, 2), 8u) << "Orientation";
  EXPECT_EQ(w.Read(updated, 64 + 8, bytes), 1234u) << "PixelXDimension";
  EXPECT_EQ(w.Read(updated, 76 + 8, bytes), 567u) << "PixelYDimension";
  Bytes expected = w.Block();
  for (const std::size_t at : {18u, 30u, 42u, 72u, 84u}) {
    for (std::size_t i = 0; i < 4; ++i) expected[at + i] = updated[at + i];
  }
  EXPECT_EQ(updated, expected) << "nothing else changes";
}

INSTANTIATE_TEST_SUITE_P(Exif, SizeTagTest,
                         testing::Values(SizeTagCase{kShort, false}, SizeTagCase{kShort, true},
                                         SizeTagCase{kLong, false}, SizeTagCase{kLong, true}),
                         [](const auto& info) {
                           return std::string(info.param.type == kShort ? "Short" : "Long") +
                                  (info.param.bigEndian ? "BigEndian" : "LittleEndian");
                         });

// Thumbnail directories laid over the main picture's data. The main
// directories and everything they point at come back as they were; the
// thumbnail's own bytes go wherever nothing else uses them.
struct OverlapCase {
  const char* name;
  std::uint32_t ifd1 = 160;  // the link of IFD0
  std::uint32_t ifd1Resolution = 202;
  std::uint32_t thumbnailAt = 210;
  std::uint32_t thumbnailBytes = 16;
  std::uint32_t makerNoteBytes = 32;
  bool thumbnailGoes = true;  // the thumbnail's pixels are gone afterwards
};
void PrintTo(const OverlapCase& value, std::ostream* out) { *out << value.name; }

// Header; IFD0 at 8 (Make at 92, orientation 6, XResolution at 100, the
// EXIF IFD at 62); EXIF IFD (DateTimeOriginal at 108, maker note at 128);
// IFD1 at 160 (XResolution at 202, thumbnail at 210, 16 bytes).
Bytes LayeredBlock(const OverlapCase& c) {
  BlockWriter w(false);
  w.Header(8);
  w.U16(4);
  w.Entry(0x010F, kAscii, 8, 92);
  w.Entry(0x0112, kShort, 1, 6);
  w.Entry(0x011A, kRational, 1, 100);
  w.Entry(0x8769, kLong, 1, 62);
  w.U32(c.ifd1);
  w.U16(2);
  w.Entry(0x9003, kAscii, 20, 108);
  w.Entry(0x927C, kUndefined, c.makerNoteBytes, 128);
  w.U32(0);
  w.Raw(std::string("VORLANE\0", 8));
  w.U32(72);
  w.U32(1);
  w.Raw(std::string("2024:05:06 07:08:09\0", 20));
  w.Raw("MAKERNOTE:PRIVATE-BYTES-OF-CAM.");
  w.Raw(std::string(1, '\0'));
  w.U16(3);
  w.Entry(0x011A, kRational, 1, c.ifd1Resolution);
  w.Entry(0x0201, kLong, 1, c.thumbnailAt);
  w.Entry(0x0202, kLong, 1, c.thumbnailBytes);
  w.U32(0);
  w.U32(180);
  w.U32(1);
  w.Raw("THUMBNAIL-PIXELS");
  return w.Block();
}

class ExifOverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(ExifOverlapTest, TheThumbnailTakesNothingOfTheMainPictureAlong) {
  const OverlapCase& c = GetParam();
  const Bytes block = LayeredBlock(c);
  ASSERT_EQ(block.size(), 226u);
  const Bytes updated = UpdatedBlock(block, {std::nullopt, 0, 0});
  ASSERT_GE(updated.size(), 160u);
  EXPECT_EQ(ReadOrientation(updated), 6);
  EXPECT_EQ(updated[58] | updated[59] | updated[60] | updated[61], 0) << "IFD1 unlinked";
  // Everything from the start to the end of the maker note but the link.
  const std::size_t mainEnd = 128 + c.makerNoteBytes;
  Bytes expected(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(mainEnd));
  for (std::size_t i = 58; i < 62; ++i) expected.at(i) = 0;
  EXPECT_EQ(Bytes(updated.begin(), updated.begin() + static_cast<std::ptrdiff_t>(mainEnd)), expected);
  const std::string text(updated.begin(), updated.end());
  EXPECT_EQ(text.find("THUMBNAIL-PIXELS") == std::string::npos, c.thumbnailGoes);
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifOverlapTest,
                         testing::Values(OverlapCase{"Apart"},
                                         OverlapCase{"LinkBackToIfd0", 8, 202, 210, 16, 32, false},
                                         OverlapCase{"ThumbnailOverIfd0", 160, 202, 8, 100000},
                                         OverlapCase{"SharedResolution", 160, 100},
                                         OverlapCase{"LinkToExifIfd", 62, 202, 210, 16, 32, false},
                                         OverlapCase{"MakerNoteAroundIfd1", 160, 202, 210, 16, 98, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A thumbnail that lies wholly apart is cut off with the padding byte
// before it.
TEST(ExifThumbnail, ApartIsCutOffAtTheMainDataEnd) {
  EXPECT_EQ(UpdatedBlock(LayeredBlock(OverlapCase{"Apart"}), {1, 1, 1}).size(), 160u);
}

// Blocks no reader could make sense of: nothing is read from them and
// nothing written back, and no read goes past their end (ASan watches).
TEST(MalformedExifBlock, ReadsNothingAndWritesNothing) {
  const auto block = [](std::uint32_t firstIfd, std::uint16_t entries, std::size_t size) {
    BlockWriter w(false);
    w.Header(firstIfd);
    w.U16(entries);
    w.Entry(0x0112, kShort, 1, 6);
    Bytes bytes = w.Block();
    bytes.resize(size);
    return bytes;
  };
  const std::vector<Bytes> cases = {
      {},
      {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0},
      {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0},
      block(8, 1, 7),            // header cut short
      block(4000, 1, 30),        // first IFD past the end
      block(8, 1, 21),           // entry cut short
      block(8, 2, 30),           // two entries announced, one there
      block(0xFFFFFFF0, 1, 30),  // offset that wraps
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ReadOrientation(cases[i]), std::nullopt) << i;
    EXPECT_TRUE(UpdatedBlock(cases[i], {1, 1, 1}).empty()) << i;
  }
}

// A second IFD that lies, points outside the block, or is the first IFD
// again: the first IFD is still patched, nothing past the end is touched.
TEST(MalformedExifBlock, ABadThumbnailIfdIsUnlinkedWithinTheBlock) {
  const auto withIfd1 = [](std::uint32_t ifd1, std::uint32_t thumbnailAt, std::uint32_t thumbnailBytes,
                           std::uint32_t strips) {
    BlockWriter w(true);
    w.Header(8);
    w.U16(1);
    w.Entry(0x0112, kShort, 1, 6);
    w.U32(ifd1);
    w.U16(4);  // at 26
    w.Entry(0x0201, kLong, 1, thumbnailAt);
    w.Entry(0x0202, kLong, 1, thumbnailBytes);
    w.Entry(0x0111, kLong, strips, 0);
    w.Entry(0x0117, kLong, strips, 0);
    w.U32(0);
    w.Raw("0123456789");
    return w.Block();
  };
  const std::vector<Bytes> cases = {
      withIfd1(5000, 0, 0, 1),                  // IFD1 outside
      withIfd1(26, 60, 1000, 1),                // thumbnail running past the end
      withIfd1(26, 0xFFFFFFFF, 0xFFFFFFFF, 1),  // and wrapping
      withIfd1(26, 0, 0, 0xFFFFFFFF),           // strips without end
      withIfd1(8, 0, 0, 1),                     // IFD1 is IFD0
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Bytes updated = UpdatedBlock(cases[i], {2, 1, 1});
    ASSERT_GE(updated.size(), 8u) << i;
    EXPECT_LE(updated.size(), cases[i].size()) << i;
  }
  EXPECT_EQ(ReadOrientation(UpdatedBlock(cases[0], {2, 1, 1})), 2);
}

}  // namespace
