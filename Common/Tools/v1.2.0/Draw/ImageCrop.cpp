// Cropping: a rectangle of a source bitmap copied into a new bitmap of the
// rectangle's size; the parts of the rectangle outside the source get a
// fill value. An animation goes to the frame walk (ImageFrames.cpp).
#include "Draw/CroppedCopy.h"
#include "Draw/Frames.h"
#include "Draw/Image.h"
#include "Draw/ImageCodes.h"
#include "Draw/Palette.h"
#include "Draw/PixelLock.h"
#include "Draw/PropertyCopy.h"
#include "gdiplus/PropertyRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace Draw_ns {

using namespace image_codes;

namespace {

// Where the rectangle meets the source, in 64-bit arithmetic so that no
// margin can overflow. Result column c and row r show source column
// left + c and row top + r.
struct CropGeometry {
  std::int64_t left;
  std::int64_t top;
  std::int64_t width;        // of the result
  std::int64_t height;       // of the result
  std::int64_t firstColumn;  // the source columns [firstColumn, endColumn) are copied
  std::int64_t endColumn;
  std::int64_t firstRow;  // and the source rows [firstRow, endRow)
  std::int64_t endRow;

  CropGeometry(const RECT& rect, int sourceWidth, int sourceHeight)
      : left(rect.left),
        top(rect.top),
        width(std::int64_t{rect.right} - rect.left),
        height(std::int64_t{rect.bottom} - rect.top),
        firstColumn(std::max<std::int64_t>(rect.left, 0)),
        endColumn(std::max(firstColumn, std::min<std::int64_t>(rect.right, sourceWidth))),
        firstRow(std::max<std::int64_t>(rect.top, 0)),
        endRow(std::max(firstRow, std::min<std::int64_t>(rect.bottom, sourceHeight))) {}

  // Whether every result pixel is a source pixel, none filled.
  bool LiesInside(int sourceWidth, int sourceHeight) const {
    return left >= 0 && top >= 0 && left + width <= sourceWidth && top + height <= sourceHeight;
  }
};

// Tells the engine where the copy's first pixel lay in its source, so that
// a save may keep what the source's file coded there (a JPEG's blocks)
// once the engine has found the pixels to be the same. The engine keeps no
// such item, and a crop is a crop whether it takes the hint or not.
void TellCropOrigin(Gdiplus::Bitmap& cropped, const RECT& rect) {
  Gdiplus::RecordValue value = Gdiplus::EncodeCropOrigin(Gdiplus::CropOrigin{rect.left, rect.top});
  const Gdiplus::PropertyItem item{Gdiplus::PropertyTagCropOrigin, static_cast<ULONG>(value.bytes.size()), value.type,
                                   value.bytes.data()};
  cropped.SetPropertyItem(&item);
}

// The pixels of one result row: fill before and after the copied span.
// Rows whose source row lies outside the source are all fill. When the
// rectangle lies inside the source, every pixel is copied and none filled.
template <std::size_t kBytesPerPixel>
void CopyRectangle(const CropGeometry& g, const PixelLock& from, const PixelLock& to, BYTE fill) {
  const auto bytes = [](std::int64_t pixels) { return static_cast<std::size_t>(pixels) * kBytesPerPixel; };
  const std::int64_t copiedFrom = g.firstColumn - g.left;  // result column of the first copied pixel
  const std::int64_t copied = g.endColumn - g.firstColumn;
  for (std::int64_t row = 0; row < g.height; ++row) {
    BYTE* target = to.Row(static_cast<int>(row));
    const std::int64_t sourceRow = g.top + row;
    if (copied == 0 || sourceRow < g.firstRow || sourceRow >= g.endRow) {
      std::memset(target, fill, bytes(g.width));
      continue;
    }
    std::memset(target, fill, bytes(copiedFrom));
    std::memcpy(target + bytes(copiedFrom), from.Row(static_cast<int>(sourceRow)) + bytes(g.firstColumn),
                bytes(copied));
    std::memset(target + bytes(copiedFrom + copied), fill, bytes(g.width - copiedFrom - copied));
  }
}

// One branch of the copy. Each copies the property items, the file's
// metadata. The 8-bit branch copies the palette and fills with fill where
// given, else its first fully transparent index (else 0); the 32-bit
// and 64-bit branches fill with transparent black, 0 in every byte.
template <Gdiplus::PixelFormat kFormat, std::size_t kBytesPerPixel>
std::unique_ptr<Gdiplus::Bitmap> CopyInFormat(const RECT& rect, Gdiplus::Bitmap& from,
                                              std::optional<BYTE> fill = std::nullopt) {
  const int sourceWidth = static_cast<int>(from.GetWidth());
  const int sourceHeight = static_cast<int>(from.GetHeight());
  const CropGeometry geometry(rect, sourceWidth, sourceHeight);
  const int width = static_cast<int>(geometry.width);
  const int height = static_cast<int>(geometry.height);

  std::unique_ptr<Gdiplus::Bitmap> cropped(new Gdiplus::Bitmap(width, height, kFormat));
  if (cropped->GetLastStatus() != Gdiplus::Ok) throw Image_cl::MakeSysError(kCreateFailed, __LINE__, {});

  BYTE outside = 0;
  if constexpr (kFormat == Gdiplus::PixelFormat8bppIndexed) {
    PaletteBuffer palette;
    palette.Copy(from, *cropped);
    outside = fill.value_or(palette.FirstTransparentIndex());
  }
  CopyPropertyItems(from, *cropped);

  PixelLock target;
  if (!target.Lock(*cropped, Gdiplus::ImageLockModeWrite, kFormat, width, height)) {
    throw Image_cl::MakeSysError(kLockFailed, __LINE__, {});
  }
  PixelLock origin;
  if (!origin.Lock(from, Gdiplus::ImageLockModeRead, kFormat, sourceWidth, sourceHeight)) {
    throw Image_cl::MakeSysError(kLockFailed, __LINE__, {});
  }
  CopyRectangle<kBytesPerPixel>(geometry, origin, target, outside);
  target.Unlock();
  origin.Unlock();
  if (geometry.LiesInside(sourceWidth, sourceHeight)) TellCropOrigin(*cropped, rect);
  return cropped;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> CroppedCopy(const RECT& rect, Gdiplus::Bitmap& from, std::optional<BYTE> fill) {
  switch (from.GetPixelFormat()) {
    case Gdiplus::PixelFormat8bppIndexed:
      return CopyInFormat<Gdiplus::PixelFormat8bppIndexed, 1>(rect, from, fill);
    case Gdiplus::PixelFormat32bppARGB:
      return CopyInFormat<Gdiplus::PixelFormat32bppARGB, 4>(rect, from);
    case Gdiplus::PixelFormat64bppARGB:
      return CopyInFormat<Gdiplus::PixelFormat64bppARGB, 8>(rect, from);
    default:
      throw Image_cl::MakeSysError(kNot8Or32Bit, __LINE__, {});
  }
}

void Image_cl::Crop(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) throw MakeSysError(kBadCropRect, __LINE__, {});
  // With 32-bit margins a rectangle can be wider or higher than any int.
  constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
  if (std::int64_t{rect.right} - rect.left > kLargest || std::int64_t{rect.bottom} - rect.top > kLargest) {
    throw MakeSysError(kBadCropRect, __LINE__, {});
  }
  if (source.IsEmpty()) RaiseNoImage();

  Gdiplus::Bitmap& bitmap = *source.GetBitmap();
  if (const UINT frames = FramesInTime(bitmap); frames > 1) {
    CropFrames(rect, bitmap, frames, result);
    return;
  }
  switch (bitmap.GetPixelFormat()) {
    case Gdiplus::PixelFormat8bppIndexed:
      Crop8bppIndexed(rect, source, result);
      break;
    case Gdiplus::PixelFormat32bppARGB:
      Crop32bppArgb(rect, source, result);
      break;
    case Gdiplus::PixelFormat64bppARGB:
      Crop64bppArgb(rect, source, result);
      break;
    default:
      throw MakeSysError(kNot8Or32Bit, __LINE__, {});
  }
}

void Image_cl::Crop8bppIndexed(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result) {
  result.Reset(CopyInFormat<Gdiplus::PixelFormat8bppIndexed, 1>(rect, *source.GetBitmap()));
}

void Image_cl::Crop32bppArgb(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result) {
  result.Reset(CopyInFormat<Gdiplus::PixelFormat32bppARGB, 4>(rect, *source.GetBitmap()));
}

void Image_cl::Crop64bppArgb(const RECT& rect, const BitmapHolder_cl& source, BitmapHolder_cl& result) {
  result.Reset(CopyInFormat<Gdiplus::PixelFormat64bppARGB, 8>(rect, *source.GetBitmap()));
}

}  // namespace Draw_ns
