// Bitmaps made and read through the GDI+ stand-in, hand-made BMP files and
// the engine's encoders, for the Draw module's tests.
#pragma once

#include "Base/String.h"
#include "Draw/Image.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace draw_test {

using Pixels = std::vector<BYTE>;
using Palette = std::vector<Gdiplus::ARGB>;

// A bitmap of the stand-in whose rows are packed, row after row, in pixels
// (the bytes of each row's pixels without padding), with a palette.
std::unique_ptr<Gdiplus::Bitmap> MakeBitmap(int width, int height, Gdiplus::PixelFormat format, const Pixels& pixels,
                                            const Palette& palette = {});
// The same rows read back through a lock in the bitmap's own format.
Pixels ReadPixels(Gdiplus::Bitmap& bitmap);
Palette ReadPalette(Gdiplus::Bitmap& bitmap);

// A bitmap's property items as id, type and value, in their order.
struct Item {
  Gdiplus::PROPID id;
  WORD type;
  std::vector<BYTE> value;
  bool operator==(const Item&) const = default;
};
void SetItems(Gdiplus::Bitmap& bitmap, const std::vector<Item>& items);
std::vector<Item> ReadItems(Gdiplus::Bitmap& bitmap);

// Writes bitmap to path with the engine's encoder of that MIME type.
Gdiplus::Status SaveWithEncoder(Gdiplus::Bitmap& bitmap, const std::filesystem::path& path,
                                const std::u16string& mimeType);
CLSID EncoderClsid(const std::u16string& mimeType);
// The engine's encoder list, as records plus the strings they point at.
std::vector<BYTE> EncoderList(UINT& count);

// A bottom-up BMP file with a BITMAPINFOHEADER: packed rows given top row
// first, palette entries as ARGB (written as blue, green, red, 0).
std::vector<unsigned char> BmpFile(int width, int height, int bitsPerPixel, const Pixels& packedRows,
                                   const Palette& palette = {});

Base_ns::String_cl PathText(const std::filesystem::path& path);

// What an operation raised: its kind (1 system, 0 user, -1 nothing),
// message, remark and the reason that came with it.
struct Raised {
  int isSystemError = -1;
  std::u16string message;
  std::u16string remark;
  std::u16string reason;
};

template <typename Operation>
Raised RaisedBy(Operation operation) {
  try {
    operation();
  } catch (const Base_ns::Error_cl& error) {
    return Raised{error.IsSystemError(), std::u16string(error.GetMessage().View()),
                  std::u16string(error.GetRemark().View()), std::u16string(error.GetReason().View())};
  }
  return Raised{};
}

// The message of the system error that operation raised, or a failure.
template <typename Operation>
std::u16string SystemMessageOf(Operation operation) {
  const Raised raised = RaisedBy(operation);
  EXPECT_EQ(raised.isSystemError, 1) << "a system error was expected";
  return raised.message;
}

}  // namespace draw_test
