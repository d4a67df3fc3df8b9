// Crafted and damaged BMP files are refused with their reason; none is read
// outside its bytes or decoded in part.
#include "BmpBuilder.h"

#include "gdiplus/codecs/common/Codecs.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using bmp_test::BmpFields;
using bmp_test::Bytes;
using namespace Gdiplus;

// Two pixels of three bytes make 6, padded to 8, so the two rows need exactly these 16 bytes; one
// byte less is already truncated.
BmpFields Valid24() {
  BmpFields fields;
  fields.width = 2;
  fields.height = 2;
  fields.pixels = Bytes(16, 7);
  return fields;
}

// The streams below count on the default size of three pixels by two rows. In them a pair is a run
// length and an index; a leading 0 starts an escape: 0 ends the line, 1 ends the bitmap, 2 is a
// move, and 3 or more is a literal of that many pixels.
BmpFields Rle8(Bytes data, std::int32_t width = 3, std::int32_t height = 2) {
  BmpFields fields;
  fields.bitCount = 8;
  fields.compression = 1;
  fields.width = width;
  fields.height = height;
  fields.palette = {0x000000, 0xFFFFFF};
  fields.pixels = std::move(data);
  return fields;
}

BmpFields Rle4(Bytes data) {
  BmpFields fields = Rle8(std::move(data));
  fields.bitCount = 4;
  fields.compression = 2;
  return fields;
}

using codecs::Refusal;

struct RejectCase {
  std::string name;
  // A function, so that a file is built when its test runs and not when the list is made.
  std::function<Bytes()> file;
  Refusal refusal;
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

Bytes Built(BmpFields fields) { return bmp_test::BuildBmp(fields); }

// Each file starts from a fresh valid one, so what the change does is the reason for the refusal.
// The change is captured by value because the returned function outlives this call.
template <typename Change>
std::function<Bytes()> Changed(Change change) {
  return [change] {
    BmpFields fields = Valid24();
    change(fields);
    return Built(fields);
  };
}

std::vector<RejectCase> RejectCases() {
  return {
      {"Empty", [] { return Bytes{}; }, Refusal::UnknownFormat},
      {"SignatureOnly",
       [] {
         return Bytes{'B', 'M'};
       },
       Refusal::TruncatedData},
      {"HeaderCutShort",
       [] {
         Bytes file = Built(Valid24());
         // Leaves the 14-byte file header and 16 of the 40 bytes of the info header.
         file.resize(30);
         return file;
       },
       Refusal::TruncatedData},
      {"UnknownHeaderSize", Changed([](BmpFields& f) { f.headerSize = 20; }), Refusal::CorruptHeader},
      {"ZeroWidth", Changed([](BmpFields& f) { f.width = 0; }), Refusal::NoPixels},
      {"NegativeWidth", Changed([](BmpFields& f) { f.width = -2; }), Refusal::CorruptHeader},
      {"ZeroHeight", Changed([](BmpFields& f) { f.height = 0; }), Refusal::NoPixels},
      {"MostNegativeHeight", Changed([](BmpFields& f) { f.height = INT32_MIN; }), Refusal::CorruptHeader},
      {"PixelOffsetPastTheEnd", Changed([](BmpFields& f) { f.pixelOffset = 1000; }), Refusal::TruncatedData},
      {"PixelOffsetInsideTheHeader", Changed([](BmpFields& f) { f.pixelOffset = 30; }), Refusal::CorruptHeader},
      {"RowDataOneByteShort", Changed([](BmpFields& f) { f.pixels.pop_back(); }), Refusal::TruncatedData},
      {"UnknownBitCount", Changed([](BmpFields& f) { f.bitCount = 3; }), Refusal::UnsupportedDepth},
      {"SixtyFourBits", Changed([](BmpFields& f) { f.bitCount = 64; }), Refusal::UnsupportedDepth},
      {"EmbeddedJpeg", Changed([](BmpFields& f) { f.compression = 4; }), Refusal::UnsupportedCompression},
      {"EmbeddedPng", Changed([](BmpFields& f) { f.compression = 5; }), Refusal::UnsupportedCompression},
      {"BitFieldsOn24Bits", Changed([](BmpFields& f) {
         f.compression = 3;
         f.masks = {0xFF0000, 0xFF00, 0xFF};
       }),
       Refusal::UnsupportedCompression},
      {"MasksPastTheEnd",
       [] {
         BmpFields f = Valid24();
         f.bitCount = 32;
         f.compression = 3;
         f.pixels.clear();
         Bytes file = Built(f);
         // Three masks take 12 bytes after the headers; only 6 are left, one mask and a half.
         file.resize(14 + 40 + 6);
         return file;
       },
       Refusal::TruncatedData},
      {"Os2Huffman", Changed([](BmpFields& f) {
         // Under a 64-byte OS/2 header, compression 3 means Huffman and 4 means 24-bit run
         // lengths, not the bit fields and JPEG of the Windows header.
         f.headerSize = 64;
         f.compression = 3;
       }),
       Refusal::UnsupportedCompression},
      {"Os2Rle24", Changed([](BmpFields& f) {
         f.headerSize = 64;
         f.compression = 4;
       }),
       Refusal::UnsupportedCompression},
      {"SixteenBitMaskBeyondThePixel",
       [] {
         BmpFields f = Valid24();
         f.bitCount = 16;
         f.compression = 3;
         // The red mask takes bits 16 to 20, above the top bit of a 16-bit pixel.
         f.masks = {0x1F0000, 0x03E0, 0x001F};
         f.pixels = Bytes(8, 0);
         return Built(f);
       },
       Refusal::BadColourMasks},
      {"GappedMask",
       [] {
         BmpFields f = Valid24();
         f.bitCount = 32;
         f.compression = 3;
         f.masks = {0xF0F000, 0xFF00, 0xFF};
         f.pixels = Bytes(16, 0);
         return Built(f);
       },
       Refusal::BadColourMasks},
      {"OverlappingMasks",
       [] {
         BmpFields f = Valid24();
         f.bitCount = 32;
         f.compression = 3;
         // Green covers bits 8 to 23 and so shares 16 to 23 with red.
         f.masks = {0xFF0000, 0xFFFF00, 0xFF};
         f.pixels = Bytes(16, 0);
         return Built(f);
       },
       Refusal::BadColourMasks},
      {"TenBitChannels",
       [] {
         BmpFields f = Valid24();
         f.bitCount = 32;
         f.compression = 3;
         // Each mask is unbroken and apart from the others; only the width of ten bits is refused.
         f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
         f.pixels = Bytes(16, 0);
         return Built(f);
       },
       Refusal::WideColourChannels},
      {"RleOnTheWrongDepth",
       [] {
         // The stream is just the end marker. Compression 1 belongs to 8-bit pixels, so the 4-bit
         // depth does not match it.
         BmpFields f = Rle8({0, 1});
         f.bitCount = 4;
         f.compression = 1;
         return Built(f);
       },
       Refusal::UnsupportedCompression},
      {"TopDownRle",
       [] {
         BmpFields f = Rle8({0, 1});
         // A negative height stores rows from the top, which run-length files may not do.
         f.height = -2;
         return Built(f);
       },
       Refusal::CorruptHeader},
      {"RleRunPastTheRowEnd",
       [] {
         // A run of four pixels in a row of three.
         return Built(Rle8({4, 1, 0, 1}));
       },
       Refusal::CorruptData},
      {"RleLiteralPastTheRowEnd",
       [] {
         // The run of two leaves one pixel free, and the literal brings three. The 0 after its
         // three indices pads it to an even length.
         return Built(Rle8({2, 1, 0, 3, 1, 1, 1, 0, 0, 1}));
       },
       Refusal::CorruptData},
      {"RleLiteralCutShort",
       [] {
         return Built(Rle8({0, 3, 1}));
       },
       Refusal::TruncatedData},
      {"RleDeltaPastTheRightEdge",
       [] {
         // Moves four to the right from column 0, in a row of three.
         return Built(Rle8({0, 2, 4, 0, 0, 1}));
       },
       Refusal::CorruptData},
      {"RleDeltaPastTheTop",
       [] {
         // Moves up three rows in an image of two.
         return Built(Rle8({0, 2, 0, 3, 0, 1}));
       },
       Refusal::CorruptData},
      {"RleDeltaCutShort",
       [] {
         return Built(Rle8({0, 2, 1}));
       },
       Refusal::TruncatedData},
      {"RleLineEndPastTheTop",
       [] {
         // Three line ends for two rows.
         return Built(Rle8({0, 0, 0, 0, 0, 0, 0, 1}));
       },
       Refusal::CorruptData},
      {"RlePixelsAfterTheLastLine",
       [] {
         // Two line ends use up both rows, so the run that follows has no row to go to.
         return Built(Rle8({0, 0, 0, 0, 1, 1, 0, 1}));
       },
       Refusal::CorruptData},
      {"RleEndsBeforeTheImage",
       [] {
         // The first row is complete, then the stream stops with neither a second row nor an end
         // marker.
         return Built(Rle8({3, 1, 0, 0}));
       },
       Refusal::TruncatedData},
      {"Rle4RunPastTheRowEnd",
       [] {
         return Built(Rle4({4, 0x11, 0, 1}));
       },
       Refusal::CorruptData},
      {"SidesTooLargeToCountTheirBytes", Changed([](BmpFields& f) {
         // A row takes nearly 2^33 bytes, and 0x60000000 such rows come to about 1.38e19, more
         // than a signed 64-bit count can hold.
         f.bitCount = 32;
         f.width = INT32_MAX;
         f.height = 0x60000000;
       }),
       Refusal::SideTooLong},
      {"RleHugeImageBeyondTheCap",
       [] {
         // Two bytes of data announce 3.6 billion pixels. Run-length data gives no minimum length
         // for an image, so the pixel cap has to stop it.
         return Built(Rle8({0, 1}, 60000, 60000));
       },
       Refusal::TooManyPixels},
  };
}

class BmpRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(BmpRejectTest, IsRefusedAndLeavesTheOutputAlone) {
  const Bytes file = GetParam().file();
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(codecs::DecodeBmp(file, Gdiplus::EngineLimits{}, bitmap), GetParam().refusal);
  // The pointer started out null, so this shows that no partly decoded bitmap was handed over.
  EXPECT_EQ(bitmap, nullptr);
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, BmpRejectTest, testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpRejectTest, ImagesPastTheEngineCapAreRefusedBeforeAllocating) {
  std::unique_ptr<GpBitmap> bitmap;
  // The image has 2 x 2 = 4 pixels, one over the limit. The same file passes under the default
  // limits, so the cap alone refuses it.
  EXPECT_EQ(codecs::DecodeBmp(Built(Valid24()), test_support::WithMaxPixels(3), bitmap), Refusal::TooManyPixels);
  EXPECT_EQ(codecs::DecodeBmp(Built(Valid24()), Gdiplus::EngineLimits{}, bitmap), Refusal::None);
}

TEST(BmpSignatureTest, NeedsTheTwoLetters) {
  EXPECT_TRUE(codecs::IsBmp(Bytes{'B', 'M'}));
  EXPECT_FALSE(codecs::IsBmp(Bytes{'B'}));
  EXPECT_FALSE(codecs::IsBmp(Bytes{'B', 'A'}));
  EXPECT_FALSE(codecs::IsBmp(Bytes{0x89, 'P', 'N', 'G'}));
}

}  // namespace
