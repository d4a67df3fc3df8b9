// JPEG reading on libjpeg-turbo's libjpeg API. Colour files decode to
// opaque 32-bit ARGB, the layout the imaging module holds, libjpeg writing
// blue, green, red and 255 straight into the bitmap's rows; gray files to
// 8-bit indexed with a gray ramp; CMYK and YCCK files to opaque 32-bit
// ARGB, converted here. Whatever libjpeg's 8-bit decoder cannot
// read (12-bit, lossless) fails cleanly. The file's metadata becomes the
// bitmap's property items (JpegMetadata.h).
//
// Crafted files are bounded: the size is checked against the engine's cap
// after the header and before libjpeg allocates for the image, libjpeg's
// own memory is capped, a file with more scans than any encoder writes is
// refused, and every libjpeg warning of missing or corrupt data refuses
// the file.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/GrayRamp.h"
#include "gdiplus/codecs/jpeg/JpegBands.h"
#include "gdiplus/codecs/jpeg/JpegErrors.h"
#include "gdiplus/codecs/jpeg/JpegMetadata.h"

#include <algorithm>
#include <new>

namespace Gdiplus::codecs {
namespace {

// The progress monitor that refuses a file of more scans than the limit.
struct ScanLimit {
  jpeg_progress_mgr progress{};  // first: libjpeg's pointer to it points at the limit too
  int maxScans = 0;
};

struct JpegDecoder {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors{};
  ScanLimit scans{};
  PropertyItems items;
  std::unique_ptr<GpBitmap> bitmap;

  JpegDecoder() = default;
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
};

void LimitScans(j_common_ptr cinfo) {
  const auto* limit = reinterpret_cast<const ScanLimit*>(cinfo->progress);
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > limit->maxScans) {
    RefuseJpeg(cinfo, Refusal::TooManyScans);
  }
}

// What the file's colour space decodes to; false for one we cannot show.
bool ChooseOutput(jpeg_decompress_struct& cinfo, PixelFormat& format) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      format = PixelFormat8bppIndexed;
      return true;
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_EXT_BGRA;
      format = PixelFormat32bppARGB;
      return true;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      format = PixelFormat32bppARGB;
      return true;
    default:
      return false;
  }
}

BYTE Scale(unsigned value, unsigned factor) { return static_cast<BYTE>((value * factor + 127) / 255); }

// CMYK to blue, green, red and 255. Adobe's files store the inks inverted
// (255 is no ink); others store them as they are.
void CmykToBgra(const JSAMPLE* cmyk, JDIMENSION width, bool inverted, BYTE* bgra) {
  for (JDIMENSION x = 0; x < width; ++x) {
    const JSAMPLE* ink = cmyk + 4 * static_cast<std::size_t>(x);
    const unsigned c = inverted ? ink[0] : 255u - ink[0];
    const unsigned m = inverted ? ink[1] : 255u - ink[1];
    const unsigned y = inverted ? ink[2] : 255u - ink[2];
    const unsigned k = inverted ? ink[3] : 255u - ink[3];
    BYTE* pixel = bgra + 4 * static_cast<std::size_t>(x);
    pixel[0] = Scale(y, k);
    pixel[1] = Scale(m, k);
    pixel[2] = Scale(c, k);
    pixel[3] = 255;
  }
}

// Reads every scanline into the bitmap, a few rows a call (libjpeg works
// in rows of blocks); may jump.
Refusal ReadRows(jpeg_decompress_struct& cinfo, GpBitmap& bitmap) {
  if (cinfo.out_color_space == JCS_CMYK) {
    JSAMPARRAY inks =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
      const auto y = static_cast<INT>(cinfo.output_scanline);
      if (jpeg_read_scanlines(&cinfo, inks, 1) != 1) return Refusal::TruncatedData;
      CmykToBgra(inks[0], cinfo.output_width, cinfo.saw_Adobe_marker != 0, bitmap.Row(y));
    }
    return Refusal::None;
  }
  constexpr JDIMENSION kRowsACall = 16;
  JSAMPROW rows[kRowsACall];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min(kRowsACall, cinfo.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = bitmap.Row(static_cast<INT>(first + i));
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0) return Refusal::TruncatedData;
  }
  return Refusal::None;
}

// Gives the file's memory back once libjpeg has read it all; the source is
// emptied, so that a read it should still make finds the end of the data.
void ReleaseInput(jpeg_decompress_struct& cinfo, FileInput& input) {
  cinfo.src->next_input_byte = nullptr;
  cinfo.src->bytes_in_buffer = 0;
  input.Release();
}

// The setjmp frame: libjpeg errors and warnings come back here.
Refusal RunDecode(JpegDecoder& decoder, FileInput& input, const EngineLimits& limits) {
  const FileBytes file = input.Bytes();
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  cinfo.err = InstallJpegErrorManager(decoder.errors, UnknownImageFormat);
  if (setjmp(decoder.errors.jump)) return decoder.errors.refusal;

  jpeg_create_decompress(&cinfo);
  // The memory libjpeg holds besides the bitmap (coefficients, mostly).
  cinfo.mem->max_memory_to_use = static_cast<long>(limits.maxJpegMemoryBytes);
  decoder.scans.maxScans = limits.maxJpegScans;
  decoder.scans.progress.progress_monitor = LimitScans;
  cinfo.progress = &decoder.scans.progress;
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return Refusal::NoPixels;  // tables only
  if (cinfo.data_precision != 8) return cinfo.data_precision == 12 ? Refusal::Samples12Bit : Refusal::CorruptHeader;

  PixelFormat format = PixelFormatUndefined;
  if (!ChooseOutput(cinfo, format)) return Refusal::UnsupportedColourSpace;
  const auto width = static_cast<INT>(cinfo.image_width);
  const auto height = static_cast<INT>(cinfo.image_height);
  if (const Refusal refusal = CheckDecodedSize(width, height, format, limits); refusal != Refusal::None) return refusal;

  jpeg_start_decompress(&cinfo);
  const int components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 4;
  if (static_cast<INT>(cinfo.output_width) != width || static_cast<INT>(cinfo.output_height) != height ||
      cinfo.output_components != components) {
    return Refusal::CorruptHeader;
  }
  ReadJpegMetadata(file, cinfo, format == PixelFormat32bppARGB, limits.maxMetadataBytes, decoder.items);
  // A file of several scans has been read whole into coefficients by now,
  // before any pixel exists.
  if (jpeg_input_complete(&cinfo)) ReleaseInput(cinfo, input);
  // Colour rows have no padding, so libjpeg writes them whole.
  const PixelFill fill = format == PixelFormat32bppARGB ? PixelFill::Overwritten : PixelFill::Zero;
  if (GpBitmap::Create(limits, width, height, format, decoder.bitmap, fill) != Ok) {
    return Refusal::OutOfMemory;
  }
  decoder.bitmap->Properties() = std::move(decoder.items);
  // A file of one Huffman scan decodes in bands on several cores (JpegBands.h).
  const JpegRowConversion convert = cinfo.out_color_space == JCS_CMYK ? CmykToBgra : nullptr;
  if (!jpeg_input_complete(&cinfo) && DecodeJpegInBands(file, cinfo, limits, convert, *decoder.bitmap)) {
    return Refusal::None;
  }
  if (const Refusal refusal = ReadRows(cinfo, *decoder.bitmap); refusal != Refusal::None) return refusal;
  jpeg_finish_decompress(&cinfo);
  return Refusal::None;
}

}  // namespace

bool IsJpeg(FileBytes head) { return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF; }

Refusal DecodeJpeg(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  FileInput input(file);
  return DecodeJpeg(input, limits, out);
}

Refusal DecodeJpeg(FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  if (!IsJpeg(file.Bytes())) return Refusal::UnknownFormat;
  try {
    JpegDecoder decoder;
    if (const Refusal refusal = RunDecode(decoder, file, limits); refusal != Refusal::None) return refusal;
    if (decoder.bitmap->Format() == PixelFormat8bppIndexed) {
      decoder.bitmap->Palette() = GrayRampPalette(8);
      decoder.bitmap->SetPaletteFlags(PaletteFlagsGrayScale);
    }
    out = std::move(decoder.bitmap);
    return Refusal::None;
  } catch (const std::bad_alloc&) {
    return Refusal::OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
