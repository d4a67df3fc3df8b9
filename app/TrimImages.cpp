/*
 * Crops image files by four margins. TrimOrCheck loads a file, crops it to TrimRectangle and saves
 * it over the same path only for Write::Yes, so a check meets the same load and crop errors as a
 * trim. TrimImageFiles takes its paths in list order.
 */
#include "app/TrimImages.h"

#include "Draw/Image.h"

#include <cstdint>

namespace {

// Brings an unsigned difference back to a signed edge: 10 - 15 wraps to 4294967291, which becomes
// -5.
LONG Wrapped(std::uint32_t value) { return static_cast<LONG>(value); }

enum class Write { Yes, No };

TrimSizes TrimOrCheck(const Base_ns::String_cl& path, const TrimMargins& margins, Write write) {
  Draw_ns::BitmapHolder_cl source;
  Draw_ns::Image_cl::Load(source, path);
  Gdiplus::Bitmap* loaded = source.GetBitmap();
  const UINT height = loaded->GetHeight();
  const UINT width = loaded->GetWidth();

  Draw_ns::BitmapHolder_cl result;
  Draw_ns::Image_cl::Crop(TrimRectangle(width, height, margins), source, result);
  // A bitmap decoded from a file keeps that file open: let it go before
  // the file is written.
  source.DeleteBitmap();
  Gdiplus::Bitmap* cropped = result.GetBitmap();
  const TrimSizes sizes{width, height, cropped->GetWidth(), cropped->GetHeight()};
  if (write == Write::Yes) Draw_ns::Image_cl::Save(path, result);
  return sizes;
}

}  // namespace

TrimSizes TrimImageFile(const Base_ns::String_cl& path, const TrimMargins& margins) {
  return TrimOrCheck(path, margins, Write::Yes);
}

TrimSizes CheckImageFile(const Base_ns::String_cl& path, const TrimMargins& margins) {
  return TrimOrCheck(path, margins, Write::No);
}

RECT TrimRectangle(UINT width, UINT height, const TrimMargins& margins) {
  // Right and bottom are edges, not sizes: width 100 with margins 10 and 20 gives edges 10 and 80,
  // 70 columns apart.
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
    // An exception here leaves the loop, so later paths are not touched.
    TrimImageFile(path, margins);
    ++index;
  }
}
