// Cross-checks with an independent codec (Pillow, run as a separate
// process): GIFs Pillow writes decode to the pixels Pillow reads from them,
// and GIFs we write read back in Pillow as the bitmap they came from.
#include "gdiplus/codecs/common/Codecs.h"
#include "support/Pillow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using namespace Gdiplus;

using test_support::HavePillow;

std::string RunPillow(const std::string& arguments) {
  return test_support::RunPillowScript("tests/codecs/gif/pillow_gif.py", arguments);
}

ARGB ColourAt(const GpBitmap& bitmap, INT x, INT y) {
  const BYTE* row = bitmap.Row(y);
  if (bitmap.Format() == PixelFormat8bppIndexed) return bitmap.Palette().at(row[x]);
  const BYTE* p = row + x * 4;
  return ARGB{p[0]} | (ARGB{p[1]} << 8) | (ARGB{p[2]} << 16) | (ARGB{p[3]} << 24);
}

// The same two lines the script prints. Pillow shows a transparent pixel as
// transparent black, so the colour of such pixels is left out on both sides.
std::string Describe(const GpBitmap& bitmap) {
  std::ostringstream text;
  text << bitmap.Width() << ' ' << bitmap.Height() << '\n';
  for (INT y = 0; y < bitmap.Height(); ++y) {
    for (INT x = 0; x < bitmap.Width(); ++x) {
      ARGB colour = ColourAt(bitmap, x, y);
      if ((colour >> 24) == 0) colour = 0;
      char word[16];
      std::snprintf(word, sizeof word, "%s%08x", (x == 0 && y == 0) ? "" : " ", colour);
      text << word;
    }
  }
  text << '\n';
  return text.str();
}

std::string PillowReads(const std::string& path) {
  std::string lines = RunPillow("read " + path);
  // Transparent pixels as transparent black, as Describe shows them.
  std::istringstream in(lines);
  std::string size;
  std::getline(in, size, '\n');
  std::string word;
  std::ostringstream out;
  out << size << '\n';
  bool first = true;
  while (in >> word) {
    out << (first ? "" : " ") << (word.rfind("00", 0) == 0 ? "00000000" : word);
    first = false;
  }
  out << '\n';
  return out.str();
}

class GifPillowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HavePillow()) GTEST_SKIP() << "Pillow is not installed";
  }
  test_support::TempDir dir_;
};

TEST_F(GifPillowTest, FilesPillowWritesDecodeToWhatPillowReads) {
  RunPillow("write " + dir_.Path().string());
  for (const char* name : {"interlaced.gif", "transparent.gif", "gray.gif"}) {
    const auto path = dir_ / name;
    codecs::DecodedFrames frames;
    ASSERT_EQ(codecs::DecodeGif(test_support::ReadFileBytes(path), Gdiplus::EngineLimits{}, frames),
              codecs::Refusal::None)
        << name;
    ASSERT_EQ(frames.size(), 1u) << name;
    EXPECT_EQ(Describe(*frames[0]), PillowReads(path.string())) << name;
  }
}

TEST_F(GifPillowTest, FilesWeWriteReadInPillowAsTheirBitmap) {
  std::unique_ptr<GpBitmap> indexed;
  ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 13, 6, PixelFormat8bppIndexed, indexed), Ok);
  for (ARGB i = 0; i < 30; ++i) indexed->Palette().push_back((i == 4 ? 0 : 0xFF000000u) | (i * 0x070B0D));
  std::unique_ptr<GpBitmap> argb;
  ASSERT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 13, 6, PixelFormat32bppARGB, argb), Ok);
  for (INT y = 0; y < 6; ++y) {
    for (INT x = 0; x < 13; ++x) {
      indexed->Row(y)[x] = static_cast<BYTE>((x * 7 + y) % 30);
      BYTE* p = argb->Row(y) + x * 4;
      p[0] = static_cast<BYTE>(x * 19);
      p[1] = static_cast<BYTE>(y * 40);
      p[2] = static_cast<BYTE>(x + y);
      p[3] = (x + y) % 5 == 0 ? 0 : 255;
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
  }
  for (const auto& [name, bitmap] : {std::pair{"indexed.gif", indexed.get()}, std::pair{"argb.gif", argb.get()}}) {
    std::vector<BYTE> bytes;
    ASSERT_EQ(codecs::EncodeGif(*bitmap, bytes), Ok);
    test_support::WriteFileBytes(dir_ / name, bytes);
    EXPECT_EQ(PillowReads((dir_ / name).string()), Describe(*bitmap)) << name;
  }
}

}  // namespace
