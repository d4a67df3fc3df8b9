#include "app/trim/TrimImages.h"

#include "Draw/Image.h"
#include "app/trim/OutputCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

LONG Wrapped(std::uint32_t value) { return static_cast<LONG>(value); }

// The sides of a picture, in pairs of opposites.
enum Side { kTop, kBottom, kLeft, kRight };

Side Opposite(Side side) { return static_cast<Side>(side ^ 1); }

int MarginAt(const TrimMargins& margins, Side side) {
  const int bySide[] = {margins.top, margins.bottom, margins.left, margins.right};
  return bySide[side];
}

// Where a viewer shows the stored image's top row and left column, for
// each EXIF orientation from 1 to 8.
struct Placement {
  Side topRow;
  Side leftColumn;
};
constexpr Placement kPlacements[] = {
    {kTop, kLeft}, {kTop, kRight}, {kBottom, kRight}, {kBottom, kLeft},
    {kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom},
};

// The orientation the loaded image carries; 1 when it has none.
unsigned OrientationOf(Gdiplus::Bitmap& bitmap) {
  const UINT size = bitmap.GetPropertyItemSize(Gdiplus::PropertyTagOrientation);
  if (size == 0) return 1;
  std::vector<Gdiplus::PropertyItem> buffer(size / sizeof(Gdiplus::PropertyItem) + 1);
  if (bitmap.GetPropertyItem(Gdiplus::PropertyTagOrientation, size, buffer.data()) != Gdiplus::Ok) return 1;
  const Gdiplus::PropertyItem& item = buffer.front();
  if (item.type != Gdiplus::PropertyTagTypeShort || item.length < sizeof(WORD)) return 1;
  WORD orientation = 1;
  std::memcpy(&orientation, item.value, sizeof orientation);
  return orientation;
}

// The margins of the stored image that cut the given margins off the
// picture as a viewer shows it, turned or mirrored by its EXIF orientation
// (1 to 8). Any other orientation is 1: the margins as they are.
TrimMargins StoredMargins(const TrimMargins& shown, unsigned orientation) {
  if (orientation < 1 || orientation > 8) orientation = 1;
  const Placement placement = kPlacements[orientation - 1];
  return TrimMargins{MarginAt(shown, placement.topRow), MarginAt(shown, Opposite(placement.topRow)),
                     MarginAt(shown, placement.leftColumn), MarginAt(shown, Opposite(placement.leftColumn))};
}

enum class Write { Yes, No };

bool CutsNothing(const TrimMargins& margins) {
  return margins.top == 0 && margins.bottom == 0 && margins.left == 0 && margins.right == 0;
}

// copyTo, when given, is where the result goes instead of back over path.
TrimSizes TrimOrCheck(const Base_ns::String_cl& path, const TrimMargins& margins, Write write,
                      const Base_ns::String_cl* copyTo = nullptr) {
  Draw_ns::BitmapHolder_cl source;
  Draw_ns::Image_cl::Load(source, path);
  // The picture's size: an animation's screen, on which its frames lie.
  const Draw_ns::ImageSize_cl loaded = Draw_ns::Image_cl::GetPictureSize(source);
  const UINT height = static_cast<UINT>(loaded.height);
  const UINT width = static_cast<UINT>(loaded.width);
  // Margins that cut nothing leave the picture as it is: writing it back
  // could only lose (a JPEG's generation, its thumbnail, the file's times),
  // so the file is read, to report what a trim would, and left untouched.
  // A copy elsewhere is still written.
  const unsigned orientation = OrientationOf(*source.GetBitmap());
  const bool turned = orientation >= 5 && orientation <= 8;  // the four that swap the sides
  if (CutsNothing(margins) && copyTo == nullptr) return TrimSizes{width, height, width, height, turned};
  const TrimMargins stored = StoredMargins(margins, orientation);

  Draw_ns::BitmapHolder_cl result;
  Draw_ns::Image_cl::Crop(TrimRectangle(width, height, stored), source, result);
  // A bitmap decoded from a file keeps that file open: let it go before
  // the file is written.
  source.DeleteBitmap();
  const Draw_ns::ImageSize_cl cropped = Draw_ns::Image_cl::GetPictureSize(result);
  const TrimSizes sizes{width, height, static_cast<UINT>(cropped.width), static_cast<UINT>(cropped.height), turned};
  if (copyTo != nullptr) RefuseOutputOverSource(path, *copyTo);
  if (write == Write::Yes) Draw_ns::Image_cl::Save(copyTo != nullptr ? *copyTo : path, result);
  return sizes;
}

}  // namespace

TrimSizes TrimImageFile(const Base_ns::String_cl& path, const TrimMargins& margins) {
  return TrimOrCheck(path, margins, Write::Yes);
}

TrimSizes CheckImageFile(const Base_ns::String_cl& path, const TrimMargins& margins) {
  return TrimOrCheck(path, margins, Write::No);
}

TrimSizes TrimImageFileTo(const Base_ns::String_cl& source, const Base_ns::String_cl& output,
                          const TrimMargins& margins) {
  return TrimOrCheck(source, margins, Write::Yes, &output);
}

TrimSizes CheckImageFileTo(const Base_ns::String_cl& source, const Base_ns::String_cl& output,
                           const TrimMargins& margins) {
  return TrimOrCheck(source, margins, Write::No, &output);
}

RECT TrimRectangle(UINT width, UINT height, const TrimMargins& margins) {
  return RECT{margins.left, margins.top,
              Wrapped(static_cast<std::uint32_t>(width) - static_cast<std::uint32_t>(margins.right)),
              Wrapped(static_cast<std::uint32_t>(height) - static_cast<std::uint32_t>(margins.bottom))};
}

void TrimImageFiles(const std::list<Base_ns::String_cl>& paths, const TrimMargins& margins,
                    const std::function<void(int index, int count, const Base_ns::String_cl& path)>& beforeEach) {
  const int count = static_cast<int>(paths.size());
  int index = 0;
  for (const Base_ns::String_cl& path : paths) {
    if (beforeEach) beforeEach(index, count, path);
    TrimImageFile(path, margins);
    ++index;
  }
}

std::uint64_t TrimMemoryBytes(const Base_ns::String_cl& path) {
  // The program, the kept metadata (at most 64 MiB, twice while it is
  // copied to the trimmed image) and the encoder's buffers for a small image.
  constexpr std::uint64_t kAllowance = std::uint64_t{192} << 20;
  std::uint64_t fileBytes = 0;
  std::uint64_t bitmapBytes = 0;
  Draw_ns::Image_cl::GetFileFootprint(path, fileBytes, bitmapBytes);
  // The file goes once the image is decoded; the image and its copy stay
  // together until the save.
  return std::max(fileBytes + bitmapBytes, 2 * bitmapBytes) + kAllowance;
}
