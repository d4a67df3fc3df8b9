// PngSuite: every file decodes to the bitmap format its colour type and bit
// depth call for, with the pixels that Pillow decoded independently (their
// digests are committed in pngsuite-reference.txt), or is
// refused when it is one of the deliberately broken files (x*.png). Every
// file the tool can save survives our encoder and decoder unchanged.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <gtest/gtest.h>

namespace {

using namespace Gdiplus;
using namespace png_test;

// The part before the first dot names the test, since gtest takes only letters, digits and
// underscores there: "basn0g01.png" gives "basn0g01".
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  return info.param.substr(0, info.param.find('.'));
}

bool IsBroken(const std::string& name) { return name[0] == 'x'; }

PixelFormat ExpectedFormat(const Ihdr& ihdr) {
  if (ihdr.colourType == 3 || (ihdr.colourType == 0 && ihdr.depth <= 8)) return PixelFormat8bppIndexed;
  return ihdr.depth == 16 ? PixelFormat64bppARGB : PixelFormat32bppARGB;
}

class PngSuiteDecode : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteDecode, GivesItsFormatAndPixelsOrIsRefused) {
  const std::string& name = GetParam();
  const Bytes file = ReadSuiteFile(name);
  std::unique_ptr<GpBitmap> bitmap;
  const codecs::Refusal refusal = codecs::DecodePng(file, Gdiplus::EngineLimits{}, bitmap);
  if (IsBroken(name)) {
    EXPECT_NE(refusal, codecs::Refusal::None);
    EXPECT_EQ(bitmap, nullptr);
    return;
  }
  ASSERT_EQ(refusal, codecs::Refusal::None);
  ASSERT_NE(bitmap, nullptr);
  const std::vector<Chunk> chunks = ParseChunks(file);
  const Ihdr ihdr = ReadIhdr(chunks);
  EXPECT_EQ(bitmap->Format(), ExpectedFormat(ihdr))
      << std::hex << "colour type " << ihdr.colourType << " depth " << ihdr.depth;
  EXPECT_EQ(bitmap->Width(), static_cast<INT>(ihdr.width));
  EXPECT_EQ(bitmap->Height(), static_cast<INT>(ihdr.height));

  const Reference reference = ReadReference(name);
  const RgbaImage decoded = ToRgba(*bitmap);
  ASSERT_EQ(decoded.bits, reference.bits);
  ASSERT_EQ(decoded.width, reference.width);
  ASSERT_EQ(decoded.height, reference.height);
  EXPECT_EQ(DigestOf(decoded), reference.sha256)
      << "pixels differ from Pillow's; pngsuite_reference.py prints what it decodes";
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteDecode, testing::ValuesIn(SuiteFileNames()), TestName);

// The files the tool can save: everything but the broken ones.
std::vector<std::string> SavableFileNames() {
  std::vector<std::string> names;
  for (const std::string& name : SuiteFileNames()) {
    if (!IsBroken(name)) names.push_back(name);
  }
  return names;
}

bool AllOpaque(const RgbaImage& image) {
  const std::uint16_t opaque = image.bits == 16 ? 65535 : 255;
  for (std::size_t i = 3; i < image.samples.size(); i += 4) {
    if (image.samples[i] != opaque) return false;
  }
  return true;
}

class PngSuiteRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteRoundTrip, KeepsEveryPixelAndTheKind) {
  const std::string& name = GetParam();
  const Bytes original = ReadSuiteFile(name);
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(original, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  const std::unique_ptr<GpBitmap> loaded = Normalise(*decoded);

  std::vector<BYTE> written;
  ASSERT_EQ(codecs::EncodePng(*loaded, written), Ok);
  std::string report;
  EXPECT_TRUE(PassesPngcheck(written, report)) << report;

  std::unique_ptr<GpBitmap> again;
  ASSERT_EQ(codecs::DecodePng(written, Gdiplus::EngineLimits{}, again), codecs::Refusal::None);
  const std::unique_ptr<GpBitmap> reloaded = Normalise(*again);
  ASSERT_EQ(reloaded->Format(), loaded->Format());
  ASSERT_EQ(reloaded->Width(), loaded->Width());
  ASSERT_EQ(reloaded->Height(), loaded->Height());
  EXPECT_EQ(reloaded->Palette(), loaded->Palette());
  const auto rowBytes = static_cast<std::size_t>(loaded->Width()) * GetPixelFormatSize(loaded->Format()) / 8;
  for (INT y = 0; y < loaded->Height(); ++y) {
    ASSERT_TRUE(std::equal(loaded->Row(y), loaded->Row(y) + rowBytes, reloaded->Row(y))) << "row " << y;
  }

  // Indexed and gray files of up to 8 bits keep their kind at the same or
  // a smaller depth; truecolour ones keep their depth and whether they are
  // gray, their colour key, and their alpha channel unless every pixel is
  // opaque.
  const std::vector<Chunk> originalChunks = ParseChunks(original);
  const std::vector<Chunk> writtenChunks = ParseChunks(written);
  const Ihdr before = ReadIhdr(originalChunks);
  const Ihdr after = ReadIhdr(writtenChunks);
  EXPECT_EQ(after.interlace, 0);
  if (before.colourType == 3 || (before.colourType == 0 && before.depth <= 8)) {
    EXPECT_EQ(after.colourType, before.colourType);
    EXPECT_LE(after.depth, before.depth);
    return;
  }
  const bool gray = (before.colourType & 2) == 0;
  const bool keyed = HasChunk(originalChunks, "tRNS");
  const bool opaque = AllOpaque(ToRgba(*loaded));
  EXPECT_EQ(after.depth, before.depth);
  EXPECT_EQ(after.colourType, (gray ? 0 : 2) + (opaque || keyed ? 0 : 4));
  EXPECT_EQ(HasChunk(writtenChunks, "tRNS"), keyed && !opaque);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteRoundTrip, testing::ValuesIn(SavableFileNames()), TestName);

}  // namespace
