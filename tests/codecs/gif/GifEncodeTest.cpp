// Writing GIF files: indexed bitmaps keep their palette and transparent
// entry, ARGB bitmaps get an exact palette or a deterministic reduction;
// reading the file back gives the pixels again. The frames of an animation
// come back each at its place, with its timing, disposal and palette.
#include "GifBuilder.h"

#include "gdiplus/codecs/common/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;
using gif_test::operator+;

// Handles the two formats these tests pass in. An index outside the palette throws through at()
// instead of reading past it. A 32-bit pixel lies in memory as blue, green, red, alpha, so the
// bytes 33 22 11 FF give 0xFF112233.
ARGB ColourAt(const GpBitmap& bitmap, INT x, INT y) {
  const BYTE* row = bitmap.Row(y);
  if (bitmap.Format() == PixelFormat8bppIndexed) return bitmap.Palette().at(row[x]);
  const BYTE* p = row + x * 4;
  return ARGB{p[0]} | (ARGB{p[1]} << 8) | (ARGB{p[2]} << 16) | (ARGB{p[3]} << 24);
}

// Lists what the pixels show rather than their indices, so two bitmaps compare equal even if their
// palettes differ in order or length.
std::vector<ARGB> Colours(const GpBitmap& bitmap) {
  std::vector<ARGB> all;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    for (INT x = 0; x < bitmap.Width(); ++x) all.push_back(ColourAt(bitmap, x, y));
  }
  return all;
}

// Fills the pixels with a pattern that shifts by three from row to row: with five colours, pixel
// (6, 4) gets (6 + 12) % 5 = 3. The palette must not be empty, as its size is the divisor, and at
// most 256 entries can be reached by a byte.
std::unique_ptr<GpBitmap> Indexed(INT width, INT height, std::vector<ARGB> palette) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, PixelFormat8bppIndexed, bitmap), Ok);
  for (INT y = 0; y < height; ++y) {
    for (INT x = 0; x < width; ++x) bitmap->Row(y)[x] = static_cast<BYTE>((x + 3 * y) % palette.size());
  }
  // Moved after the loop, which still needs the palette's size.
  bitmap->Palette() = std::move(palette);
  return bitmap;
}

// Calls colour(x, y) for the pixels and stores the result as blue, green, red, alpha, the order in
// which ColourAt reads it back.
template <typename Colour>
std::unique_ptr<GpBitmap> Argb(INT width, INT height, Colour colour) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, PixelFormat32bppARGB, bitmap), Ok);
  for (INT y = 0; y < height; ++y) {
    for (INT x = 0; x < width; ++x) {
      const ARGB c = colour(x, y);
      BYTE* p = bitmap->Row(y) + x * 4;
      p[0] = static_cast<BYTE>(c);
      p[1] = static_cast<BYTE>(c >> 8);
      p[2] = static_cast<BYTE>(c >> 16);
      p[3] = static_cast<BYTE>(c >> 24);
    }
  }
  return bitmap;
}

// Encodes and decodes again, handing the encoded bytes to the caller if a pointer is given.
// Returns null when nothing was decoded, so most callers check before they use the result.
std::unique_ptr<GpBitmap> RoundTrip(const GpBitmap& bitmap, Bytes* file = nullptr) {
  Bytes bytes;
  EXPECT_EQ(codecs::EncodeGif(bitmap, bytes), Ok);
  codecs::DecodedFrames back;
  EXPECT_EQ(codecs::DecodeGif(bytes, Gdiplus::EngineLimits{}, back), codecs::Refusal::None);
  if (file != nullptr) *file = bytes;
  EXPECT_EQ(back.size(), 1u);
  return back.empty() ? nullptr : std::move(back.front());
}

TEST(GifEncodeTest, IndexedBitmapKeepsIndicesPaletteAndTransparentEntry) {
  const auto bitmap = Indexed(7, 5, {0xFF102030, 0x00405060, 0xFF708090, 0xFFFFFFFF, 0xFF000000});
  const auto back = RoundTrip(*bitmap);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Format(), PixelFormat8bppIndexed);
  EXPECT_EQ(back->Width(), 7);
  EXPECT_EQ(back->Height(), 5);
  // Compares the 7 bytes of the width, leaving out padding at the end of the rows.
  for (INT y = 0; y < 5; ++y) EXPECT_TRUE(std::equal(bitmap->Row(y), bitmap->Row(y) + 7, back->Row(y)));
  // The table holds a power of two of entries; the first five are the palette.
  ASSERT_EQ(back->Palette().size(), 8u);
  EXPECT_TRUE(std::equal(bitmap->Palette().begin(), bitmap->Palette().end(), back->Palette().begin()));
}

// A GIF frame can name one transparent index. Entry 2 is the first with alpha 0 and gets it; entry
// 1 with alpha 0x80 and the later entry 3 with alpha 0 come back opaque, their colours unchanged.
TEST(GifEncodeTest, OnlyTheFirstFullyTransparentEntryStaysTransparent) {
  const auto bitmap = Indexed(4, 1, {0xFF102030, 0x80405060, 0x00708090, 0x00A0B0C0});
  const auto back = RoundTrip(*bitmap);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Palette()[1], 0xFF405060u);  // partial alpha has no place in a GIF
  EXPECT_EQ(back->Palette()[2], 0x00708090u);
  EXPECT_EQ(back->Palette()[3], 0xFFA0B0C0u);
}

TEST(GifEncodeTest, IndexedPaletteIsExtendedToReachEveryIndex) {
  auto bitmap = Indexed(2, 1, {0xFF112233});
  // Index 9 lies outside the palette of one colour. The encoder has to write a table that reaches
  // it, and the added entries are opaque black.
  bitmap->Row(0)[1] = 9;
  EXPECT_EQ(Colours(*RoundTrip(*bitmap)), (std::vector<ARGB>{0xFF112233, 0xFF000000}));
}

TEST(GifEncodeTest, ArgbWithFewColoursKeepsEveryPixel) {
  // 256 colours, one of them fully transparent.
  const auto bitmap = Argb(16, 16, [](INT x, INT y) -> ARGB {
    // Red is x * 17, which tells the columns apart, and the lower bytes are y * (17 + x), which
    // tells the rows of a column apart. So 255 opaque colours and the transparent one fill a table
    // of 256 exactly, and no reduction is needed.
    return (x == 0 && y == 0) ? 0x00000000u : 0xFF000000u | static_cast<ARGB>(x * 0x110000 + y * 0x0011 + x * y);
  });
  Bytes file;
  const auto back = RoundTrip(*bitmap, &file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Colours(*back), Colours(*bitmap));
}

// The border lies between 0x7F and 0x80: below it a pixel turns transparent and loses its colour,
// from it on the pixel turns opaque. The two transparent pixels, red and green before, share one
// entry of value 0.
TEST(GifEncodeTest, ArgbAlphaBelowHalfBecomesTheOneTransparentEntry) {
  const std::vector<ARGB> pixels{0x00FF0000, 0x7F00FF00, 0x800000FF, 0xFF123456};
  const auto bitmap = Argb(4, 1, [&](INT x, INT) { return pixels[x]; });
  EXPECT_EQ(Colours(*RoundTrip(*bitmap)), (std::vector<ARGB>{0x00000000, 0x00000000, 0xFF0000FF, 0xFF123456}));
}

// For coordinates up to 63 the channels reach at most 252, so none carries into the next. Red
// follows x and green follows y, so the 4096 pixels of a 64 x 64 bitmap have 4096 different
// colours, far more than a table holds.
auto Gradient(INT x, INT y) {
  return 0xFF000000u | (static_cast<ARGB>(x * 4) << 16) | (static_cast<ARGB>(y * 4) << 8) |
         static_cast<ARGB>((x + y) * 2);
}

TEST(GifEncodeTest, ArgbWithManyColoursIsReducedCloselyAndDeterministically) {
  const auto bitmap = Argb(64, 64, Gradient);
  Bytes first;
  Bytes second;
  ASSERT_EQ(codecs::EncodeGif(*bitmap, first), Ok);
  ASSERT_EQ(codecs::EncodeGif(*bitmap, second), Ok);
  EXPECT_EQ(first, second);
  codecs::DecodedFrames frames;
  ASSERT_EQ(codecs::DecodeGif(first, Gdiplus::EngineLimits{}, frames), codecs::Refusal::None);
  // A reference into frames, which has to outlive it.
  const std::unique_ptr<GpBitmap>& back = frames.at(0);
  EXPECT_LE(back->Palette().size(), 256u);
  int worst = 0;
  for (INT y = 0; y < 64; ++y) {
    for (INT x = 0; x < 64; ++x) {
      const ARGB want = ColourAt(*bitmap, x, y);
      const ARGB got = ColourAt(*back, x, y);
      EXPECT_EQ(got >> 24, 0xFFu);
      for (int shift = 0; shift < 24; shift += 8) {
        worst = std::max(worst,
                         std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)));
      }
    }
  }
  // The bound covers the largest difference of a single channel over the whole bitmap, not an
  // average.
  EXPECT_LE(worst, 16);
}

TEST(GifEncodeTest, ReducedPaletteKeepsATransparentEntry) {
  // The first four columns are transparent white. One entry of the reduced palette has to go to
  // them, and they come back as 0x00000000, their white lost.
  const auto bitmap = Argb(64, 64, [](INT x, INT y) { return x < 4 ? 0x00FFFFFFu : Gradient(x, y); });
  const auto back = RoundTrip(*bitmap);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ColourAt(*back, 0, 0), 0x00000000u);
  EXPECT_EQ(ColourAt(*back, 10, 10) >> 24, 0xFFu);
}

TEST(GifEncodeTest, OtherFormatsAreRefused) {
  for (const PixelFormat format :
       {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat24bppRGB, PixelFormat32bppRGB}) {
    std::unique_ptr<GpBitmap> bitmap;
    ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 2, 2, format, bitmap), Ok);
    // Filled beforehand so that the check below shows a refused bitmap leaves the output as it
    // was.
    Bytes file{1, 2, 3};
    EXPECT_EQ(codecs::EncodeGif(*bitmap, file), InvalidParameter) << format;
    EXPECT_EQ(file, (Bytes{1, 2, 3}));
  }
}

codecs::DecodedFrames Decode(const Bytes& file) {
  codecs::DecodedFrames frames;
  EXPECT_EQ(codecs::DecodeGif(file, Gdiplus::EngineLimits{}, frames), codecs::Refusal::None);
  return frames;
}

// The first frame goes in through StartGifFrames, so the loop begins at 1, and Finish hands over
// the bytes at the end. If no writer comes back, the failure is already recorded and an empty file
// is returned.
Bytes EncodeFrames(const codecs::DecodedFrames& frames) {
  std::unique_ptr<codecs::FrameWriter> writer;
  EXPECT_EQ(codecs::StartGifFrames(*frames.at(0), writer), Ok);
  if (!writer) return {};
  for (std::size_t k = 1; k < frames.size(); ++k) EXPECT_EQ(writer->Add(*frames[k]), Ok) << k;
  Bytes file;
  EXPECT_EQ(writer->Finish(file), Ok);
  return file;
}

// Three frames on a screen of 5 x 4: a full one, one with colours of its
// own, transparency and a disposal, and one of the global colours that is
// stored interlaced; a loop count, a comment and XMP after the frames.
Bytes Animation() {
  using namespace gif_test;
  const std::vector<std::uint32_t> table{0x102030, 0x405060, 0x708090, 0xA0B0C0};
  FrameFields first;
  first.width = 5;
  first.height = 4;
  first.indices = Bytes(20, 3);
  FrameFields second;
  second.left = 1;
  second.top = 2;
  second.width = 3;
  second.height = 2;
  // Index 2, the third colour, is the one that Control(2, 12, 2) makes transparent; the 2 in front
  // is the disposal and 12 the delay.
  second.localTable = {0xFF0000, 0x00FF00, 0x0000FF};
  second.indices = {0, 1, 2, 2, 1, 0};
  FrameFields third;
  third.left = 4;
  third.width = 1;
  third.height = 3;
  third.interlaced = true;
  // Three interlaced rows are stored in the order 0, 2, 1, so once in order each row holds its own
  // number.
  third.indices = {0, 2, 1};
  // An application extension with one sub-block of 3 bytes. It follows the last frame in the file,
  // yet the tests look for it on the first, where the file-wide items are kept.
  const Bytes xmp{0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 3, 'a', 'b', 'c', 0};
  return Screen(5, 4, table, 1) + Looping(4) + Comment("three frames") + Frame(first) + Control(2, 12, 2) +
         Frame(second) + Control(1, 30) + Frame(third) + xmp + Trailer();
}

// Compares the second decoding with the first and not the file's bytes, so the writer may store
// the same frames differently, for instance without interlacing.
TEST(GifFramesTest, AnAnimationComesBackFrameForFrame) {
  const codecs::DecodedFrames frames = Decode(Animation());
  ASSERT_EQ(frames.size(), 3u);
  const codecs::DecodedFrames back = Decode(EncodeFrames(frames));
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back[k]->Width(), frames[k]->Width()) << k;
    EXPECT_EQ(back[k]->Height(), frames[k]->Height()) << k;
    EXPECT_EQ(Colours(*back[k]), Colours(*frames[k])) << k;
    // Places, delays, disposals and which frames have tables of their own.
    for (const PROPID id :
         {PropertyTagFramePlacement, PropertyTagFrameDelay, PropertyTagFrameDisposal, PropertyTagFrameLocalPalette}) {
      EXPECT_EQ(back[k]->Properties().Find(id)->value, frames[k]->Properties().Find(id)->value) << k << ' ' << id;
    }
  }
  for (const PROPID id : {PropertyTagLoopCount, PropertyTagGlobalPalette, PropertyTagIndexBackground,
                          PropertyTagComments, PropertyTagGifApplicationExtensions}) {
    ASSERT_NE(back[0]->Properties().Find(id), nullptr) << id;
    EXPECT_EQ(back[0]->Properties().Find(id)->value, frames[0]->Properties().Find(id)->value) << id;
  }
}

TEST(GifFramesTest, AFrameWhoseColoursAreNotTheGlobalTableGetsATableOfItsOwn) {
  codecs::DecodedFrames frames = Decode(Animation());
  ASSERT_EQ(frames.size(), 3u);
  // The third frame used the global table; one changed colour is enough to make the writer give it
  // a local one.
  frames[2]->Palette()[1] = 0xFF00FFFF;  // no longer the global table's colours
  // Here the alpha alone changes. The red, green and blue still match the global table, so no
  // local table is written, and the transparency comes back all the same.
  frames[0]->Palette()[0] = 0x00102030;  // a transparent entry of the frame's own, still the global colours
  const codecs::DecodedFrames back = Decode(EncodeFrames(frames));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2]->Properties().Find(PropertyTagFrameLocalPalette)->value, Bytes{1});
  EXPECT_EQ(Colours(*back[2]), Colours(*frames[2]));
  EXPECT_EQ(back[0]->Properties().Find(PropertyTagFrameLocalPalette)->value, Bytes{0});
  EXPECT_EQ(back[0]->Palette()[0], 0x00102030u);
}

// After one refused frame the writer stays failed: the next frame, sound in itself, and Finish
// both get WrongState, and the output keeps its bytes. No file with a frame left out can come of
// it.
TEST(GifFramesTest, AFrameThatCannotBeWrittenEndsTheFile) {
  codecs::DecodedFrames frames = Decode(Animation());
  ASSERT_EQ(frames.size(), 3u);
  // A place past what a GIF descriptor holds.
  const std::uint32_t placement[] = {70000, 0, 5, 4};
  SetLongs(frames[1]->Properties(), PropertyTagFramePlacement, placement);
  std::unique_ptr<codecs::FrameWriter> writer;
  ASSERT_EQ(codecs::StartGifFrames(*frames[0], writer), Ok);
  EXPECT_EQ(writer->Add(*frames[1]), InvalidParameter);
  EXPECT_EQ(writer->Add(*frames[2]), WrongState);
  Bytes file{1, 2, 3};
  EXPECT_EQ(writer->Finish(file), WrongState);
  EXPECT_EQ(file, (Bytes{1, 2, 3}));
}

}  // namespace
