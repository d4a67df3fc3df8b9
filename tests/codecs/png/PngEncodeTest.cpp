// The PNG writer: the kind of file each bitmap becomes, that pngcheck
// accepts every file and libpng decodes it to the same pixels, the
// adaptive row filter, and the formats it refuses.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

namespace {

using namespace Gdiplus;
using namespace png_test;

// EXPECT_EQ is used because GoogleTest's ASSERT macros need a function that returns void. A failed
// Create is therefore recorded and the function still returns.
std::unique_ptr<GpBitmap> MakeBitmap(INT width, INT height, PixelFormat format) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, format, bitmap), Ok);
  return bitmap;
}

// Gives evenly spaced opaque greys: depth 2 yields the levels 0, 85, 170 and 255. An index is then
// also the grey sample of that depth, so such a palette can be written as a grey file. The depth
// must be at least 1, since count - 1 divides.
std::vector<ARGB> Ramp(int depth) {
  std::vector<ARGB> ramp;
  const unsigned count = 1u << depth;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned level = i * 255 / (count - 1);
    ramp.push_back(0xFF000000u | level << 16 | level << 8 | level);
  }
  return ramp;
}

// Up to 256 entries are distinct, because 37 is odd and so i * 37 % 256 never repeats a red. None
// is grey: red and green agree only at i = 0 and 128, where they are 0 and 128 against a blue of
// 7. These palettes therefore never qualify for a grey file.
std::vector<ARGB> Colours(unsigned count) {
  std::vector<ARGB> colours;
  for (unsigned i = 0; i < count; ++i) colours.push_back(0xFF000000u | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | 7);
  return colours;
}

// Encodes, checks the file with pngcheck and decodes it again.
std::unique_ptr<GpBitmap> RoundTrip(const GpBitmap& bitmap, std::vector<Chunk>& chunks) {
  // The chunks handed back are those of the encoded file, for checks on its header. The result is
  // null when decoding gave no bitmap, so callers assert on it before they use it.
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodePng(bitmap, file), Ok);
  std::string report;
  EXPECT_TRUE(PassesPngcheck(file, report)) << report;
  chunks = ParseChunks(file);
  std::unique_ptr<GpBitmap> decoded;
  EXPECT_EQ(codecs::DecodePng(file, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  return decoded ? Normalise(*decoded) : nullptr;
}

// Compares the bytes that hold pixels and leaves out any padding at the end of a row. For indexed
// bitmaps that means indices alone, so palettes need their own check. A failed ASSERT leaves this
// helper, not the test that called it.
void ExpectSamePixels(const GpBitmap& expected, const GpBitmap& actual) {
  ASSERT_EQ(actual.Format(), expected.Format());
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  const auto rowBytes = static_cast<std::size_t>(expected.Width()) * GetPixelFormatSize(expected.Format()) / 8;
  for (INT y = 0; y < expected.Height(); ++y) {
    ASSERT_TRUE(std::equal(expected.Row(y), expected.Row(y) + rowBytes, actual.Row(y))) << "row " << y;
  }
}

// One palette and the file it must become. indicesUsed may be below the palette's size, to show
// that unused entries survive, or above it, to show how missing entries are filled in.
struct IndexedCase {
  const char* name;
  std::vector<ARGB> palette;
  unsigned indicesUsed;  // pixels cycle through 0 .. indicesUsed - 1
  int colourType;
  int depth;
  // The layout depends on the colour type. A palette file has one alpha byte per entry, ending at
  // the last entry that is not opaque; a grey file has one 16-bit sample, so {0, 9} makes level 9
  // transparent.
  Bytes transparency;  // the tRNS chunk, empty for none
  std::vector<ARGB> decodedPalette;
};

// The palette is taken by value, so calls can be nested to change several entries while the
// caller's ramp stays as it was. The alpha must be within 0 to 255, as it is shifted into the top
// byte unmasked.
std::vector<ARGB> WithAlpha(std::vector<ARGB> palette, std::size_t index, ARGB alpha) {
  palette[index] = (palette[index] & 0x00FFFFFFu) | alpha << 24;
  return palette;
}

std::vector<IndexedCase> IndexedCases() {
  const std::vector<ARGB> ramp4 = Ramp(4);
  // Three colours with pixels that reach index 4 come back as five entries, the two missing ones
  // opaque black. Three entries would fit in 2 bits, but index 4 does not, hence the expected
  // depth of 4.
  std::vector<ARGB> padded = Colours(3);
  padded.push_back(0xFF000000u);
  padded.push_back(0xFF000000u);
  return {
      {"TwoColours", Colours(2), 2, 3, 1, {}, Colours(2)},
      {"ThreeColours", Colours(3), 3, 3, 2, {}, Colours(3)},
      {"FourColours", Colours(4), 4, 3, 2, {}, Colours(4)},
      {"FiveColours", Colours(5), 5, 3, 4, {}, Colours(5)},
      {"SixteenColours", Colours(16), 16, 3, 4, {}, Colours(16)},
      {"SeventeenColours", Colours(17), 17, 3, 8, {}, Colours(17)},
      {"AllColours", Colours(256), 256, 3, 8, {}, Colours(256)},
      {"UnusedEntriesKept", Colours(200), 3, 3, 8, {}, Colours(200)},
      {"PaletteAlpha",
       WithAlpha(WithAlpha(Colours(6), 1, 0), 3, 128),
       6,
       3,
       4,
       {255, 0, 255, 128},
       WithAlpha(WithAlpha(Colours(6), 1, 0), 3, 128)},
      {"IndicesBeyondThePalette", Colours(3), 5, 3, 4, {}, padded},
      {"GrayOneBit", Ramp(1), 2, 0, 1, {}, Ramp(1)},
      {"GrayTwoBits", Ramp(2), 4, 0, 2, {}, Ramp(2)},
      {"GrayFourBits", ramp4, 16, 0, 4, {}, ramp4},
      {"GrayEightBits", Ramp(8), 256, 0, 8, {}, Ramp(8)},
      {"GrayWithOneTransparentLevel", WithAlpha(ramp4, 9, 0), 16, 0, 4, {0, 9}, WithAlpha(ramp4, 9, 0)},
      {"GrayWithPartialAlphaIsPalette",
       WithAlpha(ramp4, 9, 128),
       16,
       3,
       4,
       {255, 255, 255, 255, 255, 255, 255, 255, 255, 128},
       WithAlpha(ramp4, 9, 128)},
      {"GrayWithTwoTransparentLevelsIsPalette",
       WithAlpha(WithAlpha(ramp4, 0, 0), 15, 0),
       16,
       3,
       4,
       {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0},
       WithAlpha(WithAlpha(ramp4, 0, 0), 15, 0)},
  };
}

class PngIndexedEncode : public testing::TestWithParam<std::tuple<IndexedCase, INT>> {};

TEST_P(PngIndexedEncode, WritesTheSmallestKindThatKeepsEveryPixel) {
  const IndexedCase& c = std::get<0>(GetParam());
  const INT width = std::get<1>(GetParam());
  const auto bitmap = MakeBitmap(width, 5, PixelFormat8bppIndexed);
  bitmap->Palette() = c.palette;
  // The pattern reaches high indices even in a single column: with five indices and width 1 the
  // rows hold 0, 3, 1, 4, 2. With 256 greys that column holds just 0, 3, 6, 9 and 12, yet 8 bits
  // are still expected, so the depth follows the palette and not merely the levels in use.
  for (INT y = 0; y < bitmap->Height(); ++y) {
    for (INT x = 0; x < width; ++x)
      bitmap->Row(y)[x] = static_cast<BYTE>((x * 7 + y * 3) % static_cast<INT>(c.indicesUsed));
  }

  std::vector<Chunk> chunks;
  const auto decoded = RoundTrip(*bitmap, chunks);
  ASSERT_NE(decoded, nullptr);
  const Ihdr ihdr = ReadIhdr(chunks);
  EXPECT_EQ(ihdr.colourType, c.colourType);
  EXPECT_EQ(ihdr.depth, c.depth);
  // A file without tRNS compares as an empty chunk, so one check covers both the exact bytes and
  // the absence.
  const auto trns = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == "tRNS"; });
  EXPECT_EQ(trns == chunks.end() ? Bytes{} : trns->data, c.transparency);
  EXPECT_EQ(HasChunk(chunks, "PLTE"), c.colourType == 3);

  EXPECT_EQ(decoded->Palette(), c.decodedPalette);
  decoded->Palette() = bitmap->Palette();
  ExpectSamePixels(*bitmap, *decoded);
}

// The widths are all odd, so rows of 1, 2 or 4 bits a pixel end part way through a byte. Nine
// pixels at 1 bit, for example, take two bytes and leave seven bits unused.
INSTANTIATE_TEST_SUITE_P(Palettes, PngIndexedEncode,
                         testing::Combine(testing::ValuesIn(IndexedCases()), testing::Values(1, 3, 9, 33)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_Width" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The seed fixes the noise, so a failure can be repeated. Bytes are stored blue, green, red,
// alpha. The alpha rises from 0 in the first column to 255 in the last, and std::max keeps a width
// of 1 from dividing by zero.
std::unique_ptr<GpBitmap> Photo(INT width, INT height, bool withAlpha, unsigned seed) {
  auto bitmap = MakeBitmap(width, height, PixelFormat32bppARGB);
  std::mt19937 random(seed);
  for (INT y = 0; y < height; ++y) {
    BYTE* row = bitmap->Row(y);
    for (INT x = 0; x < width; ++x) {
      const unsigned noise = random() % 9;
      row[4 * x] = static_cast<BYTE>(x * 3 + noise);
      row[4 * x + 1] = static_cast<BYTE>(y * 2 + x + noise);
      row[4 * x + 2] = static_cast<BYTE>((x ^ y) + noise);
      row[4 * x + 3] = withAlpha ? static_cast<BYTE>(x * 255 / std::max(1, width - 1)) : 255;
    }
  }
  return bitmap;
}

TEST(PngTruecolourEncode, OpaqueBitmapsBecomeRgb) {
  const auto bitmap = Photo(37, 21, false, 1);
  std::vector<Chunk> chunks;
  const auto decoded = RoundTrip(*bitmap, chunks);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(ReadIhdr(chunks).colourType, 2);
  EXPECT_EQ(ReadIhdr(chunks).depth, 8);
  ExpectSamePixels(*bitmap, *decoded);
}

TEST(PngTruecolourEncode, AnyAlphaMakesRgbaWithColoursKeptUnderTransparency) {
  // The first column has alpha 0 but varied colours, so comparing every byte also proves that
  // hidden colours are not cleared.
  auto bitmap = Photo(37, 21, true, 2);
  std::vector<Chunk> chunks;
  const auto decoded = RoundTrip(*bitmap, chunks);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(ReadIhdr(chunks).colourType, 6);
  ExpectSamePixels(*bitmap, *decoded);

  // One pixel short of opaque is enough.
  bitmap = Photo(37, 21, false, 3);
  // This is the alpha of the very last pixel, so a search for transparency that stops early would
  // wrongly report an opaque image.
  bitmap->Row(20)[4 * 36 + 3] = 254;
  RoundTrip(*bitmap, chunks);
  EXPECT_EQ(ReadIhdr(chunks).colourType, 6);
}

// Truecolour bitmaps of 8 and 16 bits a sample: the kind the writer picks
// from the pixels and from what the file they came from was
// (PropertyTagSampleKind), and the same pixels back. The 16-bit images
// take several chunks of rows, so the threads' streams are joined.
struct Sample16 {
  // Samples run from 0 to 65535. An 8-bit bitmap takes just the high byte of each.
  unsigned red, green, blue, alpha;
};
using PixelAt = Sample16 (*)(INT x, INT y);

struct TruecolourCase {
  const char* name;
  PixelFormat format;
  // Zero means that the property is not set at all, as for a bitmap with no record of its source
  // file.
  BYTE sampleKind;
  PixelAt pixel;
  int colourType;
  Bytes transparency;  // the tRNS chunk, empty for none
};
void PrintTo(const TruecolourCase& value, std::ostream* out) { *out << value.name; }

// Both bytes of a sample vary: Level(1, 0) is 517, or 0x0205. A lost low byte or swapped bytes
// would therefore show. Exchanging x and y gives a second, different pattern for another channel.
unsigned Level(INT x, INT y) { return static_cast<unsigned>((x * 517 + y * 263) % 65536); }
Sample16 GrayWithAlpha(INT x, INT y) { return {Level(x, y), Level(x, y), Level(x, y), Level(y, x)}; }
Sample16 OpaqueGray(INT x, INT y) { return {Level(x, y), Level(x, y), Level(x, y), 65535}; }
Sample16 GrayButOne(INT x, INT y) {
  // Red and green are 0x114A here and blue becomes 0x114B. The high bytes still agree, so a grey
  // test has to compare all 16 bits to notice the colour.
  Sample16 pixel = OpaqueGray(x, y);
  if (x == 5 && y == 7) pixel.blue ^= 1;  // the low byte alone
  return pixel;
}
Sample16 Colour(INT x, INT y) { return {Level(x, y), Level(y, x), Level(x + y, x), 65535}; }
// Transparent pixels of one colour (as tRNS decodes), none opaque of it.
Sample16 KeyedColour(INT x, INT y) {
  if ((x + y) % 5 == 0) return {0x1234, 0x5678, 0x9ABC, 0};
  Sample16 pixel = Colour(x, y);
  // The key's red, 0x1234, is even, so an odd red cannot match it. Eight-bit bitmaps drop this low
  // bit, but in their 37 x 21 pixels green reaches at most 19808, below the key's 0x5678, and its
  // high byte never gets to 0x56.
  pixel.red |= 1;  // never the key's red
  return pixel;
}
Sample16 KeyedGray(INT x, INT y) {
  // The opaque levels have their top bit set, so they start at 0x8000 and can never equal the key
  // 0x0101.
  if ((x + y) % 5 == 0) return {0x0101, 0x0101, 0x0101, 0};
  return {Level(x, y) | 0x8000, Level(x, y) | 0x8000, Level(x, y) | 0x8000, 65535};
}
// A crop's transparent black beside the colour key: two transparent colours.
Sample16 KeyedColourWithFill(INT x, INT y) { return x < 2 ? Sample16{0, 0, 0, 0} : KeyedColour(x, y); }
// An opaque pixel of the key's colour, which tRNS would make transparent.
Sample16 KeyMeetsOpaque(INT x, INT y) {
  Sample16 pixel = KeyedColour(x, y);
  // At (3, 3) the sum 6 is not a multiple of 5, so this replaces an opaque pixel and the
  // transparent ones elsewhere keep the key in use.
  if (x == 3 && y == 3) pixel = {0x1234, 0x5678, 0x9ABC, 65535};
  return pixel;
}

std::vector<TruecolourCase> TruecolourCases() {
  constexpr BYTE kGray = kSampleKindGray;
  constexpr BYTE kKey = kSampleKindColourKey;
  const Bytes key16{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // A tRNS colour takes two bytes a sample at every depth, so the 8-bit key 0x12 is written as 00
  // 12.
  const Bytes key8{0x00, 0x12, 0x00, 0x56, 0x00, 0x9A};
  return {
      {"GrayAlphaStaysGrayAlpha8", PixelFormat32bppARGB, kGray, GrayWithAlpha, 4, {}},
      {"GrayAlphaStaysGrayAlpha16", PixelFormat64bppARGB, kGray, GrayWithAlpha, 4, {}},
      {"OpaqueGrayIsGray16", PixelFormat64bppARGB, kGray, OpaqueGray, 0, {}},
      {"GrayFileWithOneColouredPixelIsRgb16", PixelFormat64bppARGB, kGray, GrayButOne, 2, {}},
      {"GrayPixelsOfAColourFileStayRgb16", PixelFormat64bppARGB, 0, OpaqueGray, 2, {}},
      {"OpaqueColour16", PixelFormat64bppARGB, 0, Colour, 2, {}},
      {"AlphaColour16", PixelFormat64bppARGB, 0, GrayWithAlpha, 6, {}},
      {"ColourKeyIsKept16", PixelFormat64bppARGB, kKey, KeyedColour, 2, key16},
      {"ColourKeyIsKept8", PixelFormat32bppARGB, kKey, KeyedColour, 2, key8},
      {"GrayKeyIsKept16", PixelFormat64bppARGB, kGray | kKey, KeyedGray, 0, {0x01, 0x01}},
      {"KeyAndFillNeedAlpha16", PixelFormat64bppARGB, kKey, KeyedColourWithFill, 6, {}},
      {"KeyOfAnOpaquePixelNeedsAlpha16", PixelFormat64bppARGB, kKey, KeyMeetsOpaque, 6, {}},
      {"KeyWithoutTheFileKeyIsAlpha16", PixelFormat64bppARGB, 0, KeyedColour, 6, {}},
      {"Rgb48", PixelFormat48bppRGB, 0, Colour, 2, {}},
  };
}

class PngTruecolourKinds : public testing::TestWithParam<TruecolourCase> {};

TEST_P(PngTruecolourKinds, PicksTheKindAndKeepsEveryPixel) {
  const TruecolourCase& c = GetParam();
  const bool wide = c.format != PixelFormat32bppARGB;
  auto bitmap = MakeBitmap(wide ? 300 : 37, wide ? 250 : 21, c.format);
  const std::size_t pixelBytes = GetPixelFormatSize(c.format) / 8;
  for (INT y = 0; y < bitmap->Height(); ++y) {
    for (INT x = 0; x < bitmap->Width(); ++x) {
      const Sample16 p = c.pixel(x, y);
      BYTE* at = bitmap->Row(y) + static_cast<std::size_t>(x) * pixelBytes;
      const unsigned samples[4] = {p.blue, p.green, p.red, p.alpha};
      // The samples are in memory order, and the loop ends after as many as a pixel holds:
      // 48bppRGB has 6 bytes, so three samples are stored and alpha is left out. Wide samples go
      // low byte first, 0x1234 as 34 12.
      for (std::size_t i = 0; i < pixelBytes / (wide ? 2 : 1); ++i) {
        if (wide) {
          at[2 * i] = static_cast<BYTE>(samples[i]);
          at[2 * i + 1] = static_cast<BYTE>(samples[i] >> 8);
        } else {
          at[i] = static_cast<BYTE>(samples[i] >> 8);
        }
      }
    }
  }
  if (c.sampleKind != 0) bitmap->Properties().Set(PropertyTagSampleKind, PropertyTagTypeByte, Bytes{c.sampleKind});

  std::vector<Chunk> chunks;
  const auto decoded = RoundTrip(*bitmap, chunks);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(ReadIhdr(chunks).colourType, c.colourType);
  EXPECT_EQ(ReadIhdr(chunks).depth, wide ? 16 : 8);
  const auto trns = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == "tRNS"; });
  EXPECT_EQ(trns == chunks.end() ? Bytes{} : trns->data, c.transparency);
  // RoundTrip has already normalised the decoded bitmap, so the source needs the same treatment
  // before formats and bytes can be compared.
  ExpectSamePixels(*Normalise(*bitmap), *decoded);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngTruecolourKinds, testing::ValuesIn(TruecolourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngTruecolourEncode, LargeImagesSpanSeveralDataChunks) {
  auto bitmap = MakeBitmap(1100, 1000, PixelFormat32bppARGB);
  // Random bytes hardly compress, so the 4,400,000 bytes of pixels stay large enough in the file
  // to need several IDAT chunks.
  std::mt19937 random(4);
  for (INT y = 0; y < bitmap->Height(); ++y) {
    for (INT x = 0; x < 4 * bitmap->Width(); ++x) bitmap->Row(y)[x] = static_cast<BYTE>(random());
  }
  std::vector<Chunk> chunks;
  const auto decoded = RoundTrip(*bitmap, chunks);
  ASSERT_NE(decoded, nullptr);
  const auto dataChunks = std::count_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
  EXPECT_GE(dataChunks, 4);
  ExpectSamePixels(*bitmap, *decoded);
}

TEST(PngEncode, RefusesFormatsTheImagingModuleNeverSaves) {
  for (const PixelFormat format : {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat24bppRGB,
                                   PixelFormat32bppRGB, PixelFormat64bppPARGB}) {
    const auto bitmap = MakeBitmap(4, 4, format);
    // The vector starts with content so that the test can tell a refusal that leaves the output
    // alone from one that clears or partly fills it.
    std::vector<BYTE> out = {1, 2, 3};
    EXPECT_EQ(codecs::EncodePng(*bitmap, out), InvalidParameter) << std::hex << format;
    EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3}));
  }
}

// The filter of each row, checked against our own reading of the PNG
// filters: the chosen one has the smallest sum of absolute values, and
// undoing it gives the row back.
BYTE Paeth(int a, int b, int c) {
  // Ties go to a, then b, then c, as the PNG filter requires. With a = 60, b = 30 and c = 50, p is
  // 40 and the distances are 20, 10 and 10, so b wins over c and the result is 30.
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return static_cast<BYTE>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Bytes to the left of the first pixel count as 0. From row it reads just the byte one pixel back,
// so it also works on a row that is still being restored from left to right. The average is taken
// in int, so 200 and 100 give 150 without wrapping.
int Predict(int type, const Bytes& row, const Bytes& prior, std::size_t i, std::size_t bpp) {
  const int a = i >= bpp ? row[i - bpp] : 0;
  const int b = prior[i];
  const int c = i >= bpp ? prior[i - bpp] : 0;
  switch (type) {
    case 0:
      return 0;
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return (a + b) / 2;
    default:
      return Paeth(a, b, c);
  }
}

TEST(PngRowFilter, ChoosesTheSmallestSumAndIsReversible) {
  std::mt19937 random(5);
  std::set<int> typesSeen;
  for (int trial = 0; trial < 400; ++trial) {
    // Three and four bytes a pixel alternate while the kind of row cycles through five, so each
    // kind is tried with both sizes.
    const std::size_t bpp = trial % 2 == 0 ? 3 : 4;
    const std::size_t bytes = bpp * (1 + random() % 40);
    Bytes prior(bytes);
    Bytes row(bytes);
    // Rows of several characters: noise, horizontal and vertical ramps, planes.
    const int kind = trial % 5;
    for (std::size_t i = 0; i < bytes; ++i) {
      const int x = static_cast<int>(i / bpp);
      const int noise = static_cast<int>(random() % 4);
      prior[i] = static_cast<BYTE>(kind == 0 ? random() : kind == 2 ? 50 + noise : 9 * x + noise);
      // Kind 2 differs from the row above by at most 3, which suits the Up filter. Kind 3 is
      // exactly the average of left and above, so filter 3 leaves zeros; it reads row[i - bpp],
      // which this loop has already set.
      row[i] = static_cast<BYTE>(kind == 0   ? random()
                                 : kind == 1 ? 9 * x + 5 + noise
                                 : kind == 2 ? prior[i] + noise
                                 : kind == 3 ? (i >= bpp ? (row[i - bpp] + prior[i]) / 2 : prior[i] / 2)
                                             : 9 * x + 30 * (trial % 3) + noise * (x % 2));
    }
    codecs::AdaptiveRowFilter filter(bytes, bpp);
    // One byte more than the row, as the filter type comes first.
    Bytes out(bytes + 1);
    filter.Filter(row.data(), prior.data(), out.data());
    const int type = out[0];
    ASSERT_LE(type, 4);
    typesSeen.insert(type);

    auto sumFor = [&](int t) {
      long sum = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        // The difference wraps to a byte and is then read as signed, so small steps down count as
        // small. A value of 3 predicted as 5 is stored as 254 and adds 2 to the sum, not 254.
        const auto v = static_cast<signed char>(static_cast<BYTE>(row[i] - Predict(t, row, prior, i, bpp)));
        sum += std::abs(static_cast<int>(v));
      }
      return sum;
    };
    // Equal sums pass, so the test does not fix which filter wins a tie.
    for (int t = 0; t < 5; ++t) EXPECT_LE(sumFor(type), sumFor(t)) << "trial " << trial << " type " << t;

    Bytes restored(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
      // The prediction uses the bytes restored so far, as a decoder must, and not the original
      // row. A wrong byte would thus carry on into later ones.
      restored[i] = static_cast<BYTE>(out[i + 1] + Predict(type, restored, prior, i, bpp));
    }
    ASSERT_EQ(restored, row) << "trial " << trial << " filter " << type;
  }
  // Guards the test itself: if the generated rows stopped leading to one of the five filters, that
  // filter would no longer be covered.
  EXPECT_EQ(typesSeen, (std::set<int>{0, 1, 2, 3, 4}));
}

// Two-colour files with unusual palettes decode to 8-bit indices with their
// palette and are written back as 1-bit palette files with the same colours.
struct TwoColourCase {
  const char* name;
  // Three bytes an entry, red, green, blue. It may hold fewer entries than 1-bit pixels can
  // address.
  Bytes palette;  // PLTE data
  std::vector<ARGB> decoded;
};
void PrintTo(const TwoColourCase& c, std::ostream* out) { *out << c.name; }

class PngTwoColours : public testing::TestWithParam<TwoColourCase> {};

TEST_P(PngTwoColours, StayOneBitPaletteFiles) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn3p01.png"));
  // Just the palette is replaced, so every case decodes the same 1-bit pixels.
  for (Chunk& chunk : chunks) {
    if (chunk.type == "PLTE") chunk.data = GetParam().palette;
  }
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(BuildPng(chunks), Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  ASSERT_EQ(decoded->Format(), PixelFormat8bppIndexed);
  EXPECT_EQ(decoded->Palette(), GetParam().decoded);

  std::vector<Chunk> written;
  const auto again = RoundTrip(*decoded, written);
  ASSERT_NE(again, nullptr);
  ExpectSamePixels(*decoded, *again);
  EXPECT_EQ(again->Palette(), GetParam().decoded);
  const Ihdr ihdr = ReadIhdr(written);
  EXPECT_EQ(ihdr.colourType, 3);
  EXPECT_EQ(ihdr.depth, 1);
}

// A single PLTE entry is expected to decode to two, the second opaque black. White before black is
// all grey, but a 1-bit grey file has black as sample 0, so keeping the indices and their order
// takes a palette file.
INSTANTIATE_TEST_SUITE_P(
    Palettes, PngTwoColours,
    testing::Values(TwoColourCase{"OneColourIndexOneBlack", {0x20, 0x40, 0x60}, {0xFF204060, 0xFF000000}},
                    TwoColourCase{"WhiteOnBlack", {255, 255, 255, 0, 0, 0}, {0xFFFFFFFF, 0xFF000000}},
                    TwoColourCase{"TwoColours", {200, 10, 10, 10, 10, 200}, {0xFFC80A0A, 0xFF0A0AC8}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
