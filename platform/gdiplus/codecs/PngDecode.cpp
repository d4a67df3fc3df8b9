// PNG reading on libpng. The file's colour type and bit depth decide the
// bitmap format; samples arrive as they are stored (no gamma or colour
// management), so a decoded file can be written back unchanged.
//
// libpng reports errors by longjmp. Everything that must be released lives
// in PngDecoder, which the caller owns outside the setjmp frame, and the
// functions libpng can jump out of hold no objects with destructors.
#include "gdiplus/codecs/Codecs.h"
#include "gdiplus/codecs/GrayRamp.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>

namespace Gdiplus::codecs {
namespace {

constexpr std::array<BYTE, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Memory libpng may spend on one ancillary chunk, and how many unknown
// chunks it may keep.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
constexpr png_uint_32 kMaxCachedChunks = 64;

// Ancillary chunks that say nothing about the pixels we keep; libpng skips
// them unread (their CRC is still checked).
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0mDCv\0cLLi\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0"
    "tEXt\0tIME\0zTXt\0fcTL\0fdAT";
constexpr int kIgnoredChunkCount = static_cast<int>(sizeof(kIgnoredChunks) / 5);

// An animation control chunk: the file holds frames that one bitmap cannot.
constexpr png_byte kAnimationChunk[] = "acTL";

struct PngInput {
  FileBytes file;
  std::size_t offset = 0;
};

// How the file's rows land in the bitmap.
struct PngLayout {
  PixelFormat format = PixelFormatUndefined;
  // Samples below 8 bits come one a byte (gray 2/4-bit, palette 2-bit).
  bool oneSamplePerByte = false;
  // ...and two of those bytes go into one bitmap byte (palette 2-bit as 4bpp).
  bool packIntoNibbles = false;
};

struct PngDecoder {
  PngInput input;
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngLayout layout;
  std::unique_ptr<GpBitmap> bitmap;
  // The rows as libpng delivers them when they need repacking, else unused.
  std::unique_ptr<GpBitmap> sampleBytes;
  std::vector<png_bytep> rows;

  PngDecoder() = default;
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;
  ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, std::size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > input->file.size() - input->offset) png_error(png, "file ends early");
  std::memcpy(data, input->file.data() + input->offset, length);
  input->offset += length;
}

// Limits, strictness and the chunks to skip; may jump.
void ConfigureReader(PngDecoder& decoder) {
  png_structp png = decoder.png;
  png_set_read_fn(png, &decoder.input, ReadFromFile);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
#ifdef PNG_IGNORE_ADLER32
  // The last argument is a yes/no: PNG_OPTION_OFF (2) would mean yes.
  png_set_option(png, PNG_IGNORE_ADLER32, 0);
#endif
  // Indices beyond the palette get a defined colour after decoding instead.
  png_set_check_for_invalid_index(png, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimationChunk, 1);
  // Damage that libpng would only warn about (bad Adler-32, extra or
  // malformed data) fails the file.
  png_set_benign_errors(png, 0);
}

bool IsAnimated(png_structp png, png_infop info) {
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(png, info, &chunks);
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(chunks[i].name, kAnimationChunk, 4) == 0) return true;
  }
  return false;
}

PngLayout LayoutFor(int colourType, int depth, bool hasTransparency) {
  const bool wide = depth == 16;
  switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (depth == 1) return {PixelFormat1bppIndexed};
      if (depth == 2) return {PixelFormat4bppIndexed, true, true};
      if (depth == 4) return {PixelFormat4bppIndexed};
      return {PixelFormat8bppIndexed};
    case PNG_COLOR_TYPE_GRAY:
      if (depth == 1) return {PixelFormat1bppIndexed};
      if (depth < 8) return {PixelFormat8bppIndexed, true};
      if (depth == 8) return {PixelFormat8bppIndexed};
      return {hasTransparency ? PixelFormat64bppARGB : PixelFormat48bppRGB};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return {wide ? PixelFormat64bppARGB : PixelFormat32bppARGB};
    case PNG_COLOR_TYPE_RGB:
      if (hasTransparency) return {wide ? PixelFormat64bppARGB : PixelFormat32bppARGB};
      return {wide ? PixelFormat48bppRGB : PixelFormat24bppRGB};
    default:
      return {};
  }
}

// Truecolour rows become the engine's blue, green, red(, alpha) order with
// little-endian 16-bit samples; indexed rows stay as stored. May jump.
void SetTransforms(png_structp png, png_infop info, int colourType, int depth, bool hasTransparency,
                   const PngLayout& layout) {
  if (layout.oneSamplePerByte) png_set_packing(png);
  const bool truecolourResult = !IsIndexedPixelFormat(layout.format);
  if (truecolourResult) {
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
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

// Reads the header, makes the bitmap and decodes every row to the end of
// the file. The setjmp frame: libpng errors come back here.
Status RunDecode(PngDecoder& decoder) {
  png_structp png = decoder.png;
  png_infop info = decoder.info;
  if (setjmp(png_jmpbuf(png))) return UnknownImageFormat;

  ConfigureReader(decoder);
  png_read_info(png, info);
  if (IsAnimated(png, info)) return UnknownImageFormat;

  const auto width = static_cast<INT>(png_get_image_width(png, info));
  const auto height = static_cast<INT>(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  decoder.layout = LayoutFor(colourType, depth, hasTransparency);
  const PngLayout& layout = decoder.layout;
  if (layout.format == PixelFormatUndefined) return UnknownImageFormat;
  const PixelFormat rowFormat = layout.packIntoNibbles ? PixelFormat8bppIndexed : layout.format;
  if (const Status status = CheckImageSize(width, height, rowFormat); status != Ok) return status;
  if (const Status status = GpBitmap::Create(width, height, layout.format, decoder.bitmap); status != Ok) return status;
  if (layout.packIntoNibbles) {
    if (const Status status = GpBitmap::Create(width, height, rowFormat, decoder.sampleBytes); status != Ok) {
      return status;
    }
  }
  GpBitmap& target = layout.packIntoNibbles ? *decoder.sampleBytes : *decoder.bitmap;

  SetTransforms(png, info, colourType, depth, hasTransparency, layout);
  const std::int64_t expectedRowBytes = (std::int64_t{width} * GetPixelFormatSize(rowFormat) + 7) / 8;
  if (static_cast<std::int64_t>(png_get_rowbytes(png, info)) != expectedRowBytes) return UnknownImageFormat;
  if (IsIndexedPixelFormat(layout.format)) SetPalette(png, info, colourType, depth, *decoder.bitmap);

  decoder.rows.resize(static_cast<std::size_t>(height));
  for (INT y = 0; y < height; ++y) decoder.rows[static_cast<std::size_t>(y)] = target.Row(y);
  png_read_image(png, decoder.rows.data());
  png_read_end(png, nullptr);
  return Ok;
}

// Palette 2-bit samples, decoded one a byte, two to a byte of the 4bpp bitmap.
void PackNibbles(const GpBitmap& samples, GpBitmap& bitmap) {
  const INT width = bitmap.Width();
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* in = samples.Row(y);
    BYTE* out = bitmap.Row(y);
    for (INT x = 0; x + 1 < width; x += 2) out[x / 2] = static_cast<BYTE>((in[x] << 4) | in[x + 1]);
    if (width % 2 != 0) out[width / 2] = static_cast<BYTE>(in[width - 1] << 4);
  }
}

unsigned LargestIndex(const GpBitmap& bitmap) {
  const unsigned bits = GetPixelFormatSize(bitmap.Format());
  const unsigned mask = (1u << bits) - 1u;
  unsigned largest = 0;
  for (INT y = 0; y < bitmap.Height(); ++y) {
    const BYTE* row = bitmap.Row(y);
    for (INT x = 0; x < bitmap.Width(); ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
      largest = std::max(largest, index);
    }
  }
  return largest;
}

// A pixel index beyond the file's palette gets opaque black, so that every
// later step sees a palette that covers all pixels.
void CoverAllIndices(GpBitmap& bitmap) {
  const std::size_t possible = std::size_t{1} << GetPixelFormatSize(bitmap.Format());
  std::vector<ARGB>& palette = bitmap.Palette();
  if (palette.size() >= possible) return;
  const std::size_t needed = std::size_t{LargestIndex(bitmap)} + 1;
  if (palette.size() < needed) palette.resize(needed, kOpaqueBlack);
}

}  // namespace

bool IsPng(FileBytes head) {
  return head.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin());
}

Status DecodePng(FileBytes file, std::unique_ptr<GpBitmap>& out) {
  if (!IsPng(file)) return UnknownImageFormat;
  try {
    PngDecoder decoder;
    decoder.input.file = file;
    decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (decoder.png == nullptr) return OutOfMemory;
    decoder.info = png_create_info_struct(decoder.png);
    if (decoder.info == nullptr) return OutOfMemory;

    if (const Status status = RunDecode(decoder); status != Ok) return status;
    if (decoder.layout.packIntoNibbles) PackNibbles(*decoder.sampleBytes, *decoder.bitmap);
    if (IsIndexedPixelFormat(decoder.bitmap->Format())) CoverAllIndices(*decoder.bitmap);
    out = std::move(decoder.bitmap);
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::codecs
