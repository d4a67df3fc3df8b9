// PNG reading on libpng. The file's colour type and bit depth decide the
// bitmap format; samples arrive as they are stored (no gamma or colour
// management), so a decoded file can be written back unchanged. Indexed
// and gray samples of 1, 2 and 4 bits are widened to one byte each; 16-bit
// samples of every colour type stay 16 bits, in 64-bit ARGB. The ancillary
// chunks become property items (PngMetadata.h), and so does the kind of
// samples a truecolour bitmap came from (gray, a colour key), for a writer
// that keeps the file's kind.
//
// libpng reads the chunks before the image data, with every check it
// makes on them. The image data of a file that is not interlaced is then
// read by PngImageData.h, which inflates it at once and unfilters it faster
// than libpng's row by row reading; libpng reads the image data of the
// other files and of colour-keyed truecolour ones.
//
// libpng reports errors by longjmp. Everything that must be released lives
// in PngDecoder, which the caller owns outside the setjmp frame, and the
// functions libpng can jump out of hold no objects with destructors.
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/common/GrayRamp.h"
#include "gdiplus/codecs/common/IndexedRows.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "gdiplus/codecs/png/PngImageData.h"
#include "gdiplus/codecs/png/PngMetadata.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

namespace Gdiplus::codecs {
namespace {

// The largest side a PNG header may give; the engine's own limits are
// checked once the header is read, before libpng allocates for the rows.
constexpr png_uint_32 kLargestPngSide = 0x7FFFFFFF;

// Ancillary chunks that say nothing about the pixels we keep; libpng skips
// them unread (their CRC is still checked, and a damaged one is dropped).
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0mDCv\0cLLi\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0"
    "tEXt\0tIME\0zTXt\0fcTL\0fdAT";
constexpr int kIgnoredChunkCount = static_cast<int>(sizeof(kIgnoredChunks) / 5);

// An animation control chunk: the file holds frames that one bitmap cannot.
constexpr png_byte kAnimationChunk[] = "acTL";

constexpr png_uint_32 ChunkName(const char (&name)[5]) {
  return (png_uint_32{static_cast<png_byte>(name[0])} << 24) | (png_uint_32{static_cast<png_byte>(name[1])} << 16) |
         (png_uint_32{static_cast<png_byte>(name[2])} << 8) | png_uint_32{static_cast<png_byte>(name[3])};
}

struct PngInput {
  FileBytes file;
  std::size_t offset = 0;
};

struct PngDecoder {
  PngInput input;
  PngImageData imageData;
  PropertyItems items;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Why libpng was stopped, when we stopped it; else its error means corrupt data.
  Refusal refusal = Refusal::CorruptData;
  std::unique_ptr<GpBitmap> bitmap;
  std::vector<png_bytep> rows;

  PngDecoder() = default;
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;
  ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

PngDecoder& DecoderOf(png_structp png) { return *static_cast<PngDecoder*>(png_get_error_ptr(png)); }

[[noreturn]] void Stop(png_structp png, Refusal refusal) {
  DecoderOf(png).refusal = refusal;
  png_longjmp(png, 1);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's benign errors arrive here as warnings. Damage confined to an
// ancillary chunk that the pixels do not depend on drops that chunk (libpng
// has skipped it), and so does a repeated chunk, whose first copy counts.
// Damage in a critical chunk, in tRNS (transparency) or in acTL (which
// marks an animation) refuses the file.
void OnPngWarning(png_structp png, png_const_charp message) {
  const png_uint_32 chunk = png_get_io_chunk_type(png);
  if (chunk == 0) return;  // not about the file's data
  const bool critical = (chunk & 0x20000000u) == 0;
  const bool used = chunk == ChunkName("tRNS") || chunk == ChunkName("acTL");
  const bool repeated = std::string_view(message).ends_with("duplicate");
  if (critical || (used && !repeated)) Stop(png, Refusal::CorruptData);
}

void ReadFromFile(png_structp png, png_bytep data, std::size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > input->file.size() - input->offset) Stop(png, Refusal::TruncatedData);
  std::memcpy(data, input->file.data() + input->offset, length);
  input->offset += length;
}

// Limits, strictness and the chunks to skip; may jump.
void ConfigureReader(PngDecoder& decoder, const EngineLimits& limits) {
  png_structp png = decoder.png;
  png_set_read_fn(png, &decoder.input, ReadFromFile);
  png_set_user_limits(png, kLargestPngSide, kLargestPngSide);
  png_set_chunk_malloc_max(png, limits.maxPngChunkBytes);
  png_set_chunk_cache_max(png, limits.maxPngCachedChunks);
  // A CRC error refuses a critical chunk; it drops an ancillary one (with a
  // warning, which OnPngWarning judges).
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
#ifdef PNG_IGNORE_ADLER32
  // The last argument is a yes/no: PNG_OPTION_OFF (2) would mean yes.
  png_set_option(png, PNG_IGNORE_ADLER32, 0);
#endif
  // Indices beyond the palette get a defined colour after decoding instead.
  png_set_check_for_invalid_index(png, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimationChunk, 1);
  png_set_benign_errors(png, 1);
}

bool IsAnimated(png_structp png, png_infop info) {
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(png, info, &chunks);
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(chunks[i].name, kAnimationChunk, 4) == 0) return true;
  }
  return false;
}

PixelFormat FormatFor(int colourType, int depth) {
  const bool wide = depth == 16;
  switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
      return PixelFormat8bppIndexed;
    case PNG_COLOR_TYPE_GRAY:
      return wide ? PixelFormat64bppARGB : PixelFormat8bppIndexed;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
    case PNG_COLOR_TYPE_RGB:  // opaque unless tRNS names a colour
      return wide ? PixelFormat64bppARGB : PixelFormat32bppARGB;
    default:
      return PixelFormatUndefined;
  }
}

// What a truecolour bitmap cannot tell by itself: that its samples were
// gray, and that its transparency was one colour key (tRNS).
void SetSampleKind(int colourType, bool hasTransparency, PixelFormat format, PropertyItems& items) {
  if (IsIndexedPixelFormat(format)) return;
  BYTE kind = 0;
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) kind |= kSampleKindGray;
  if (hasTransparency) kind |= kSampleKindColourKey;
  if (kind != 0) items.Set(PropertyTagSampleKind, PropertyTagTypeByte, std::span<const BYTE>(&kind, 1));
}

// Truecolour rows become the engine's blue, green, red, alpha order with
// little-endian 16-bit samples, opaque where the file has no alpha; indexed
// rows stay as stored, one index a byte. May jump.
void SetTransforms(png_structp png, png_infop info, int colourType, int depth, bool hasTransparency,
                   PixelFormat format) {
  if (depth < 8) png_set_packing(png);
  if (!IsIndexedPixelFormat(format)) {
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency) {
      png_set_filler(png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    png_set_bgr(png);
    if (depth == 16) png_set_swap(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// The palette for an indexed result: PLTE with tRNS alpha, or a gray ramp
// with the tRNS sample transparent.
void SetPalette(png_structp png, png_infop info, int colourType, int depth, GpBitmap& bitmap) {
  std::vector<ARGB>& palette = bitmap.Palette();
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p transparentColour = nullptr;
  const bool hasTransparency = png_get_tRNS(png, info, &alphas, &alphaCount, &transparentColour) != 0;

  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    palette.resize(static_cast<std::size_t>(std::clamp(count, 0, 256)));
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const ARGB alpha = hasTransparency && alphas != nullptr && static_cast<int>(i) < alphaCount ? alphas[i] : 255;
      palette[i] = (alpha << 24) | (ARGB{entries[i].red} << 16) | (ARGB{entries[i].green} << 8) | entries[i].blue;
    }
  } else {
    palette = GrayRampPalette(depth);
    bitmap.SetPaletteFlags(PaletteFlagsGrayScale);
    if (hasTransparency && transparentColour != nullptr && transparentColour->gray < palette.size()) {
      palette[transparentColour->gray] &= 0x00FFFFFFu;
    }
  }
  const bool anyAlpha = std::any_of(palette.begin(), palette.end(), [](ARGB entry) { return (entry >> 24) != 255; });
  if (anyAlpha) bitmap.SetPaletteFlags(bitmap.PaletteFlags() | PaletteFlagsHasAlpha);
}

// The layout of the image data when our own reader takes it: a file that
// is not interlaced, and without a tRNS colour key for truecolour samples
// (16-bit gray among them).
std::optional<PngImageLayout> OwnReaderLayout(png_structp png, png_infop info, int colourType, int depth,
                                              bool hasTransparency) {
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return std::nullopt;
  PngImageLayout layout;
  layout.depth = static_cast<unsigned>(depth);
  layout.width = png_get_image_width(png, info);
  layout.height = png_get_image_height(png, info);
  switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
      layout.kind = PngRowKind::Indices;
      return layout;
    case PNG_COLOR_TYPE_GRAY:
      if (depth == 16 && hasTransparency) return std::nullopt;
      layout.kind = depth == 16 ? PngRowKind::Gray : PngRowKind::Indices;
      return layout;
    case PNG_COLOR_TYPE_RGB:
      if (hasTransparency) return std::nullopt;
      layout.kind = PngRowKind::Rgb;
      return layout;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      layout.kind = PngRowKind::Rgba;
      return layout;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      layout.kind = PngRowKind::GrayAlpha;
      return layout;
    default:
      return std::nullopt;
  }
}

// The image data by our own reader: libpng has just read the first IDAT
// chunk's length and type, so the input stands at that chunk's data. Data
// copied together from several chunks no longer needs the file, whose
// memory goes before the bitmap's is touched.
Refusal ReadOwnImageData(PngDecoder& decoder, FileInput& file, const PngImageLayout& layout, PixelFormat format,
                         const EngineLimits& limits) {
  if (const Refusal refusal = decoder.imageData.Gather(file.Bytes(), decoder.input.offset); refusal != Refusal::None) {
    return refusal;
  }
  if (!decoder.imageData.ReadsTheFile()) file.Release();
  const auto width = static_cast<INT>(layout.width);
  const auto height = static_cast<INT>(layout.height);
  // Truecolour rows are written whole; indexed rows leave their padding.
  const PixelFill fill = layout.kind == PngRowKind::Indices ? PixelFill::Zero : PixelFill::Overwritten;
  if (GpBitmap::Create(limits, width, height, format, decoder.bitmap, fill, PixelBytesForImageData(layout)) != Ok) {
    return Refusal::OutOfMemory;
  }
  return decoder.imageData.Read(layout, *decoder.bitmap);
}

// Reads the header, makes the bitmap and decodes every row to the end of
// the file. The setjmp frame: libpng errors come back here.
Refusal RunDecode(PngDecoder& decoder, FileInput& file, const EngineLimits& limits) {
  png_structp png = decoder.png;
  png_infop info = decoder.info;
  if (setjmp(png_jmpbuf(png))) return decoder.refusal;

  ConfigureReader(decoder, limits);
  png_read_info(png, info);
  if (IsAnimated(png, info)) return Refusal::Animated;

  const auto width = static_cast<INT>(png_get_image_width(png, info));
  const auto height = static_cast<INT>(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  const PixelFormat format = FormatFor(colourType, depth);
  if (format == PixelFormatUndefined) return Refusal::CorruptHeader;
  SetSampleKind(colourType, hasTransparency, format, decoder.items);
  if (const Refusal refusal = CheckDecodedSize(width, height, format, limits); refusal != Refusal::None) return refusal;
  if (const auto layout = OwnReaderLayout(png, info, colourType, depth, hasTransparency)) {
    const Refusal refusal = ReadOwnImageData(decoder, file, *layout, format, limits);
    if (refusal == Refusal::None && IsIndexedPixelFormat(format))
      SetPalette(png, info, colourType, depth, *decoder.bitmap);
    return refusal;
  }
  // Rows of four and eight bytes a pixel have no padding: libpng writes them whole.
  const bool whole = format == PixelFormat32bppARGB || format == PixelFormat64bppARGB;
  if (GpBitmap::Create(limits, width, height, format, decoder.bitmap,
                       whole ? PixelFill::Overwritten : PixelFill::Zero) != Ok) {
    return Refusal::OutOfMemory;
  }

  SetTransforms(png, info, colourType, depth, hasTransparency, format);
  const std::int64_t expectedRowBytes = std::int64_t{width} * GetPixelFormatSize(format) / 8;
  if (static_cast<std::int64_t>(png_get_rowbytes(png, info)) != expectedRowBytes) return Refusal::CorruptHeader;
  if (IsIndexedPixelFormat(format)) SetPalette(png, info, colourType, depth, *decoder.bitmap);

  decoder.rows.resize(static_cast<std::size_t>(height));
  for (INT y = 0; y < height; ++y) decoder.rows[static_cast<std::size_t>(y)] = decoder.bitmap->Row(y);
  png_read_image(png, decoder.rows.data());
  png_read_end(png, nullptr);
  return Refusal::None;
}

}  // namespace

bool IsPng(FileBytes head) {
  return head.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin());
}

Refusal DecodePng(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  FileInput input(file);
  return DecodePng(input, limits, out);
}

Refusal DecodePng(FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  if (!IsPng(file.Bytes())) return Refusal::UnknownFormat;
  try {
    PngDecoder decoder;
    decoder.input.file = file.Bytes();
    // The metadata first: the file may be given back before the pixels.
    ReadPngMetadata(file.Bytes(), limits, decoder.items);
    decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, OnPngError, OnPngWarning);
    if (decoder.png == nullptr) return Refusal::OutOfMemory;
    decoder.info = png_create_info_struct(decoder.png);
    if (decoder.info == nullptr) return Refusal::OutOfMemory;

    if (const Refusal refusal = RunDecode(decoder, file, limits); refusal != Refusal::None) return refusal;
    // Indices beyond a short palette get a colour.
    GpBitmap& bitmap = *decoder.bitmap;
    if (IsIndexedPixelFormat(bitmap.Format()) && bitmap.Palette().size() < 256) {
      CoverIndices(bitmap.Palette(), LargestIndex(bitmap));
    }
    bitmap.Properties() = std::move(decoder.items);
    out = std::move(decoder.bitmap);
    return Refusal::None;
  } catch (const std::bad_alloc&) {
    return Refusal::OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
