// Ancillary chunks of crafted files: a profile that inflates without end, a
// damaged or repeated chunk, and chunks that no longer fit the file the
// writer makes. The reader keeps what libpng would, the writer only what
// the new file's kind allows, and pngcheck accepts every file written.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "support/SavableBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Gdiplus;
using namespace png_test;

Bytes Big32(std::uint32_t value) {
  return {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
          static_cast<BYTE>(value)};
}

Bytes Density(std::uint32_t perMetre) {
  Bytes data = Big32(perMetre);
  const Bytes y = Big32(perMetre);
  data.insert(data.end(), y.begin(), y.end());
  data.push_back(1);
  return data;
}

// An iCCP chunk whose profile inflates to bytes zeros.
Bytes InflatingProfile(std::size_t bytes) {
  const std::vector<BYTE> zeros(bytes, 0);
  const std::vector<BYTE> stream = codecs::ZlibCompress(zeros);
  Bytes data(3 + stream.size(), 0);  // the name "x", its NUL, deflate, the stream
  data[0] = 'x';
  std::copy(stream.begin(), stream.end(), data.begin() + 3);
  return data;
}

// A text chunk's body: the keyword, its NUL and the text.
Bytes Joined(const std::string& keyword, const Bytes& text) {
  Bytes data(keyword.begin(), keyword.end());
  data.push_back(0);
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

// A 4 x 2 picture: an opaque RGBA file, or a palette file of four entries.
std::vector<Chunk> Picture(bool palette, const std::vector<Chunk>& ancillary) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(
      GpBitmap::Create(Gdiplus::EngineLimits{}, 4, 2, palette ? PixelFormat8bppIndexed : PixelFormat32bppARGB, bitmap),
      Ok);
  if (palette) {
    bitmap->Palette() = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  } else {
    for (INT y = 0; y < 2; ++y) std::fill(bitmap->Row(y), bitmap->Row(y) + 16, BYTE{255});
  }
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodePng(*bitmap, file), Ok);
  std::vector<Chunk> chunks = ParseChunks(file);
  if (!palette) chunks[0].data[9] = 6;  // declared RGBA, every pixel opaque
  if (!palette) {
    // Rebuild the image data as RGBA rows: filter 0, then four samples a pixel.
    Bytes rows;
    for (int y = 0; y < 2; ++y) {
      rows.push_back(0);
      rows.insert(rows.end(), 16, 255);
    }
    const std::vector<BYTE> stream = codecs::ZlibCompress(rows);
    for (Chunk& chunk : chunks) {
      if (chunk.type == "IDAT") chunk.data.assign(stream.begin(), stream.end());
    }
  }
  const auto data = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
  chunks.insert(data, ancillary.begin(), ancillary.end());
  return chunks;
}

struct ChunkCase {
  const char* name;
  bool palette;
  std::vector<Chunk> ancillary;
  const char* damagedType;  // this chunk's CRC is spoilt, or null
  bool keepsProfile;
  std::vector<std::string> written;     // chunks the new file has
  std::vector<std::string> notWritten;  // and has not
  std::uint32_t perMetre;               // the density it has, 0 for none
};
void PrintTo(const ChunkCase& value, std::ostream* out) { *out << value.name; }

class PngMetadataTest : public testing::TestWithParam<ChunkCase> {};

TEST_P(PngMetadataTest, KeepsWhatFitsAndWritesAFilePngcheckAccepts) {
  const ChunkCase& c = GetParam();
  Bytes file = BuildPng(Picture(c.palette, c.ancillary));
  if (c.damagedType != nullptr) {
    const auto at = std::search(file.begin(), file.end(), c.damagedType, c.damagedType + 4);
    ASSERT_NE(at, file.end());
    const std::size_t length = (std::size_t{at[-4]} << 24) | (at[-3] << 16) | (at[-2] << 8) | at[-1];
    at[4 + static_cast<std::ptrdiff_t>(length)] ^= 0xFF;  // the CRC's first byte
  }

  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(file, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  EXPECT_EQ(decoded->Properties().Find(PropertyTagICCProfile) != nullptr, c.keepsProfile);

  std::vector<BYTE> written;
  ASSERT_EQ(codecs::EncodePng(*test_support::SavableBitmap(*decoded), written), Ok);
  std::string report;
  EXPECT_TRUE(PassesPngcheck(written, report)) << report;
  const std::vector<Chunk> chunks = ParseChunks(written);
  for (const std::string& type : c.written) EXPECT_TRUE(HasChunk(chunks, type)) << type;
  for (const std::string& type : c.notWritten) EXPECT_FALSE(HasChunk(chunks, type)) << type;
  const auto density = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == "pHYs"; });
  EXPECT_EQ(density == chunks.end() ? Bytes{} : density->data, c.perMetre == 0 ? Bytes{} : Density(c.perMetre));
}

// Metadata is kept in file order while it fits in the bound for one file;
// what would pass it is dropped whole, and what comes later and fits is
// kept.
TEST(PngMetadataBound, WhatNoLongerFitsIsDropped) {
  const Bytes first(600, 'a');
  const Bytes last(100, 'c');
  const Bytes file = BuildPng(Picture(false, {{"tEXt", Joined("First", first)},
                                              {"iCCP", InflatingProfile(700)},
                                              {"tEXt", Joined("Second", Bytes(600, 'b'))},
                                              {"tEXt", Joined("Last", last)}}));
  Gdiplus::EngineLimits limits;
  limits.maxMetadataBytes = 1000;
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(file, limits, decoded), codecs::Refusal::None);
  EXPECT_EQ(decoded->Properties().Find(PropertyTagICCProfile), nullptr);
  const auto kept = RecordOf(decoded->Properties(), PropertyTagPngChunks, DecodePngChunks);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ(Bytes(kept->front().data.begin(), kept->front().data.end()), Joined("First", first));
  EXPECT_EQ(Bytes(kept->back().data.begin(), kept->back().data.end()), Joined("Last", last));

  // With the default bound, all of it is kept.
  ASSERT_EQ(codecs::DecodePng(file, Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  EXPECT_NE(decoded->Properties().Find(PropertyTagICCProfile), nullptr);
  EXPECT_EQ(RecordOf(decoded->Properties(), PropertyTagPngChunks, DecodePngChunks)->size(), 3u);
}

// Compressed text is inflated to be checked, and what it inflates to
// counts against the bound: a file of many small streams that each
// inflate to megabytes costs no more work than the bound in all.
TEST(PngMetadataBound, CompressedTextCountsAtItsInflatedSize) {
  const std::vector<BYTE> text(400, 'z');
  const std::vector<BYTE> stream = codecs::ZlibCompress(text);
  Bytes body{0};  // deflate
  body.insert(body.end(), stream.begin(), stream.end());
  const Bytes file = BuildPng(Picture(
      false, {{"zTXt", Joined("First", body)}, {"zTXt", Joined("Second", body)}, {"zTXt", Joined("Third", body)}}));
  Gdiplus::EngineLimits limits;
  limits.maxMetadataBytes = 1000;
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(file, limits, decoded), codecs::Refusal::None);
  const auto kept = RecordOf(decoded->Properties(), PropertyTagPngChunks, DecodePngChunks);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Png, PngMetadataTest,
    testing::Values(
        ChunkCase{"AProfileBeyondTheLimitIsDropped",
                  false,
                  {{"iCCP", InflatingProfile(std::size_t{9} << 20)}},
                  nullptr,
                  false,
                  {},
                  {"iCCP"},
                  0},
        ChunkCase{"ADamagedChunkIsDropped",
                  false,
                  {{"tEXt", {'A', 0, 'b'}}, {"pHYs", Density(11811)}},
                  "tEXt",
                  false,
                  {"pHYs"},
                  {"tEXt"},
                  11811},
        ChunkCase{"TheFirstOfTwoDensitiesCounts",
                  false,
                  {{"pHYs", Density(11811)}, {"pHYs", Density(2835)}},
                  nullptr,
                  false,
                  {"pHYs"},
                  {},
                  11811},
        // Opaque RGBA is written as RGB: four significant-bit counts no longer fit.
        ChunkCase{
            "SignificantBitsOfAnotherKindAreDropped", false, {{"sBIT", {8, 8, 8, 8}}}, nullptr, false, {}, {"sBIT"}, 0},
        ChunkCase{"ABackgroundOutsideThePaletteIsDropped",
                  true,
                  {{"bKGD", {9}}, {"sBIT", {5, 6, 5}}},
                  nullptr,
                  false,
                  {"sBIT"},
                  {"bKGD"},
                  0},
        ChunkCase{"ABackgroundInsideThePaletteIsKept", true, {{"bKGD", {3}}}, nullptr, false, {"bKGD"}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
