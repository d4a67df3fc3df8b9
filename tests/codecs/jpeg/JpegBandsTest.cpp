// Files with restart markers decode in bands on several threads: the
// pixels must be libjpeg's own one-piece decode, byte for byte, for every
// sampling, odd sizes and every kind of restart interval, and a damaged
// file must get the refusal of the one-thread decode. The files are coded
// here with libjpeg.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/jpeg/JpegBands.h"
#include "support/ScopedCodecThreads.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Gdiplus;
using Bytes = std::vector<unsigned char>;

[[noreturn]] void Fail(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "libjpeg: %s\n", text);
  std::abort();
}

enum class Space { Colour, Gray, Cmyk };

struct BandCase {
  const char* name;
  Space space;
  int h;  // the luminance's sampling; the other components have 1 x 1
  int v;
  JDIMENSION width;
  JDIMENSION height;
  int interval;  // coding units per restart interval; 0: one row of them; -1: no restart markers
};

void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

// Colours that change smoothly with some grain, as in a photo.
Bytes Samples(JDIMENSION width, JDIMENSION height, int components) {
  Bytes samples(std::size_t{width} * height * static_cast<std::size_t>(components));
  unsigned grain = 12345;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    grain = grain * 1103515245u + 12345u;
    const std::size_t pixel = i / static_cast<std::size_t>(components);
    const std::size_t x = pixel % width;
    const std::size_t y = pixel / width;
    const std::size_t c = i % static_cast<std::size_t>(components);
    samples[i] = static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + (grain >> 16) % 40) % 256);
  }
  return samples;
}

Bytes Code(const BandCase& c) {
  jpeg_error_mgr errors;
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = Fail;
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = c.width;
  cinfo.image_height = c.height;
  const int components = c.space == Space::Gray ? 1 : c.space == Space::Cmyk ? 4 : 3;
  cinfo.input_components = components;
  cinfo.in_color_space = c.space == Space::Gray ? JCS_GRAYSCALE : c.space == Space::Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (c.space != Space::Gray) {
    cinfo.comp_info[0].h_samp_factor = c.h;
    cinfo.comp_info[0].v_samp_factor = c.v;
    for (int i = 1; i < components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  }
  if (c.interval == 0) {
    cinfo.restart_in_rows = 1;
  } else if (c.interval > 0) {
    cinfo.restart_interval = static_cast<unsigned>(c.interval);
  }
  jpeg_start_compress(&cinfo, TRUE);
  const Bytes samples = Samples(c.width, c.height, components);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto row = const_cast<JSAMPROW>(
        &samples[std::size_t{cinfo.next_scanline} * c.width * static_cast<std::size_t>(components)]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes file(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&cinfo);
  return file;
}

// libjpeg's one-piece decode as the codec asks for it: blue, green, red
// and 255 for colour, gray levels for gray.
Bytes LibjpegPixels(const Bytes& file) {
  jpeg_error_mgr errors;
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = Fail;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{cinfo.output_width} * static_cast<std::size_t>(cinfo.output_components);
  Bytes pixels(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pixels[stride * cinfo.output_scanline];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

std::unique_ptr<GpBitmap> Decode(const Bytes& file, unsigned threads,
                                 codecs::Refusal expected = codecs::Refusal::None) {
  const test_support::ScopedCodecThreads fixed(threads);
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(codecs::DecodeJpeg(file, EngineLimits{}, bitmap), expected);
  return bitmap;
}

Bytes PixelsOf(const GpBitmap& bitmap) {
  const std::size_t stride =
      static_cast<std::size_t>(bitmap.Width()) * (bitmap.Format() == PixelFormat8bppIndexed ? 1 : 4);
  Bytes pixels;
  for (INT y = 0; y < bitmap.Height(); ++y) pixels.insert(pixels.end(), bitmap.Row(y), bitmap.Row(y) + stride);
  return pixels;
}

// Whether the file decodes in bands at all (else the test would only see
// the one-thread decode); the bitmap is thrown away.
bool DecodesInBands(const Bytes& file, unsigned threads) {
  const test_support::ScopedCodecThreads fixed(threads);
  jpeg_error_mgr errors;
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = Fail;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK;
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  const codecs::JpegRowConversion keepInks = [](const JSAMPLE* inks, JDIMENSION width, bool, BYTE* row) {
    std::memcpy(row, inks, std::size_t{width} * 4);
  };
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(
      GpBitmap::Create(EngineLimits{}, static_cast<INT>(cinfo.output_width), static_cast<INT>(cinfo.output_height),
                       gray ? PixelFormat8bppIndexed : PixelFormat32bppARGB, bitmap),
      Ok);
  const codecs::FileBytes bytes(file.data(), file.size());
  const bool banded = codecs::DecodeJpegInBands(bytes, cinfo, EngineLimits{}, cmyk ? keepInks : nullptr, *bitmap);
  jpeg_destroy_decompress(&cinfo);
  return banded;
}

class JpegBands : public testing::TestWithParam<BandCase> {};

TEST_P(JpegBands, GiveLibjpegsPixelsForAnyThreads) {
  const BandCase& c = GetParam();
  const Bytes file = Code(c);
  const unsigned allCores = codecs::CodecThreads();
  ASSERT_TRUE(DecodesInBands(file, 4));
  if (c.space == Space::Cmyk) {
    // CMYK is converted by the codec: the one-thread decode is the reference.
    const Bytes reference = PixelsOf(*Decode(file, 1));
    for (const unsigned threads : {2u, 3u, 4u, 16u}) EXPECT_EQ(PixelsOf(*Decode(file, threads)), reference) << threads;
    return;
  }
  const Bytes reference = LibjpegPixels(file);
  for (const unsigned threads : {1u, 2u, 3u, 4u, allCores, 16u}) {
    const auto bitmap = Decode(file, threads);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelsOf(*bitmap), reference) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Samplings, JpegBands,
                         testing::Values(BandCase{"s444_interval1", Space::Colour, 1, 1, 333, 251, 1},
                                         BandCase{"s422_rows", Space::Colour, 2, 1, 333, 251, 0},
                                         BandCase{"s420_rows", Space::Colour, 2, 2, 333, 251, 0},
                                         BandCase{"s420_interval1", Space::Colour, 2, 2, 301, 267, 1},
                                         BandCase{"s420_interval5", Space::Colour, 2, 2, 333, 251, 5},
                                         BandCase{"s420_interval7", Space::Colour, 2, 2, 400, 600, 7},
                                         BandCase{"s440_rows", Space::Colour, 1, 2, 333, 251, 0},
                                         BandCase{"s440_interval3", Space::Colour, 1, 2, 257, 333, 3},
                                         BandCase{"s411_rows", Space::Colour, 4, 1, 333, 251, 0},
                                         BandCase{"gray_interval1", Space::Gray, 1, 1, 333, 251, 1},
                                         BandCase{"gray_interval5", Space::Gray, 1, 1, 333, 251, 5},
                                         BandCase{"cmyk_rows", Space::Cmyk, 1, 1, 333, 251, 0},
                                         BandCase{"cmyk_420_rows", Space::Cmyk, 2, 2, 290, 301, 0},
                                         BandCase{"s444_none", Space::Colour, 1, 1, 333, 251, -1},
                                         BandCase{"s422_none", Space::Colour, 2, 1, 301, 267, -1},
                                         BandCase{"s420_none", Space::Colour, 2, 2, 333, 251, -1},
                                         BandCase{"s420_none_even", Space::Colour, 2, 2, 320, 256, -1},
                                         BandCase{"s440_none", Space::Colour, 1, 2, 257, 333, -1},
                                         BandCase{"gray_none", Space::Gray, 1, 1, 333, 251, -1},
                                         BandCase{"cmyk_none", Space::Cmyk, 2, 2, 290, 301, -1}),
                         [](const testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// Segments the decode does not read (metadata, comments) are left out of
// the bands' files, however many there are.
TEST(JpegBandsMetadata, SegmentsTheDecodeDoesNotReadChangeNothing) {
  for (const int interval : {0, -1}) {
    Bytes file = Code({"s420", Space::Colour, 2, 2, 333, 251, interval});
    Bytes segments;
    for (int i = 0; i < 40; ++i) {
      const unsigned char code = i % 3 == 0 ? 0xFE : static_cast<unsigned char>(0xE1 + i % 13);
      segments.insert(segments.end(), {0xFF, code, 0xEA, 0x62});  // 60002 bytes with the length
      segments.resize(segments.size() + 60000, static_cast<unsigned char>(i));
    }
    file.insert(file.begin() + 2, segments.begin(), segments.end());
    EXPECT_TRUE(DecodesInBands(file, 4)) << interval;
    const auto bitmap = Decode(file, 4);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelsOf(*bitmap), LibjpegPixels(file)) << interval;
  }
}

// Offsets of the restart markers in a file.
std::vector<std::size_t> Restarts(const Bytes& file) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) found.push_back(i);
  }
  return found;
}

struct Damage {
  const char* name;
  int interval;  // of the damaged file, as in BandCase
  void (*apply)(Bytes& file);
};

// Where the coded data begins: after the scan header.
std::size_t ScanData(const Bytes& file) {
  for (std::size_t i = 0; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return i + 2 + (std::size_t{file[i + 2]} << 8 | file[i + 3]);
  }
  return file.size();
}

// Extra 0xFF bytes before each stuffed 0xFF of the data's second half, as
// fill bytes before a marker are written.
void InsertFillByteInTheData(Bytes& file) {
  for (std::size_t at = file.size() - 4; at > (ScanData(file) + file.size()) / 2; --at) {
    if (file[at] == 0xFF && file[at + 1] == 0x00) file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), 3, 0xFF);
  }
}

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

// A fill byte before the first table, whose copy with other values comes
// first, and a comment that libjpeg skips to the frame's own table. Read
// as a segment with a length, the fill byte hides the file's own table
// from a walk over the segments, and a copy of the segments without it
// would decode with the other values.
void FillByteBeforeATable(Bytes& f) {
  std::size_t table = 2;
  while (!(f[table] == 0xFF && f[table + 1] == 0xDB)) table += 2 + (std::size_t{f[table + 2]} << 8 | f[table + 3]);
  const std::size_t tableEnd = table + 2 + (std::size_t{f[table + 2]} << 8 | f[table + 3]);
  Bytes other(f.begin() + static_cast<std::ptrdiff_t>(table), f.begin() + static_cast<std::ptrdiff_t>(tableEnd));
  for (std::size_t i = 5; i < other.size(); ++i) other[i] = 1;
  const std::size_t hidden = tableEnd - 2;  // of the file after its start: segments up to its table's end
  const std::size_t walkLands = 4 + (std::size_t{0xDB} << 8 | other[2]);
  const std::size_t comment = 3 + other.size();
  const std::size_t commentEnd = walkLands + hidden;
  Bytes head{0xFF, 0xD8, 0xFF};
  head.insert(head.end(), other.begin(), other.end());
  head.resize(commentEnd, 0);
  head[comment] = 0xFF, head[comment + 1] = 0xFE;
  head[comment + 2] = static_cast<unsigned char>((commentEnd - comment - 2) >> 8);
  head[comment + 3] = static_cast<unsigned char>(commentEnd - comment - 2);
  head[walkLands] = 0xFF, head[walkLands + 1] = 0xE1;
  head[walkLands + 2] = static_cast<unsigned char>((hidden - 2) >> 8);
  head[walkLands + 3] = static_cast<unsigned char>(hidden - 2);
  f.erase(f.begin(), f.begin() + 2);
  f.insert(f.begin(), head.begin(), head.end());
}

class JpegBandsDamage : public testing::TestWithParam<Damage> {};

// Each damage is tried on the one-thread decode first; the bands must
// give its outcome: the same refusal, or the same pixels.
TEST_P(JpegBandsDamage, GivesTheOneThreadOutcome) {
  Bytes file = Code({"s420", Space::Colour, 2, 2, 333, 251, GetParam().interval});
  GetParam().apply(file);
  std::unique_ptr<GpBitmap> one;
  const codecs::Refusal refusal = [&] {
    const test_support::ScopedCodecThreads fixed(1);
    return codecs::DecodeJpeg(file, EngineLimits{}, one);
  }();
  for (const unsigned threads : {2u, 4u, 16u}) {
    const auto bitmap = Decode(file, threads, refusal);
    ASSERT_EQ(bitmap == nullptr, one == nullptr);
    if (one != nullptr) {
      EXPECT_EQ(PixelsOf(*bitmap), PixelsOf(*one));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegBandsDamage,
    testing::Values(Damage{"restart_out_of_order", 0, [](Bytes& f) { f[Restarts(f)[5] + 1] ^= 1; }},
                    Damage{"restart_missing", 0,
                           [](Bytes& f) {
                             const std::size_t at = Restarts(f)[3];
                             f.erase(f.begin() + static_cast<std::ptrdiff_t>(at),
                                     f.begin() + static_cast<std::ptrdiff_t>(at) + 2);
                           }},
                    Damage{"garbage_in_an_interval", 0,
                           [](Bytes& f) {
                             const std::size_t at = Restarts(f)[7] + 40;
                             for (std::size_t i = 0; i < 16; ++i) f[at + i] = static_cast<unsigned char>(0x5A + 13 * i);
                           }},
                    Damage{"marker_in_an_interval", 0,
                           [](Bytes& f) { f[Restarts(f)[6] - 9] = 0xFF, f[Restarts(f)[6] - 8] = 0xC4; }},
                    Damage{"cut_in_the_last_band", 0, [](Bytes& f) { f.resize(Restarts(f).back() - 20); }},
                    Damage{"no_end_of_image", 0, [](Bytes& f) { f.resize(f.size() - 2); }},
                    Damage{"unmarked_garbage", -1,
                           [](Bytes& f) {
                             const std::size_t at = (ScanData(f) + f.size()) / 2;
                             for (std::size_t i = 0; i < 16; ++i) f[at + i] = static_cast<unsigned char>(0x5A + 13 * i);
                           }},
                    Damage{"unmarked_code_of_ones", -1,
                           [](Bytes& f) {
                             const std::size_t at = (ScanData(f) + f.size()) / 3;
                             f[at] = 0xFF, f[at + 1] = 0x00, f[at + 2] = 0xFF, f[at + 3] = 0x00;
                           }},
                    Damage{"unmarked_restart_marker", -1,
                           [](Bytes& f) {
                             const std::size_t at = (ScanData(f) + f.size()) / 2;
                             f[at] = 0xFF, f[at + 1] = 0xD0;
                           }},
                    Damage{"stray_bytes_before_each_restart", 0,
                           [](Bytes& f) {
                             const auto restarts = Restarts(f);
                             for (auto at = restarts.rbegin(); at != restarts.rend(); ++at) {
                               f.insert(f.begin() + static_cast<std::ptrdiff_t>(*at), 16, 0x5A);
                             }
                           }},
                    Damage{"unmarked_stray_bytes_before_the_end", -1,
                           [](Bytes& f) { f.insert(f.end() - 2, 16, 0x5A); }},
                    Damage{"fill_byte_before_a_table", 0, FillByteBeforeATable},
                    Damage{"unmarked_fill_byte_before_a_table", -1, FillByteBeforeATable},
                    Damage{"fill_bytes_in_the_data", 0, InsertFillByteInTheData},
                    Damage{"unmarked_fill_bytes_in_the_data", -1, InsertFillByteInTheData},
                    Damage{"unmarked_cut", -1, [](Bytes& f) { f.resize(f.size() - 300); }},
                    Damage{"unmarked_cut_before_the_end", -1,
                           [](Bytes& f) {
                             f.resize(f.size() - 40);
                             f.push_back(0xFF), f.push_back(0xD9);
                           }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Bits written first bit first, with the zero byte after each 0xFF.
class ScanBits {
 public:
  void Put(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<unsigned char>(byte_ << 1 | ((value >> i) & 1));
      if (++held_ == 8) Flush();
    }
  }
  Bytes Finish() {
    while (held_ != 0) Put(1, 1);
    return bytes_;
  }

 private:
  void Flush() {
    bytes_.push_back(byte_);
    if (byte_ == 0xFF) bytes_.push_back(0x00);
    byte_ = 0;
    held_ = 0;
  }
  Bytes bytes_;
  unsigned char byte_ = 0;
  int held_ = 0;
};

// A gray file whose DC values fall by the most a difference can say until
// they reach the least int, and stay there: rows of the last bands begin
// at a DC value no code can say from zero.
TEST(JpegBandsDcValues, TheLeastIntGivesTheOneThreadOutcome) {
  constexpr unsigned kWidth = 2048;
  constexpr unsigned kHeight = 2304;
  Bytes file{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  file.resize(file.size() + 64, 1);
  file.insert(file.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, kHeight >> 8, kHeight & 0xFF, kWidth >> 8, kWidth & 0xFF, 0x01,
                           0x01, 0x11, 0x00});
  // DC: '0' a difference of 15 bits, '10' of 2 bits, '110' none; AC: '0' ends the block.
  file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x16, 0x00, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 2, 0});
  file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  ScanBits bits;
  constexpr std::size_t kBlocks = std::size_t{kWidth / 8} * (kHeight / 8);
  constexpr std::size_t kFalls = 65538;  // of 32767 each, then one of 2: the least int
  for (std::size_t block = 0; block < kBlocks; ++block) {
    if (block < kFalls) {
      bits.Put(0, 1 + 15);  // -32767
    } else if (block == kFalls) {
      bits.Put(0b10, 2), bits.Put(1, 2);  // -2
    } else {
      bits.Put(0b110, 3);
    }
    bits.Put(0, 1);
  }
  const Bytes data = bits.Finish();
  file.insert(file.end(), data.begin(), data.end());
  file.insert(file.end(), {0xFF, 0xD9});

  std::unique_ptr<GpBitmap> one;
  const codecs::Refusal refusal = [&] {
    const test_support::ScopedCodecThreads fixed(1);
    return codecs::DecodeJpeg(file, EngineLimits{}, one);
  }();
  const auto bitmap = Decode(file, 4, refusal);
  ASSERT_EQ(bitmap == nullptr, one == nullptr);
  if (one != nullptr) {
    EXPECT_EQ(PixelsOf(*bitmap), PixelsOf(*one));
  }
}

}  // namespace
