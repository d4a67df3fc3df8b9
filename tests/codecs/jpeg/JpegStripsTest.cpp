// Large images are written in strips on several threads and joined with
// restart markers: the file must be the same for any number of threads,
// must decode to exactly the pixels of a one-piece encoding with the same
// quantisation and sampling, and must be about as small as libjpeg's own
// optimised encoding. The optimal tables must hold to the format's limits
// for any counts.
#include "codecs/jpeg/JpegTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/jpeg/JpegHuffman.h"
#include "support/ScopedCodecThreads.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Gdiplus;
using namespace jpeg_test;

// Colours that change smoothly with some grain, as in a photo.
std::unique_ptr<GpBitmap> Photo(INT width, INT height, PixelFormat format) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, width, height, format, bitmap), Ok);
  unsigned grain = 12345;
  for (INT y = 0; y < height; ++y) {
    BYTE* row = bitmap->Row(y);
    for (INT x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int noise = static_cast<int>((grain >> 16) % 24);
      if (format == PixelFormat8bppIndexed) {
        row[x] = static_cast<BYTE>((x * 200 / width + y * 40 / height + noise) % 256);
        continue;
      }
      row[4 * x] = static_cast<BYTE>(30 + x * 180 / width + noise);
      row[4 * x + 1] = static_cast<BYTE>(220 - y * 150 / height + noise / 2);
      row[4 * x + 2] = static_cast<BYTE>(60 + (x + 2 * y) % 97 + noise);
      row[4 * x + 3] = 255;
    }
  }
  if (format == PixelFormat8bppIndexed) {
    for (ARGB level = 0; level < 256; ++level) bitmap->Palette().push_back(0xFF000000u | level * 0x010101u);
  }
  return bitmap;
}

// A quiet libjpeg error manager for the reference coder: errors end the test.
[[noreturn]] void Fail(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "libjpeg: %s\n", text);
  std::abort();
}

// The bitmap coded in one piece by libjpeg with its own optimised tables,
// with the quantisation tables and sampling of like.
Bytes OnePiece(const GpBitmap& bitmap, const Bytes& like) {
  jpeg_error_mgr errors;
  jpeg_decompress_struct reader{};
  reader.err = jpeg_std_error(&errors);
  errors.error_exit = Fail;
  jpeg_create_decompress(&reader);
  jpeg_mem_src(&reader, like.data(), static_cast<unsigned long>(like.size()));
  jpeg_read_header(&reader, TRUE);

  jpeg_compress_struct writer{};
  writer.err = &errors;
  jpeg_create_compress(&writer);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&writer, &out, &size);
  jpeg_copy_critical_parameters(&reader, &writer);
  const bool gray = reader.num_components == 1;
  writer.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  writer.input_components = gray ? 1 : 4;
  writer.optimize_coding = TRUE;
  jpeg_start_compress(&writer, TRUE);
  for (INT y = 0; y < bitmap.Height(); ++y) {
    JSAMPROW row = const_cast<BYTE*>(bitmap.Row(y));
    jpeg_write_scanlines(&writer, &row, 1);
  }
  jpeg_finish_compress(&writer);
  Bytes file(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&writer);
  jpeg_destroy_decompress(&reader);
  return file;
}

Bytes Encode(const GpBitmap& bitmap, unsigned threads) {
  const test_support::ScopedCodecThreads fixed(threads);
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodeJpeg(bitmap, file), Ok);
  return file;
}

std::unique_ptr<GpBitmap> Decode(const Bytes& file) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(codecs::DecodeJpeg(file, Gdiplus::EngineLimits{}, bitmap), codecs::Refusal::None);
  return bitmap;
}

bool SamePixels(const GpBitmap& a, const GpBitmap& b) {
  if (a.Format() != b.Format() || a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const auto bytes = static_cast<std::size_t>(a.Width()) * (a.Format() == PixelFormat8bppIndexed ? 1 : 4);
  for (INT y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) return false;
  }
  return true;
}

struct StripCase {
  const char* name;
  INT width;
  INT height;
  PixelFormat format;
  const char* samplingOf;  // a fixture whose quantisation and sampling the bitmap carries, or null
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

class JpegStrips : public testing::TestWithParam<StripCase> {};

TEST_P(JpegStrips, AreTheSameForAnyThreadsAndDecodeAsOnePiece) {
  const StripCase& c = GetParam();
  const auto bitmap = Photo(c.width, c.height, c.format);
  if (c.samplingOf != nullptr) bitmap->Properties() = Decode(ReadFixture(c.samplingOf))->Properties();

  const Bytes file = Encode(*bitmap, 1);
  EXPECT_NE(FindMarker(file, 0xDD), std::string::npos) << "not written in strips";
  EXPECT_EQ(Encode(*bitmap, 7), file);
  EXPECT_EQ(Encode(*bitmap, 32), file);

  const Bytes reference = OnePiece(*bitmap, file);
  const auto decoded = Decode(file);
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(SamePixels(*decoded, *Decode(reference)));
  // The tables made from the strips' counts code as well as libjpeg's own;
  // the restart markers cost a few bytes a strip.
  EXPECT_LE(file.size(), reference.size() + reference.size() / 200 + 64);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegStrips,
                         testing::Values(StripCase{"Colour420TwoStrips", 700, 500, PixelFormat32bppARGB, nullptr},
                                         StripCase{"TenStripsOddSizeShortLastStrip", 1021, 2500, PixelFormat32bppARGB,
                                                   nullptr},
                                         StripCase{"Colour422", 900, 700, PixelFormat32bppARGB, "baseline-422.jpg"},
                                         StripCase{"Colour444", 800, 600, PixelFormat32bppARGB, "baseline-444.jpg"},
                                         StripCase{"Gray", 1500, 400, PixelFormat8bppIndexed, nullptr},
                                         // As wide as libjpeg writes: a strip is one row of coding
                                         // units, close to the most a restart interval counts.
                                         StripCase{"WidestImage", 65500, 40, PixelFormat32bppARGB, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts that a plain Huffman code would give codes of up to 29 bits (a
// Fibonacci series) must still come out at 16 bits at most, with every
// symbol coded and the code not full (no code of all ones).
TEST(JpegHuffman, TablesStayWithinSixteenBitsAndLeaveTheLastCodeFree) {
  codecs::HuffmanCounts counts;
  std::uint64_t a = 1;
  std::uint64_t b = 1;
  for (std::size_t symbol = 0; symbol < 30; ++symbol) {
    counts.ac[0][symbol] = a;
    counts.dc[1][symbol % 12] += a;
    const std::uint64_t next = a + b;
    a = b;
    b = next;
  }
  counts.ac[0][200] = 1;
  const codecs::HuffmanTables tables = codecs::OptimalTables(counts);
  ASSERT_TRUE(tables.ac[0] && tables.dc[1]);
  EXPECT_FALSE(tables.dc[0] || tables.ac[1]) << "a slot without symbols got a table";
  for (const auto& [table, symbols] : {std::pair{*tables.ac[0], 31u}, std::pair{*tables.dc[1], 12u}}) {
    unsigned coded = 0;
    double kraft = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
      coded += table.bits[length];
      kraft += table.bits[length] / static_cast<double>(1u << length);
    }
    EXPECT_EQ(coded, symbols);
    EXPECT_LT(kraft, 1.0);
  }
}

}  // namespace
