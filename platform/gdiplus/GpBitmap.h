// The engine's bitmap: what a GpBitmap handle of the flat API points at.
//
// Rows run top to bottom with a positive stride, each row padded to 4
// bytes. The bitmap owns its pixel memory (PixelMemory.h), zeroed at
// creation unless its maker writes every row, its palette and its property
// items (the metadata its file carried). Sizes are
// checked against the engine's limits (EngineLimits.h) before any pixel
// memory exists, so a crafted image header cannot take the machine's memory.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/GdiplusTypes.h"
#include "gdiplus/PixelMemory.h"
#include "gdiplus/PropertyItems.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {

// True for the pixel-format codes the engine knows.
bool IsKnownPixelFormat(PixelFormat format);

// Ok when a bitmap of this size and format may be created within limits;
// InvalidParameter for a side of 0 or less or an unknown format,
// OutOfMemory beyond the limits' side or pixel count.
Status CheckImageSize(INT width, INT height, PixelFormat format, const EngineLimits& limits);

// Bytes of one row: the bits of width pixels, rounded up to 4 bytes.
std::int64_t StrideFor(INT width, PixelFormat format);

class GpImage {
 public:
  virtual ~GpImage() = default;
  GpImage(const GpImage&) = delete;
  GpImage& operator=(const GpImage&) = delete;

  INT Width() const noexcept { return width_; }
  INT Height() const noexcept { return height_; }
  Gdiplus::PixelFormat Format() const noexcept { return format_; }
  INT Stride() const noexcept { return stride_; }

  BYTE* Pixels() noexcept { return pixels_.get(); }
  std::size_t PixelBytes() const noexcept { return pixels_.size(); }
  const BYTE* Pixels() const noexcept { return pixels_.get(); }
  BYTE* Row(INT y) noexcept { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
  const BYTE* Row(INT y) const noexcept { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }

  // Palette entries (ARGB) and flags; at most 256 entries.
  std::vector<ARGB>& Palette() noexcept { return palette_; }
  const std::vector<ARGB>& Palette() const noexcept { return palette_; }
  UINT PaletteFlags() const noexcept { return paletteFlags_; }
  void SetPaletteFlags(UINT flags) noexcept { paletteFlags_ = flags; }

  PropertyItems& Properties() noexcept { return properties_; }
  const PropertyItems& Properties() const noexcept { return properties_; }

  // The engine's lock state, for the pixel-lock calls.
  bool IsLocked() const noexcept { return locked_; }
  void SetLocked(bool locked) noexcept { locked_ = locked; }

  // Counts the chances the pixels had to change: every lock for writing
  // and every new palette adds one, so an unchanged count means the
  // picture is what it was when the count was read.
  std::uint64_t PixelGeneration() const noexcept { return pixelGeneration_; }
  void NotePixelsMayChange() noexcept { ++pixelGeneration_; }

 protected:
  GpImage(INT width, INT height, Gdiplus::PixelFormat format, INT stride, PixelMemory pixels);

 private:
  INT width_;
  INT height_;
  Gdiplus::PixelFormat format_;
  INT stride_;
  PixelMemory pixels_;
  std::vector<ARGB> palette_;
  UINT paletteFlags_ = 0;
  PropertyItems properties_;
  bool locked_ = false;
  std::uint64_t pixelGeneration_ = 0;
};

class GpBitmap final : public GpImage {
 public:
  // A zeroed bitmap, or with PixelFill::Overwritten one whose every row its
  // maker writes (a decoder), within limits; fails as CheckImageSize does, or with
  // OutOfMemory when the memory cannot be had. out is untouched on failure.
  // leastBytes asks for that much pixel memory at least, for a decoder
  // that first puts the file's image data at the end of it.
  static Status Create(const EngineLimits& limits, INT width, INT height, Gdiplus::PixelFormat format,
                       std::unique_ptr<GpBitmap>& out, PixelFill fill = PixelFill::Zero, std::size_t leastBytes = 0);

 private:
  using GpImage::GpImage;
};

}  // namespace Gdiplus
