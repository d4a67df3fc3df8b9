// A still GIF becomes an 8-bit indexed bitmap at its screen size, its one
// frame in place; damaged, animated and crafted files are refused.
#include "GifBuilder.h"

#include "gdiplus/codecs/Codecs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Gdiplus;
using namespace gif_test;

const std::vector<std::uint32_t> kTable{0x102030, 0x405060, 0x708090, 0xA0B0C0};

std::vector<BYTE> Indices(const GpBitmap& bitmap) {
  std::vector<BYTE> all;
  for (INT y = 0; y < bitmap.Height(); ++y) all.insert(all.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width());
  return all;
}

codecs::DecodedFrames DecodeFrames(const Bytes& file) {
  codecs::DecodedFrames frames;
  EXPECT_EQ(codecs::DecodeGif(file, frames), codecs::Refusal::None);
  return frames;
}

// The one bitmap of a still image.
std::unique_ptr<GpBitmap> Decode(const Bytes& file) {
  codecs::DecodedFrames frames = DecodeFrames(file);
  EXPECT_LE(frames.size(), 1u);
  return frames.empty() ? nullptr : std::move(frames.front());
}

FrameFields Whole(unsigned width, unsigned height, Bytes indices) {
  FrameFields frame;
  frame.width = width;
  frame.height = height;
  frame.indices = std::move(indices);
  return frame;
}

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

TEST(GifDecodeTest, FrameAtItsOffsetOnTheTransparentIndex) {
  const auto bitmap =
      Decode(Screen(4, 3, kTable, 1) + Transparency(3) + Frame(At(1, 1, Whole(2, 2, {0, 1, 2, 0}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 3, 3, 3, 3, 0, 1, 3, 3, 2, 0, 3}));
  EXPECT_EQ(bitmap->Palette()[3], 0x00A0B0C0u);
  EXPECT_EQ(bitmap->Palette()[1], 0xFF405060u);
  EXPECT_TRUE(bitmap->PaletteFlags() & PaletteFlagsHasAlpha);
}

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
  for (const BYTE row : storedOrder) frame.indices.insert(frame.indices.end(), 2, row);
  std::vector<std::uint32_t> table(16, 0x111111);
  const auto bitmap = Decode(Screen(2, 11, table) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  for (INT y = 0; y < 11; ++y) EXPECT_EQ(bitmap->Row(y)[0], y) << "row " << y;
}

TEST(GifDecodeTest, LocalTableWinsOverTheGlobalOne) {
  FrameFields frame = Whole(2, 1, {0, 1});
  frame.localTable = {0xFF0000, 0x00FF00};
  const auto bitmap = Decode(Screen(2, 1, kTable) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Palette(), (std::vector<ARGB>{0xFFFF0000, 0xFF00FF00}));
}

TEST(GifDecodeTest, ExtensionsAroundTheFrameAreSkipped) {
  const Bytes application{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  const auto bitmap = Decode(Screen(2, 1, kTable) + Comment(std::string(600, 'c')) + application +
                             Frame(Whole(2, 1, {3, 1})) + Comment("after") + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 1}));
}

TEST(GifDecodeTest, IndicesBeyondTheTableGetOpaqueBlack) {
  FrameFields frame = Whole(2, 1, {1, 6});
  const auto bitmap = Decode(Screen(2, 1, {0x102030, 0x405060}) + Transparency(200) + Frame(frame) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Palette(),
            (std::vector<ARGB>{0xFF102030, 0xFF405060, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(GifDecodeTest, FramePastTheScreenIsClipped) {
  const auto bitmap = Decode(Screen(2, 2, kTable) + Frame(At(1, 1, Whole(3, 2, {1, 2, 3, 3, 2, 1}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 2);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{0, 0, 0, 1}));
}

TEST(GifDecodeTest, FrameWhollyOffTheScreenLeavesTheBackground) {
  const auto bitmap = Decode(Screen(2, 1, kTable, 3) + Frame(At(5, 0, Whole(1, 1, {1}))) + Trailer());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap), (std::vector<BYTE>{3, 3}));
}

TEST(GifDecodeTest, Gif87aIsRead) {
  EXPECT_NE(Decode(Screen(1, 1, kTable, 0, "GIF87a") + Frame(Whole(1, 1, {2})) + Trailer()), nullptr);
}

using codecs::Refusal;

struct RejectCase {
  std::string name;
  std::function<Bytes()> file;
  Refusal refusal;
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

Bytes Valid() { return Screen(2, 2, kTable) + Frame(Whole(2, 2, {0, 1, 2, 3})) + Trailer(); }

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
         file[4] = '8';
         return file;
       },
       Refusal::UnknownFormat},
      {"NoFrame", [] { return Screen(2, 1, kTable) + Comment("nothing") + Trailer(); }, Refusal::NoPixels},
      {"NoTrailer",
       [] {
         Bytes file = Valid();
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
         file.resize(16);
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideTheDescriptor",
       [] {
         Bytes file = Valid();
         file.resize(13 + 12 + 5);
         return file;
       },
       Refusal::TruncatedData},
      {"CutInsideAnExtension",
       [] {
         return Screen(2, 1, kTable) + Bytes{0x21, 0xFE, 10, 'a', 'b'};
       },
       Refusal::TruncatedData},
      {"UnknownBlock",
       [] {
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
      {"ScreenBeyondTheCap", [] { return Screen(65535, 65535, kTable) + Frame(Whole(1, 1, {0})) + Trailer(); },
       Refusal::TooManyPixels},
  };
}

class GifRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(GifRejectTest, IsRefusedAndLeavesTheOutputAlone) {
  codecs::DecodedFrames frames;
  EXPECT_EQ(codecs::DecodeGif(GetParam().file(), frames), GetParam().refusal);
  EXPECT_TRUE(frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, GifRejectTest, testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return info.param.name; });

TEST(GifSignatureTest, NeedsAKnownVersion) {
  EXPECT_TRUE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '7', 'a'}));
  EXPECT_TRUE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '9', 'a', 0}));
  EXPECT_FALSE(codecs::IsGif(Bytes{'G', 'I', 'F', '8', '9'}));
  EXPECT_FALSE(codecs::IsGif(Bytes{'G', 'I', 'F', '9', '0', 'a'}));
}

}  // namespace
