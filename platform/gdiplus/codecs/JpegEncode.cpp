// JPEG writing on libjpeg-turbo: baseline with optimised Huffman tables, at
// the quantisation tables and sampling of the file the bitmap came from
// (else quality 90 and 4:2:0), with the file's metadata (JpegMetadata.h).
// A 32-bit ARGB bitmap goes to libjpeg row by row as blue, green, red, x
// (alpha dropped); an indexed bitmap whose palette is a gray ramp becomes a
// gray file; other indexed bitmaps are expanded through their palette.
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/GrayRamp.h"
#include "gdiplus/codecs/JpegErrors.h"
#include "gdiplus/codecs/JpegMetadata.h"

#include <array>
#include <new>

namespace Gdiplus::codecs {
namespace {

constexpr int kQuality = 90;
constexpr std::size_t kFirstOutputBytes = std::size_t{64} << 10;

// libjpeg's output lands in a vector that grows as needed.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<BYTE>* bytes;
};

VectorDestination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<VectorDestination*>(cinfo->dest); }

// Grows the vector to size, or jumps with OutOfMemory.
void GrowOutput(j_compress_ptr cinfo, std::size_t size) {
  bool grown = true;
  try {
    DestinationOf(cinfo).bytes->resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), OutOfMemory);
}

void StartOutput(j_compress_ptr cinfo) {
  VectorDestination& destination = DestinationOf(cinfo);
  GrowOutput(cinfo, kFirstOutputBytes);
  destination.pub.next_output_byte = destination.bytes->data();
  destination.pub.free_in_buffer = destination.bytes->size();
}

boolean MoreOutput(j_compress_ptr cinfo) {
  VectorDestination& destination = DestinationOf(cinfo);
  const std::size_t used = destination.bytes->size();
  GrowOutput(cinfo, used * 2);
  destination.pub.next_output_byte = destination.bytes->data() + used;
  destination.pub.free_in_buffer = destination.bytes->size() - used;
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  VectorDestination& destination = DestinationOf(cinfo);
  destination.bytes->resize(destination.bytes->size() - destination.pub.free_in_buffer);
}

// How the bitmap's rows reach libjpeg.
enum class RowSource {
  Direct,       // 32-bit ARGB rows as they are, or 8-bit indices that are gray levels
  GrayLevels,   // indices mapped to the gray levels of a smaller ramp
  PaletteBgrx,  // indices expanded to blue, green, red, x
};

struct JpegEncoder {
  jpeg_compress_struct cinfo{};
  JpegErrorManager errors{};
  VectorDestination destination{};
  std::vector<BYTE> file;
  JpegWritePlan plan;
  RowSource source = RowSource::Direct;
  std::array<BYTE, 256 * 4> lookup{};  // gray level or BGRX of each index
  std::vector<BYTE> row;

  JpegEncoder() = default;
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;
  ~JpegEncoder() { jpeg_destroy_compress(&cinfo); }
};

// Chooses how rows are fed and fills the lookup table; indices beyond the
// palette are black.
void PlanRows(const GpBitmap& bitmap, JpegEncoder& encoder) {
  const auto width = static_cast<std::size_t>(bitmap.Width());
  if (bitmap.Format() == PixelFormat32bppARGB) {
    encoder.source = RowSource::Direct;
    encoder.cinfo.in_color_space = JCS_EXT_BGRX;
    encoder.cinfo.input_components = 4;
    return;
  }
  const std::vector<ARGB>& palette = bitmap.Palette();
  const int rampDepth = GrayRampDepth(palette);
  if (rampDepth != 0) {
    encoder.source = rampDepth == 8 ? RowSource::Direct : RowSource::GrayLevels;
    encoder.cinfo.in_color_space = JCS_GRAYSCALE;
    encoder.cinfo.input_components = 1;
    for (std::size_t index = 0; index < palette.size(); ++index) {
      encoder.lookup[index] = GrayLevel(static_cast<unsigned>(index), rampDepth);
    }
    if (encoder.source == RowSource::GrayLevels) encoder.row.resize(width);
    return;
  }
  encoder.source = RowSource::PaletteBgrx;
  encoder.cinfo.in_color_space = JCS_EXT_BGRX;
  encoder.cinfo.input_components = 4;
  for (std::size_t index = 0; index < palette.size() && index < 256; ++index) {
    encoder.lookup[4 * index] = static_cast<BYTE>(palette[index]);
    encoder.lookup[4 * index + 1] = static_cast<BYTE>(palette[index] >> 8);
    encoder.lookup[4 * index + 2] = static_cast<BYTE>(palette[index] >> 16);
  }
  encoder.row.resize(4 * width);
}

JSAMPROW RowFor(const GpBitmap& bitmap, JpegEncoder& encoder, INT y) {
  // libjpeg only reads the rows it is given, whatever the pointer's constness.
  BYTE* pixels = const_cast<BYTE*>(bitmap.Row(y));
  const auto width = static_cast<std::size_t>(bitmap.Width());
  switch (encoder.source) {
    case RowSource::Direct:
      return pixels;
    case RowSource::GrayLevels:
      for (std::size_t x = 0; x < width; ++x) encoder.row[x] = encoder.lookup[pixels[x]];
      return encoder.row.data();
    case RowSource::PaletteBgrx:
      for (std::size_t x = 0; x < width; ++x) {
        const BYTE* colour = &encoder.lookup[4 * std::size_t{pixels[x]}];
        BYTE* out = &encoder.row[4 * x];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 0;
      }
      return encoder.row.data();
  }
  return pixels;
}

// The setjmp frame: libjpeg errors come back here.
Status RunEncode(const GpBitmap& bitmap, JpegEncoder& encoder) {
  jpeg_compress_struct& cinfo = encoder.cinfo;
  cinfo.err = InstallJpegErrorManager(encoder.errors, GenericError);
  if (setjmp(encoder.errors.jump)) return encoder.errors.status;

  jpeg_create_compress(&cinfo);
  encoder.destination.bytes = &encoder.file;
  encoder.destination.pub.init_destination = StartOutput;
  encoder.destination.pub.empty_output_buffer = MoreOutput;
  encoder.destination.pub.term_destination = EndOutput;
  cinfo.dest = &encoder.destination.pub;

  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  PlanRows(bitmap, encoder);
  encoder.plan = PlanJpegMetadata(bitmap, cinfo.in_color_space != JCS_GRAYSCALE);
  jpeg_set_defaults(&cinfo);
  ApplyJpegPlan(cinfo, encoder.plan, kQuality);
  cinfo.optimize_coding = TRUE;

  jpeg_start_compress(&cinfo, TRUE);
  WriteJpegMarkers(cinfo, encoder.plan);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = RowFor(bitmap, encoder, static_cast<INT>(cinfo.next_scanline));
    if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) return GenericError;
  }
  jpeg_finish_compress(&cinfo);
  return Ok;
}

}  // namespace

Status EncodeJpeg(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  if (bitmap.Format() != PixelFormat8bppIndexed && bitmap.Format() != PixelFormat32bppARGB) return InvalidParameter;
  try {
    JpegEncoder encoder;
    if (const Status status = RunEncode(bitmap, encoder); status != Ok) return status;
    out.swap(encoder.file);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
