// A still GIF becomes an 8-bit indexed bitmap at its screen size, its one
// frame in place; an animation one bitmap a frame, as the file stores it,
// with what places and times it; damaged and crafted files are refused.
#include "GifBuilder.h"

#include "gdiplus/codecs/common/Codecs.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Gdiplus;
using namespace gif_test;

// Four colours as 0xRRGGBB. Palettes are expected to hold them with an alpha on top, so 0x102030
// becomes 0xFF102030, or 0x00102030 if that entry were the transparent one.
const std::vector<std::uint32_t> kTable{0x102030, 0x405060, 0x708090, 0xA0B0C0};

// Joins the rows without their padding: a bitmap row may be longer in memory than its width, so
// each one is fetched through Row and only Width bytes are taken, one byte a pixel.
std::vector<BYTE> Indices(const GpBitmap& bitmap) {
  std::vector<BYTE> all;
  for (INT y = 0; y < bitmap.Height(); ++y) all.insert(all.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width());
  return all;
}

// A refusal is recorded as a failure but does not stop the test, and whatever is in the list is
// returned. Callers therefore assert the number of frames before they index into it.
codecs::DecodedFrames DecodeFrames(const Bytes& file, const Gdiplus::EngineLimits& limits = {}) {
  codecs::DecodedFrames frames;
  EXPECT_EQ(codecs::DecodeGif(file, limits, frames), codecs::Refusal::None);
  return frames;
}

// The one bitmap of a still image.
std::unique_ptr<GpBitmap> Decode(const Bytes& file) {
  codecs::DecodedFrames frames = DecodeFrames(file);
  // More than one frame fails the test yet still yields the first. No frame gives null, which is
  // why the tests assert on the pointer before they use it.
  EXPECT_LE(frames.size(), 1u);
  return frames.empty() ? nullptr : std::move(frames.front());
}

// Does not check that the indices fill width times height. The refusal cases depend on that to
// build frames with too few indices, or with none.
FrameFields Whole(unsigned width, unsigned height, Bytes indices) {
  FrameFields frame;
  frame.width = width;
  frame.height = height;
  frame.indices = std::move(indices);
  return frame;
}

// Takes the frame by value and returns it moved to another place, so it can wrap a call to Whole
// within one expression.
FrameFields At(unsigned left, unsigned top, FrameFields frame) {
  frame.left = left;
  frame.top = top;
  return frame;
}

TEST(GifDecodeTest, OneFrameFillingTheScreen) {
  const auto bitmap = Decode(Screen(3, 2, kTable) + Frame(Whole(3, 2, {0, 1, 2, 3, 2, 1})) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Format(), PixelFormat8bppIndexed);
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->Height(), 2);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(bitmap->Palette(), (std::vector<ARGB>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
}

// The screen names index 1 as its background, but pixels outside the frame are expected to hold 3,
// the transparent index, which wins. The 2 x 2 frame at (1, 1) covers columns 1 and 2 of rows 1
// and 2. Entry 3 keeps its colour and loses only its alpha.
TEST(GifDecodeTest, FrameAtItsOffsetOnTheTransparentIndex) {
  const auto bitmap =
      Decode(Screen(4, 3, kTable, 1) + Transparency(3) + Frame(At(1, 1, Whole(2, 2, {0, 1, 2, 0}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 3, 3, 3, 3, 0, 1, 3, 3, 2, 0, 3}));
  EXPECT_EQ(bitmap->Palette()[3], 0x00A0B0C0u);
  EXPECT_EQ(bitmap->Palette()[1], 0xFF405060u);
  EXPECT_TRUE(bitmap->PaletteFlags() & PaletteFlagsHasAlpha);
}

// With no transparent index the uncovered pixels take the screen's background index, 2, and that
// entry stays opaque. The frame fills only the last column, with 1 above 0.
TEST(GifDecodeTest, FrameAtItsOffsetOnTheBackgroundWithoutTransparency) {
  const auto bitmap = Decode(Screen(3, 2, kTable, 2) + Frame(At(2, 0, Whole(1, 2, {1, 0}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{2, 2, 1, 2, 2, 0}));
  EXPECT_EQ(bitmap->Palette()[2], 0xFF708090u);
}

TEST(GifDecodeTest, InterlacedRowsAreReorderedInTheirFourPasses) {
  // Each stored row holds its own row number; passes start at 0, 4, 2, 1.
  const Bytes storedOrder{0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
  FrameFields frame = Whole(2, 11, {});
  frame.interlaced = true;
  // Two pixels a row, both holding the row number. For 11 rows the passes store 0 and 8, then 4,
  // then 2, 6 and 10, then the odd rows, so after reordering row y must begin with y.
  for (const BYTE row : storedOrder) frame.indices.insert(frame.indices.end(), 2, row);
  // Sixteen entries give the highest row number, 10, a colour of its own table. The colours
  // themselves don't matter here.
  std::vector<std::uint32_t> table(16, 0x111111);
  const auto bitmap = Decode(Screen(2, 11, table) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  for (INT y = 0; y < 11; ++y) EXPECT_EQ(bitmap->Row(y)[0], y) << "row " << y;
}

// The palette must have exactly the two local colours. Entries 2 and 3 of the global table must
// not be appended to it.
TEST(GifDecodeTest, LocalTableWinsOverTheGlobalOne) {
  FrameFields frame = Whole(2, 1, {0, 1});
  frame.localTable = {0xFF0000, 0x00FF00};
  const auto bitmap = Decode(Screen(2, 1, kTable) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Palette(), (std::vector<ARGB>{0xFFFF0000, 0xFF00FF00}));
}

// A GIF sub-block holds at most 255 bytes, so the comment of 600 has to span several, and the
// decoder must follow the chain to its end to find the next block. The second comment checks that
// reading goes on in the same way after the frame.
TEST(GifDecodeTest, ExtensionsAroundTheFrameAreSkipped) {
  // Extension introducer, application label, an 11-byte identifier, then one sub-block of three
  // bytes and the zero that ends the chain.
  const Bytes application{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  const auto bitmap = Decode(Screen(2, 1, kTable) + Comment(std::string(600, 'c')) + application +
                             Frame(Whole(2, 1, {3, 1})) + Comment("after") + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 1}));
}

// Comments and application extensions are kept in file order while they
// fit in the bound for one file; one that would pass it is dropped whole.
TEST(GifDecodeTest, MetadataBeyondTheBoundIsDropped) {
  const Bytes application{0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, 'x', 'y', 0};
  const Bytes file = Screen(2, 1, kTable) + Comment(std::string(600, 'a')) + Comment(std::string(600, 'b')) +
                     application + Comment("last") + Frame(Whole(2, 1, {3, 1})) + Trailer();
  Gdiplus::EngineLimits limits;
  // The first comment uses 600 of the 1000 bytes. The second would bring the total to 1200 and is
  // dropped, but it does not close the budget: the small application extension and "last" still
  // fit in the remaining 400.
  limits.maxMetadataBytes = 1000;
  const codecs::DecodedFrames frames = DecodeFrames(file, limits);
  ASSERT_EQ(frames.size(), 1u);
  const PropertyItems& items = frames.front()->Properties();
  const auto comments = RecordOf(items, PropertyTagComments, DecodeList);
  ASSERT_TRUE(comments.has_value());
  ASSERT_EQ(comments->size(), 2u);
  EXPECT_EQ(std::string(comments->front().begin(), comments->front().end()), std::string(600, 'a'));
  EXPECT_EQ(std::string(comments->back().begin(), comments->back().end()), "last");
  EXPECT_EQ(RecordOf(items, PropertyTagGifApplicationExtensions, DecodeGifApplicationExtensions)->size(), 1u);
}

// The highest index in use is 6, so the two-colour table is filled up to seven entries with opaque
// black. The transparent index 200 matches no pixel, and it neither stretches the palette nor
// clears an alpha.
TEST(GifDecodeTest, IndicesBeyondTheTableGetOpaqueBlack) {
  FrameFields frame = Whole(2, 1, {1, 6});
  const auto bitmap = Decode(Screen(2, 1, {0x102030, 0x405060}) + Transparency(200) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Palette(),
            (std::vector<ARGB>{0xFF102030, 0xFF405060, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
}

// Only the frame's first pixel lands on the 2 x 2 screen, at (1, 1). The rest of its first row and
// its whole second row fall outside, and the other three pixels keep background index 0.
TEST(GifDecodeTest, FramePastTheScreenIsClipped) {
  const auto bitmap = Decode(Screen(2, 2, kTable) + Frame(At(1, 1, Whole(3, 2, {1, 2, 3, 3, 2, 1}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 2);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{0, 0, 0, 1}));
}

// The frame starts at column 5 of a screen two pixels wide. That is no reason to refuse the file:
// both pixels show the background index, 3.
TEST(GifDecodeTest, FrameWhollyOffTheScreenLeavesTheBackground) {
  const auto bitmap = Decode(Screen(2, 1, kTable, 3) + Frame(At(5, 0, Whole(1, 1, {1}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 3}));
}

TEST(GifDecodeTest, Gif87aIsRead) {
  EXPECT_NE(Decode(Screen(1, 1, kTable, 0, "GIF87a") + Frame(Whole(1, 1, {2})) + Trailer()), nullptr);
}

// A missing or unfit property gives an empty list, so a comparison with the expected values fails
// plainly instead of throwing.
std::vector<std::uint32_t> LongsOf(const GpBitmap& bitmap, PROPID id, std::size_t count) {
  return Gdiplus::LongsOf(bitmap.Properties(), id, count).value_or(std::vector<std::uint32_t>{});
}

std::vector<BYTE> BytesOf(const GpBitmap& bitmap, PROPID id) {
  const auto bytes = Gdiplus::BytesOf(bitmap.Properties(), id);
  return {bytes.begin(), bytes.end()};
}

// A screen of 6 x 4 with a full first frame, then a frame with a table of
// its own and transparency, and an interlaced one.
Bytes ThreeFrames() {
  FrameFields second = At(3, 1, Whole(2, 2, {0, 1, 1, 0}));
  second.localTable = {0xFF0000, 0x00FF00};
  // The frame has five rows on a screen of four, so its last row hangs over the edge. Putting the
  // stored rows in order gives 0, 1, 2, 3, 3.
  FrameFields third = At(0, 0, Whole(1, 5, {0, 3, 2, 1, 3}));  // stored rows 0, 4, 2, 1, 3
  third.interlaced = true;
  // The first frame has no control block, so its delay and disposal are expected to be 0. The
  // second has disposal 2, delay 7 and transparent index 1; the third has disposal 3, delay 150
  // and no transparent index.
  return Screen(6, 4, kTable, 2) + Looping(3) + Comment("made by hand") + Frame(Whole(6, 4, Bytes(24, 1))) +
         Control(2, 7, 1) + Frame(second) + Control(3, 150) + Frame(third) + Trailer();
}

// Unlike a still image, the frames of an animation are not painted onto the screen. The second
// stays 2 x 2 with no background around it, and the third keeps all five rows although the screen
// has four.
TEST(GifAnimationTest, EachFrameIsABitmapOfItsOwnRectangle) {
  const codecs::DecodedFrames frames = DecodeFrames(ThreeFrames());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(Indices(*frames[0]), Bytes(24, 1));
  EXPECT_EQ(frames[1]->Width(), 2);
  EXPECT_EQ(Indices(*frames[1]), (std::vector<BYTE>{0, 1, 1, 0}));
  EXPECT_EQ(frames[2]->Height(), 5);
  EXPECT_EQ(Indices(*frames[2]), (std::vector<BYTE>{0, 1, 2, 3, 3}));
  for (const auto& frame : frames) EXPECT_EQ(frame->Format(), PixelFormat8bppIndexed);
}

TEST(GifAnimationTest, EachFrameKeepsItsPlaceTimingDisposalAndPalette) {
  const codecs::DecodedFrames frames = DecodeFrames(ThreeFrames());
  ASSERT_EQ(frames.size(), 3u);
  // Each placement is the frame's left and top, followed by the width and height of the screen,
  // not those of the frame.
  const std::vector<std::vector<std::uint32_t>> placements{{0, 0, 6, 4}, {3, 1, 6, 4}, {0, 0, 6, 4}};
  const std::vector<std::uint32_t> delays{0, 7, 150};
  const std::vector<BYTE> disposals{0, 2, 3};
  const std::vector<BYTE> local{0, 1, 0};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(LongsOf(*frames[k], PropertyTagFramePlacement, 4), placements[k]) << k;
    EXPECT_EQ(LongsOf(*frames[k], PropertyTagFrameDelay, 1), std::vector<std::uint32_t>{delays[k]}) << k;
    EXPECT_EQ(BytesOf(*frames[k], PropertyTagFrameDisposal), std::vector<BYTE>{disposals[k]}) << k;
    EXPECT_EQ(BytesOf(*frames[k], PropertyTagFrameLocalPalette), std::vector<BYTE>{local[k]}) << k;
  }
  // The second frame's own table, its transparent entry without alpha.
  EXPECT_EQ(frames[1]->Palette(), (std::vector<ARGB>{0xFFFF0000, 0x0000FF00}));
  EXPECT_TRUE(frames[1]->PaletteFlags() & PaletteFlagsHasAlpha);
  // All four colours are opaque: the second frame's transparent index must not carry over to the
  // third.
  EXPECT_EQ(frames[2]->Palette(), (std::vector<ARGB>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
}

TEST(GifAnimationTest, TheFileWideItemsGoWithTheFirstFrame) {
  const codecs::DecodedFrames frames = DecodeFrames(ThreeFrames());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(ShortOf(frames[0]->Properties(), PropertyTagLoopCount), 3);
  // The global table is stored as plain red, green and blue bytes, three an entry with no alpha,
  // so four colours take twelve bytes.
  EXPECT_EQ(BytesOf(*frames[0], PropertyTagGlobalPalette),
            (std::vector<BYTE>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0}));
  EXPECT_EQ(BytesOf(*frames[0], PropertyTagIndexBackground), std::vector<BYTE>{2});
  EXPECT_FALSE(BytesOf(*frames[0], PropertyTagComments).empty());
  // The looping extension is the loop count, not an extension kept as it is.
  EXPECT_TRUE(BytesOf(*frames[0], PropertyTagGifApplicationExtensions).empty());
  for (const PROPID id : {PropertyTagLoopCount, PropertyTagGlobalPalette, PropertyTagComments}) {
    EXPECT_EQ(frames[1]->Properties().Find(id), nullptr) << id;
  }
}

// With a single frame the picture already has the screen's size, so its placement, disposal and
// global table are not kept. The looping extension is read here under its other identifier, and
// its count of 0 is expected back.
TEST(GifAnimationTest, AStillImageHasNoPlacementButKeepsItsDelay) {
  const auto bitmap = Decode(Screen(3, 2, kTable) + Looping(0, "ANIMEXTS1.0") + Control(2, 50) +
                             Frame(Whole(3, 2, {0, 1, 2, 3, 2, 1})) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  for (const PROPID id : {PropertyTagFramePlacement, PropertyTagFrameDisposal, PropertyTagGlobalPalette}) {
    EXPECT_EQ(bitmap->Properties().Find(id), nullptr) << id;
  }
  EXPECT_EQ(ShortOf(bitmap->Properties(), PropertyTagLoopCount), 0);
  // The delay a viewer waits on the picture is kept, as a still's own.
  EXPECT_EQ(LongOf(bitmap->Properties(), PropertyTagFrameDelay), 50u);
}

// One 1 x 1 frame, as short as a frame can be.
Bytes TinyFrames(std::size_t count) {
  Bytes file = Screen(1, 1, kTable);
  // Built once and appended as it is, because encoding the same frame for each of 65536 turns
  // would only slow the test.
  const Bytes frame = Frame(Whole(1, 1, {1}));
  for (std::size_t i = 0; i < count; ++i) file += frame;
  return file + Trailer();
}

// Checks both sides of the limit: 65535 frames decode, one more is refused. The frames read before
// the limit was passed must not reach the caller.
TEST(GifAnimationTest, AtMost65535Frames) {
  EXPECT_EQ(DecodeFrames(TinyFrames(65535)).size(), 65535u);
  codecs::DecodedFrames frames;
  EXPECT_EQ(codecs::DecodeGif(TinyFrames(65536), Gdiplus::EngineLimits{}, frames), codecs::Refusal::TooManyFrames);
  EXPECT_TRUE(frames.empty());
}

TEST(GifAnimationTest, AllFramesTogetherWithinTheMemoryOfTheLargestImage) {
  // With a cap of 64 pixels an image may take 256 bytes: eight 4 x 8
  // frames (a row is 4 bytes) fit, and a ninth does not, though each frame
  // and the screen fit by themselves.
  const Gdiplus::EngineLimits limits = test_support::WithMaxPixels(64);
  // Each frame takes 8 rows of 4 bytes, 32 in all. Eight make exactly 256, which is still allowed;
  // the ninth makes 288. The refusal must be the one for the frames' total, since 32 pixels are
  // well under the cap of 64.
  const auto frames = [](std::size_t count) {
    Bytes file = Screen(4, 8, kTable);
    for (std::size_t i = 0; i < count; ++i) file += Frame(Whole(4, 8, Bytes(32, 2)));
    return file + Trailer();
  };
  EXPECT_EQ(DecodeFrames(frames(8), limits).size(), 8u);
  codecs::DecodedFrames refused;
  EXPECT_EQ(codecs::DecodeGif(frames(9), limits, refused), codecs::Refusal::FramesTooLarge);
}

using codecs::Refusal;

struct RejectCase {
  std::string name;
  // A function rather than the bytes, so that a file is built only when its own test runs.
  std::function<Bytes()> file;
  Refusal refusal;
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

Bytes Valid() { return Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Trailer(); }

// Changes only the code size field, so nothing else in the file can be the cause of the refusal.
// GIF pixel data uses code sizes from 2 to 8; the cases try values on either side of that range.
FrameFields WithCodeSize(int codeSize) {
  FrameFields frame = Whole(2, 2, {0, 1, 2, 3});
  frame.codeSize = codeSize;
  return frame;
}

std::vector<RejectCase> RejectCases() {
  return {
      {"Empty", [] { return Bytes{}; }, Refusal::UnknownFormat},
      {"SignatureOnly", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a'}; }, Refusal::TruncatedData},
      {"OtherVersion",
       [] {
         Bytes file = Valid();
         // Turns the signature into "GIF88a", which is neither of the two known versions.
         file[4] = '8';
         return file;
       },
       Refusal::UnknownFormat},
      {"NoFrame", [] { return Screen(2, 1, kTable) + Comment("nothing") + Trailer(); }, Refusal::NoPixels},
      {"NoTrailer",
       [] {
         Bytes file = Valid();
         // Takes away the trailer only. The pixels are complete, but the file must still be
         // refused.
         file.pop_back();
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideThePixels",
       [] {
         Bytes file = Valid();
         file.resize(file.size() - 4);
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideTheGlobalTable",
       [] {
         Bytes file = Valid();
         // The signature and screen descriptor take 13 bytes, so 16 leaves one colour of the four.
         file.resize(16);
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideTheDescriptor",
       [] {
         Bytes file = Valid();
         // 13 bytes of header and 12 of colour table, then half of the ten-byte image descriptor.
         file.resize(13 + 12 + 5);
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideAnExtension",
       [] {
         // The sub-block announces ten bytes but the file ends after two.
         return Screen(2, 1, kTable) + Bytes{0x21, 0xFE, 10, 'a', 'b'};
       },
       Refusal::TruncatedData},
      {"UnknownBlock",
       [] {
         // 0x42 is not the start of an extension, an image or the trailer. The good frame behind
         // it must not be reached by skipping the byte.
         return Screen(2, 1, kTable) + Bytes{0x42} + Frame(Whole(2, 1, {0, 1})) + Trailer();
       },
       Refusal::CorruptData},
      {"ZeroScreenWidth",
       [] {
         return Screen(0, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Trailer();
       },
       Refusal::NoPixels},
      {"ZeroScreenHeight",
       [] {
         return Screen(2, 0, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Trailer();
       },
       Refusal::NoPixels},
      {"ZeroFrameWidth", [] { return Screen(2, 2, kTable) + Frame(Whole(0, 2, {})) + Trailer(); }, Refusal::NoPixels},
      {"ZeroFrameHeight", [] { return Screen(2, 2, kTable) + Frame(Whole(2, 0, {})) + Trailer(); }, Refusal::NoPixels},
      {"NoColourTable",
       [] {
         return Screen(2, 2, {}) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Trailer();
       },
       Refusal::NoColourTable},
      {"CodeSizeZero", [] { return Screen(2, 2, kTable) + Frame(WithCodeSize(0)) + Trailer(); }, Refusal::CorruptData},
      {"CodeSizeOne", [] { return Screen(2, 2, kTable) + Frame(WithCodeSize(1)) + Trailer(); }, Refusal::CorruptData},
      {"CodeSizeNine", [] { return Screen(2, 2, kTable) + Frame(WithCodeSize(9)) + Trailer(); }, Refusal::CorruptData},
      {"CodeSizeTwelve", [] { return Screen(2, 2, kTable) + Frame(WithCodeSize(12)) + Trailer(); },
       Refusal::CorruptData},
      {"FewerPixelsThanTheFrame",
       [] {
         return Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2})) + Trailer();
       },
       Refusal::CorruptData},
      {"FrameBeyondTheCap", [] { return Screen(1, 1, kTable) + Frame(Whole(65535, 65535, {0})) + Trailer(); },
       Refusal::TooManyPixels},
      {"LaterFrameBeyondTheCap",
       [] { return Screen(1, 1, kTable) + Frame(Whole(1, 1, {0})) + Frame(Whole(65535, 65535, {0})) + Trailer(); },
       Refusal::TooManyPixels},
      {"LaterFrameCutShort",
       [] {
         // From here on the first frame is good and the fault lies in a later one. The whole file
         // is refused, and the frame already decoded must not be handed out.
         Bytes file = Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Frame(Whole(2, 2, {3, 2, 1, 0}));
         file.resize(file.size() - 3);
         return file;
       },
       Refusal::TruncatedData},
      {"LaterFrameOfTooFewPixels",
       [] {
         return Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Frame(Whole(2, 2, {0, 1, 2})) + Trailer();
       },
       Refusal::CorruptData},
      {"EmptyLaterFrame",
       [] {
         return Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Frame(Whole(0, 2, {})) + Trailer();
       },
       Refusal::NoPixels},
      {"LaterFrameWithoutColours",
       [] {
         FrameFields first = Whole(2, 1, {0, 1});
         // The first frame brings its own table and the screen has none. The second frame must not
         // borrow the first one's colours, so it is refused.
         first.localTable = {0xFF0000, 0x00FF00};
         return Screen(2, 1, {}) + Frame(first) + Frame(Whole(2, 1, {1, 0})) + Trailer();
       },
       Refusal::NoColourTable},
      {"ScreenBeyondTheCap", [] { return Screen(65535, 65535, kTable) + Frame(Whole(1, 1, {0})) + Trailer(); },
       Refusal::TooManyPixels},
  };
}

class GifRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(GifRejectTest, IsRefusedAndLeavesTheOutputAlone) {
  codecs::DecodedFrames frames;
  // Compares the exact reason, so a file refused on other grounds fails the test too.
  EXPECT_EQ(codecs::DecodeGif(GetParam().file(), Gdiplus::EngineLimits{}, frames), GetParam().refusal);
  EXPECT_TRUE(frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, GifRejectTest, testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return info.param.name; });

// The version is part of the signature, so five bytes are too few and "GIF90a" is not accepted.
// Bytes after the sixth do not matter.
TEST(GifSignatureTest, NeedsAKnownVersion) {
  EXPECT_TRUE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '7', 'a'}));
  EXPECT_TRUE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '9', 'a', 0}));
  EXPECT_FALSE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '9'}));
  EXPECT_FALSE(codecs::IsGif(Bytes{'G', 'I', 'F', '9', '0', 'a'}));
}

}  // namespace
