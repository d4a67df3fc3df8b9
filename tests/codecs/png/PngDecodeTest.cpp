// Decoding damaged and crafted PNG files: whatever is truncated, fails a
// checksum in a critical chunk or asks for too much memory is refused with
// its reason and leaves the caller's bitmap alone; animations are refused;
// damage confined to an ancillary chunk drops that chunk; faults in the
// image data are judged alike by both readers of it; what decodes is
// consistent.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "gdiplus/codecs/png/PngUnfilter.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

using namespace Gdiplus;
using namespace png_test;
using codecs::Refusal;

// A bitmap that a failed decode must leave in place.
std::unique_ptr<GpBitmap> Sentinel() {
  std::unique_ptr<GpBitmap> bitmap;
  GpBitmap::Create(Gdiplus::EngineLimits{}, 1, 1, PixelFormat32bppARGB, bitmap);
  return bitmap;
}

// Decodes and checks that a refusal left out as it was.
Refusal Decode(const Bytes& file, std::unique_ptr<GpBitmap>& out, const Gdiplus::EngineLimits& limits = {}) {
  std::unique_ptr<GpBitmap> sentinel = Sentinel();
  const GpBitmap* before = sentinel.get();
  const Refusal refusal = codecs::DecodePng(file, limits, sentinel);
  if (refusal != Refusal::None) {
    EXPECT_EQ(sentinel.get(), before) << "a refused decode replaced the bitmap";
  }
  out = std::move(sentinel);
  return refusal;
}

Refusal Decode(const Bytes& file, const Gdiplus::EngineLimits& limits = {}) {
  std::unique_ptr<GpBitmap> bitmap;
  return Decode(file, bitmap, limits);
}

std::size_t IndexOf(const std::vector<Chunk>& chunks, const std::string& type) {
  const auto found = std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == type; });
  return static_cast<std::size_t>(found - chunks.begin());
}

void Put32(Bytes& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    data[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

TEST(PngSignature, IsRecognisedByContentOnly) {
  const Bytes png = ReadSuiteFile("basn0g08.png");
  EXPECT_TRUE(codecs::IsPng(png));
  EXPECT_TRUE(codecs::IsPng(Bytes(png.begin(), png.begin() + 8)));
  EXPECT_FALSE(codecs::IsPng(Bytes(png.begin(), png.begin() + 7)));
  EXPECT_FALSE(codecs::IsPng(Bytes{}));
  EXPECT_FALSE(codecs::IsPng(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}));
  EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}), Refusal::UnknownFormat);
}

// Every prefix of a file, plain and interlaced, is refused.
class PngTruncation : public testing::TestWithParam<std::string> {};

TEST_P(PngTruncation, EveryPrefixIsRefused) {
  const Bytes file = ReadSuiteFile(GetParam());
  ASSERT_EQ(Decode(file), Refusal::None);
  for (std::size_t length = 0; length < file.size(); ++length) {
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length))),
              length < 8 ? Refusal::UnknownFormat : Refusal::TruncatedData)
        << "prefix of " << length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngTruncation, testing::Values("basn6a08.png", "basi3p02.png", "basn0g01.png"),
                         [](const auto& info) { return info.param.substr(0, 8); });

// A CRC error in a critical chunk or in tRNS refuses the file; one in an
// ancillary chunk that the pixels do not depend on drops that chunk.
struct CrcCase {
  const char* chunk;
  Refusal refusal;
};

class PngCrcError : public testing::TestWithParam<CrcCase> {};

TEST_P(PngCrcError, RefusesOrDropsTheChunk) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("tbrn2c08.png"));
  chunks.insert(chunks.begin() + 1, Chunk{"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}});
  Bytes file = BuildPng(chunks);
  std::unique_ptr<GpBitmap> whole;
  ASSERT_EQ(Decode(file, whole), Refusal::None);
  const std::string type = GetParam().chunk;

  std::size_t at = 8;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == type) break;
    at += 12 + chunk.data.size();
  }
  ASSERT_LT(at, file.size());
  const std::size_t crcAt = at + 8 + chunks[IndexOf(chunks, type)].data.size();
  file[crcAt] ^= 0x01;
  std::unique_ptr<GpBitmap> damaged;
  ASSERT_EQ(Decode(file, damaged), GetParam().refusal);
  if (GetParam().refusal == Refusal::None) {
    EXPECT_EQ(ToRgba(*damaged).samples, ToRgba(*whole).samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngCrcError,
                         testing::Values(CrcCase{"IHDR", Refusal::CorruptData}, CrcCase{"tRNS", Refusal::CorruptData},
                                         CrcCase{"IDAT", Refusal::CorruptData}, CrcCase{"IEND", Refusal::CorruptData},
                                         CrcCase{"tEXt", Refusal::None}),
                         [](const auto& info) { return std::string(info.param.chunk); });

TEST(PngDamage, AnAdlerChecksumErrorIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Chunk& data = chunks[IndexOf(chunks, "IDAT")];
  data.data.back() ^= 0x01;  // the last byte of the zlib stream's Adler-32
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::CorruptData);
}

TEST(PngDamage, TooFewRowsAreRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 4, 64);  // the data holds 32 rows
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::CorruptData);
}

TEST(PngDamage, DataAfterTheLastRowIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 4, 16);  // the data holds 32 rows
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::CorruptData);
}

TEST(PngDamage, AMissingEndChunkIsRefused) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  chunks.pop_back();
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::TruncatedData);
}

TEST(PngChunks, AnUnknownCriticalChunkIsRefusedAnUnknownAncillaryOneIgnored) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  std::vector<Chunk> ancillary = chunks;
  ancillary.insert(ancillary.begin() + 1, Chunk{"vpAg", {1, 2, 3}});
  EXPECT_EQ(Decode(BuildPng(ancillary)), Refusal::None);
  chunks.insert(chunks.begin() + 1, Chunk{"CRIT", {1, 2, 3}});
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::CorruptData);
}

TEST(PngChunks, AnAnimatedFileIsRefused) {
  // Writing back the default image alone would lose the animation.
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn6a08.png"));
  chunks.insert(chunks.begin() + 1, Chunk{"acTL", {0, 0, 0, 1, 0, 0, 0, 0}});
  EXPECT_EQ(Decode(BuildPng(chunks)), Refusal::Animated);
}

// Faults confined to an ancillary chunk: the chunk is dropped and the image
// decodes to the same pixels as without the fault. A fault in tRNS, whose
// alpha the pixels carry, refuses the file; a second tRNS is dropped.
struct AncillaryCase {
  const char* name;
  std::function<void(std::vector<Chunk>&)> damage;
  Refusal refusal;
};
void PrintTo(const AncillaryCase& c, std::ostream* out) { *out << c.name; }

class PngAncillaryFault : public testing::TestWithParam<AncillaryCase> {};

TEST_P(PngAncillaryFault, DropsTheChunkOrRefusesTheFile) {
  const std::vector<Chunk> clean = ParseChunks(ReadSuiteFile("tbrn2c08.png"));
  std::unique_ptr<GpBitmap> expected;
  ASSERT_EQ(Decode(BuildPng(clean), expected), Refusal::None);
  std::vector<Chunk> chunks = clean;
  GetParam().damage(chunks);
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(Decode(BuildPng(chunks), decoded), GetParam().refusal);
  if (GetParam().refusal == Refusal::None) {
    EXPECT_EQ(ToRgba(*decoded).samples, ToRgba(*expected).samples);
  }
}

Chunk TextChunk(std::size_t keywordLength) {
  Chunk text{"tEXt", Bytes(keywordLength, 'k')};
  text.data.push_back(0);
  text.data.push_back('v');
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, PngAncillaryFault,
    testing::Values(AncillaryCase{"TextKeywordOf80Characters",
                                  [](std::vector<Chunk>& c) { c.insert(c.begin() + 1, TextChunk(80)); }, Refusal::None},
                    AncillaryCase{"SuggestedPaletteAfterTheImageData",
                                  [](std::vector<Chunk>& c) {
                                    c.insert(c.end() - 1, Chunk{"sPLT", {'p', 0, 8, 1, 2, 3, 4, 0, 5}});
                                  },
                                  Refusal::None},
                    AncillaryCase{"RepeatedTransparency",
                                  [](std::vector<Chunk>& c) {
                                    const Chunk transparency = c[IndexOf(c, "tRNS")];
                                    c.insert(c.begin() + static_cast<std::ptrdiff_t>(IndexOf(c, "IDAT")), transparency);
                                  },
                                  Refusal::None},
                    AncillaryCase{"TransparencyOfTheWrongLength",
                                  [](std::vector<Chunk>& c) { c[IndexOf(c, "tRNS")].data.push_back(0); },
                                  Refusal::CorruptData}),
    [](const auto& info) { return std::string(info.param.name); });

// The image data of files that are not interlaced is read by our own
// reader, that of interlaced files by libpng: a fault in the image data or
// in the chunks after it must be judged alike by both.
struct ImageDataCase {
  const char* name;
  std::function<void(std::vector<Chunk>&)> damage;
  Refusal refusal;
};
void PrintTo(const ImageDataCase& c, std::ostream* out) { *out << c.name; }

class PngImageDataFault : public testing::TestWithParam<ImageDataCase> {};

TEST_P(PngImageDataFault, IsJudgedAlikeByBothReaders) {
  for (const char* file : {"basn2c08.png", "basi2c08.png"}) {
    std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile(file));
    GetParam().damage(chunks);
    EXPECT_EQ(Decode(BuildPng(chunks)), GetParam().refusal) << file;
  }
}

void InsertBeforeEnd(std::vector<Chunk>& chunks, Chunk chunk) { chunks.insert(chunks.end() - 1, std::move(chunk)); }

// The image data with the first row's filter type set to type.
void SetFirstFilterType(std::vector<Chunk>& chunks, BYTE type) {
  Chunk& data = chunks[IndexOf(chunks, "IDAT")];
  Bytes rows(1 << 16);
  std::size_t size = 0;
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  ASSERT_EQ(
      libdeflate_zlib_decompress(decompressor, data.data.data(), data.data.size(), rows.data(), rows.size(), &size),
      LIBDEFLATE_SUCCESS);
  libdeflate_free_decompressor(decompressor);
  rows.resize(size);
  rows[0] = type;
  data.data = codecs::ZlibCompress(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PngImageDataFault,
    testing::Values(ImageDataCase{"TextAfterTheImageData",
                                  [](std::vector<Chunk>& c) { InsertBeforeEnd(c, TextChunk(5)); }, Refusal::None},
                    // libpng skips what follows the image data, whole critical chunks
                    // too, but for a second header and a nonempty end chunk.
                    ImageDataCase{"ImageDataAfterAnotherChunk",
                                  [](std::vector<Chunk>& c) {
                                    InsertBeforeEnd(c, TextChunk(5));
                                    InsertBeforeEnd(c, Chunk{"IDAT", {1, 2, 3}});
                                  },
                                  Refusal::None},
                    ImageDataCase{"PaletteTransparencyAndAnUnknownCriticalChunkAfterTheImageData",
                                  [](std::vector<Chunk>& c) {
                                    InsertBeforeEnd(c, Chunk{"PLTE", {1, 2, 3}});
                                    InsertBeforeEnd(c, Chunk{"tRNS", {0, 1, 0, 2, 0, 3}});
                                    InsertBeforeEnd(c, Chunk{"CRIT", {}});
                                  },
                                  Refusal::None},
                    ImageDataCase{"HeaderAfterTheImageData",
                                  [](std::vector<Chunk>& c) { InsertBeforeEnd(c, c.front()); }, Refusal::CorruptData},
                    ImageDataCase{"EndChunkWithData", [](std::vector<Chunk>& c) { c.back().data = {0}; },
                                  Refusal::CorruptData},
                    ImageDataCase{"ImageDataSplitIntoManyChunksAndAnEmptyOne",
                                  [](std::vector<Chunk>& c) {
                                    const std::size_t at = IndexOf(c, "IDAT");
                                    const Bytes data = c[at].data;
                                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(at));
                                    std::vector<Chunk> pieces{Chunk{"IDAT", {}}};
                                    for (std::size_t i = 0; i < data.size(); i += 100) {
                                      pieces.push_back(
                                          Chunk{"IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(i),
                                                              data.begin() + static_cast<std::ptrdiff_t>(
                                                                                 std::min(i + 100, data.size())))});
                                    }
                                    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
                                  },
                                  Refusal::None},
                    ImageDataCase{"UnknownFilterType", [](std::vector<Chunk>& c) { SetFirstFilterType(c, 5); },
                                  Refusal::CorruptData},
                    // Once the stream has ended, later image data chunks are passed over;
                    // bytes after its end in its own chunk are not.
                    ImageDataCase{"ImageDataChunkAfterTheStreamEnded",
                                  [](std::vector<Chunk>& c) {
                                    c.insert(c.begin() + static_cast<std::ptrdiff_t>(IndexOf(c, "IDAT")) + 1,
                                             Chunk{"IDAT", {'j', 'u', 'n', 'k'}});
                                  },
                                  Refusal::None},
                    ImageDataCase{"BytesAfterTheStreamInItsChunk",
                                  [](std::vector<Chunk>& c) {
                                    Bytes& data = c[IndexOf(c, "IDAT")].data;
                                    data.insert(data.end(), {'j', 'u', 'n', 'k'});
                                  },
                                  Refusal::CorruptData}),
    [](const auto& info) { return std::string(info.param.name); });

// The image data in chunks of one byte each, every one followed by an
// empty chunk, and a thousand empty chunks after them: the same pixels as
// from one chunk, by both readers.
TEST(PngImageData, OneByteChunksAmongEmptyOnesGiveTheSamePixels) {
  for (const char* name : {"basn2c08.png", "basi2c08.png"}) {
    const Bytes file = ReadSuiteFile(name);
    std::vector<Chunk> chunks = ParseChunks(file);
    const std::size_t at = IndexOf(chunks, "IDAT");
    const Bytes data = chunks[at].data;
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(at));
    std::vector<Chunk> pieces;
    for (const BYTE byte : data) {
      pieces.push_back(Chunk{"IDAT", {byte}});
      pieces.push_back(Chunk{"IDAT", {}});
    }
    pieces.insert(pieces.end(), 1000, Chunk{"IDAT", {}});
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());

    std::unique_ptr<GpBitmap> whole;
    std::unique_ptr<GpBitmap> split;
    ASSERT_EQ(Decode(file, whole), Refusal::None) << name;
    ASSERT_EQ(Decode(BuildPng(chunks), split), Refusal::None) << name;
    EXPECT_EQ(ToRgba(*split).samples, ToRgba(*whole).samples) << name;
  }
}

// A chunk after the image data whose CRC is wrong: libpng reads tRNS and
// acTL even there and refuses them damaged, and passes over any other.
TEST(PngDamage, AChunkAfterTheImageDataWithAWrongCrcIsJudgedAlikeByBothReaders) {
  const struct {
    Chunk chunk;
    Refusal refusal;
  } cases[] = {{Chunk{"tRNS", {0, 1}}, Refusal::CorruptData},
               {Chunk{"acTL", {0, 0, 0, 1, 0, 0, 0, 0}}, Refusal::CorruptData},
               {TextChunk(5), Refusal::None}};
  for (const auto& c : cases) {
    for (const char* name : {"basn2c08.png", "basi2c08.png"}) {
      std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile(name));
      InsertBeforeEnd(chunks, c.chunk);
      Bytes file = BuildPng(chunks);
      file[file.size() - 13] ^= 0x01;  // the last byte of its CRC, just before IEND's 12 bytes
      EXPECT_EQ(Decode(file), c.refusal) << c.chunk.type << " in " << name;
    }
  }
}

// Every filter type at every pixel size, rows of random bytes of many
// lengths (pixels of two or more bytes take the vector path, whose last
// pixel of a row is read apart): unfiltering gives back the row a plain
// reading of the PNG filters gives.
TEST(PngUnfilter, ReversesEachFilterAsThePngRulesSay) {
  std::mt19937 random(3);
  for (const std::size_t bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (std::size_t pixels = 1; pixels <= 9; ++pixels) {
      const std::size_t bytes = bpp * pixels;
      Bytes filtered(bytes);
      Bytes prior(bytes);
      for (std::size_t i = 0; i < bytes; ++i) {
        filtered[i] = static_cast<BYTE>(random());
        prior[i] = static_cast<BYTE>(random());
      }
      for (BYTE type = 0; type <= 4; ++type) {
        Bytes expected(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
          const int a = i >= bpp ? expected[i - bpp] : 0;
          const int b = prior[i];
          const int c = i >= bpp ? prior[i - bpp] : 0;
          const int p = a + b - c;
          const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                            : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                                     : c;
          const int predicted[] = {0, a, b, (a + b) / 2, paeth};
          expected[i] = static_cast<BYTE>(filtered[i] + predicted[type]);
        }
        Bytes out(bytes + 1, 0xEE);  // a guard byte after the row
        ASSERT_TRUE(codecs::UnfilterRow(type, filtered.data(), prior.data(), out.data(), bytes, bpp));
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the row";
        out.pop_back();
        ASSERT_EQ(out, expected) << "filter " << int{type} << ", " << bpp << "-byte pixels, " << pixels;
      }
    }
  }
  Bytes out(3);
  EXPECT_FALSE(codecs::UnfilterRow(5, out.data(), out.data(), out.data(), 3, 3));
}

struct SizeCase {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  Refusal expected;
};

class PngImageSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PngImageSize, IsCheckedBeforeAnyPixelMemory) {
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn2c08.png"));
  Put32(chunks[0].data, 0, GetParam().width);
  Put32(chunks[0].data, 4, GetParam().height);
  EXPECT_EQ(Decode(BuildPng(chunks)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, PngImageSize,
                         testing::Values(SizeCase{"WiderThanAnySide", 65536, 1, Refusal::SideTooLong},
                                         SizeCase{"WiderThanPngAllows", 0x80000000u, 1, Refusal::CorruptData},
                                         SizeCase{"ZeroWidth", 0, 32, Refusal::CorruptData},
                                         SizeCase{"BeyondThePixelCap", 65535, 65535, Refusal::TooManyPixels},
                                         SizeCase{"JustBeyondThePixelCap", 16384, 16385, Refusal::TooManyPixels}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngImageSize, FollowsTheEngineCap) {
  EXPECT_EQ(Decode(ReadSuiteFile("basn2c08.png"), test_support::WithMaxPixels(32 * 31)), Refusal::TooManyPixels);
  EXPECT_EQ(Decode(ReadSuiteFile("basn2c08.png"), test_support::WithMaxPixels(32 * 32)), Refusal::None);
}

TEST(PngPalette, IndicesBeyondThePaletteGetOpaqueBlack) {
  // basn3p04 uses 15 of its colours; cut the palette to 8 entries.
  std::vector<Chunk> chunks = ParseChunks(ReadSuiteFile("basn3p04.png"));
  std::unique_ptr<GpBitmap> whole;
  ASSERT_EQ(Decode(BuildPng(chunks), whole), Refusal::None);
  Chunk& palette = chunks[IndexOf(chunks, "PLTE")];
  palette.data.resize(8 * 3);

  std::unique_ptr<GpBitmap> cut;
  ASSERT_EQ(Decode(BuildPng(chunks), cut), Refusal::None);
  ASSERT_EQ(cut->Format(), PixelFormat8bppIndexed);
  ASSERT_EQ(cut->Palette().size(), whole->Palette().size());
  for (std::size_t i = 0; i < cut->Palette().size(); ++i) {
    EXPECT_EQ(cut->Palette()[i], i < 8 ? whole->Palette()[i] : 0xFF000000u) << "entry " << i;
  }
  for (INT y = 0; y < cut->Height(); ++y) {
    EXPECT_TRUE(std::equal(cut->Row(y), cut->Row(y) + cut->Width(), whole->Row(y))) << "row " << y;
  }
}

struct FlagsCase {
  const char* file;
  UINT flags;
};

class PngPaletteFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(PngPaletteFlags, TellGrayAndAlpha) {
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(Decode(ReadSuiteFile(GetParam().file), bitmap), Refusal::None);
  EXPECT_EQ(bitmap->PaletteFlags(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Files, PngPaletteFlags,
                         testing::Values(FlagsCase{"basn3p08.png", 0}, FlagsCase{"tbbn3p08.png", PaletteFlagsHasAlpha},
                                         FlagsCase{"basn0g04.png", PaletteFlagsGrayScale},
                                         FlagsCase{"tbbn0g04.png", PaletteFlagsGrayScale | PaletteFlagsHasAlpha}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

}  // namespace
