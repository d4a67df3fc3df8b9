/*
 * Builds bitmaps, property items and BMP files from plain vectors and reads them back into the
 * same forms, so that tests can compare whole values. Pixels travel as packed rows: MakeBitmap and
 * ReadPixels lock the bitmap in its own format and copy row by row between the packed form and the
 * engine's stride. Setup that fails throws, which ends the test, while a failed read lock in
 * ReadPixels is recorded as a test failure and gives no pixels.
 */
#include "draw/DrawTestSupport.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace draw_test {

namespace {

// Rounds the bits of a row up to whole bytes, without padding: 5 pixels of 4 bits are 20 bits, (20
// + 7) / 8 = 3 bytes.
std::size_t RowBytes(int width, Gdiplus::PixelFormat format) {
  return (static_cast<std::size_t>(width) * Gdiplus::GetPixelFormatSize(format) + 7) / 8;
}

// A ColorPalette record with room for the entries.
std::vector<std::uint32_t> PaletteRecord(const Palette& palette) {
  // The two leading words are the Flags and Count of a ColorPalette, and the entries follow. The
  // structure declares one entry, so room for one is kept even when the palette is empty.
  std::vector<std::uint32_t> record(2 + std::max<std::size_t>(palette.size(), 1), 0);
  record[1] = static_cast<std::uint32_t>(palette.size());
  std::memcpy(record.data() + 2, palette.data(), palette.size() * sizeof(Gdiplus::ARGB));
  return record;
}

// Lowest byte first: 40 in 4 bytes becomes 40, 0, 0, 0. With fewer than 4 bytes the high part of
// value is dropped.
void PutLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> MakeBitmap(int width, int height, Gdiplus::PixelFormat format, const Pixels& pixels,
                                            const Palette& palette) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, format);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) throw std::runtime_error("the stand-in made no bitmap");
  const std::size_t rowBytes = RowBytes(width, format);
  // Checked before the lock, so that the copy below can neither run past the end of pixels nor
  // leave the bitmap locked by a throw.
  if (pixels.size() != rowBytes * static_cast<std::size_t>(height)) throw std::logic_error("pixels of the wrong size");
  Gdiplus::BitmapData data{};
  // A null rectangle locks the whole bitmap, and locking in the bitmap's own format lets the bytes
  // through without conversion.
  if (bitmap->LockBits(nullptr, Gdiplus::ImageLockModeWrite, format, &data) != Gdiplus::Ok) {
    throw std::runtime_error("write lock failed");
  }
  for (int y = 0; y < height; ++y) {
    // Stride counts the engine's padding and may be negative, hence the signed product. Only
    // rowBytes are copied, so the padding is left alone.
    std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
  }
  bitmap->UnlockBits(&data);
  // Without a palette argument the bitmap keeps the one it was created with.
  if (!palette.empty()) {
    const auto record = PaletteRecord(palette);
    bitmap->SetPalette(reinterpret_cast<const Gdiplus::ColorPalette*>(record.data()));
  }
  return bitmap;
}

void SetItems(Gdiplus::Bitmap& bitmap, const std::vector<Item>& items) {
  for (const Item& item : items) {
    // The record borrows the bytes of item.value for the length of the call. PropertyItem has a
    // non-const pointer, which is why the const is cast away.
    const Gdiplus::PropertyItem record{item.id, static_cast<ULONG>(item.value.size()), item.type,
                                       const_cast<BYTE*>(item.value.data())};
    if (bitmap.SetPropertyItem(&record) != Gdiplus::Ok) throw std::runtime_error("the item was not set");
  }
}

std::vector<Item> ReadItems(Gdiplus::Bitmap& bitmap) {
  std::vector<Item> items;
  const UINT count = bitmap.GetPropertyCount();
  std::vector<Gdiplus::PROPID> ids(count);
  if (count != 0 && bitmap.GetPropertyIdList(count, ids.data()) != Gdiplus::Ok) throw std::runtime_error("no id list");
  for (const Gdiplus::PROPID id : ids) {
    const UINT size = bitmap.GetPropertyItemSize(id);
    // The size covers the record and the value bytes behind it. Whole PropertyItem elements keep
    // the buffer aligned, and the extra one makes up for the division: with 24-byte records a size
    // of 26 gives 2 elements, 48 bytes.
    std::vector<Gdiplus::PropertyItem> buffer(size / sizeof(Gdiplus::PropertyItem) + 1);
    if (bitmap.GetPropertyItem(id, size, buffer.data()) != Gdiplus::Ok) throw std::runtime_error("no item");
    const BYTE* value = static_cast<const BYTE*>(buffer[0].value);
    // The value is copied out because the buffer it lies in ends with this round of the loop.
    items.push_back(Item{id, buffer[0].type, std::vector<BYTE>(value, value + buffer[0].length)});
  }
  return items;
}

Pixels ReadPixels(Gdiplus::Bitmap& bitmap) {
  const Gdiplus::PixelFormat format = bitmap.GetPixelFormat();
  const int width = static_cast<int>(bitmap.GetWidth());
  const int height = static_cast<int>(bitmap.GetHeight());
  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(nullptr, Gdiplus::ImageLockModeRead, format, &data) != Gdiplus::Ok) {
    ADD_FAILURE() << "read lock failed";
    return {};
  }
  const std::size_t rowBytes = RowBytes(width, format);
  // Sized for packed rows, so the result can be compared directly with the vector that was given
  // to MakeBitmap.
  Pixels pixels(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + rowBytes * static_cast<std::size_t>(y),
                static_cast<const BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride, rowBytes);
  }
  bitmap.UnlockBits(&data);
  return pixels;
}

Palette ReadPalette(Gdiplus::Bitmap& bitmap) {
  const INT size = bitmap.GetPaletteSize();
  // The size is in bytes; less than a header with one entry is taken as no palette.
  if (size < static_cast<INT>(sizeof(Gdiplus::ColorPalette))) return {};
  // Words instead of bytes keep the record aligned. Five entries take 8 + 20 = 28 bytes, which
  // gives 7 + 1 = 8 words.
  std::vector<std::uint32_t> record(static_cast<std::size_t>(size) / 4 + 1, 0);
  auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(record.data());
  if (bitmap.GetPalette(palette, size) != Gdiplus::Ok) return {};
  // Skips the Flags and Count words and takes as many entries as the engine reported.
  return Palette(record.begin() + 2, record.begin() + 2 + palette->Count);
}

// The first engine call gives the number of encoders and the bytes needed, the second fills the
// buffer. The records point at strings inside that same buffer, so it must stay alive while they
// are read.
std::vector<BYTE> EncoderList(UINT& count) {
  UINT size = 0;
  count = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok) throw std::runtime_error("no encoder list");
  std::vector<BYTE> list(size);
  if (Gdiplus::GetImageEncoders(count, size, reinterpret_cast<Gdiplus::ImageCodecInfo*>(list.data())) != Gdiplus::Ok) {
    throw std::runtime_error("no encoder list");
  }
  return list;
}

CLSID EncoderClsid(const std::u16string& mimeType) {
  UINT count = 0;
  const std::vector<BYTE> list = EncoderList(count);
  const auto* encoders = reinterpret_cast<const Gdiplus::ImageCodecInfo*>(list.data());
  for (UINT i = 0; i < count; ++i) {
    // A null MimeType is passed over first, because comparing a string with a null pointer is
    // undefined.
    if (encoders[i].MimeType != nullptr && mimeType == encoders[i].MimeType) return encoders[i].Clsid;
  }
  throw std::runtime_error("no such encoder");
}

// An unknown MIME type throws in EncoderClsid, while a failed save comes back as the status.
Gdiplus::Status SaveWithEncoder(Gdiplus::Bitmap& bitmap, const std::filesystem::path& path,
                                const std::u16string& mimeType) {
  const CLSID clsid = EncoderClsid(mimeType);
  const std::u16string wide = test_support::Wide(path);
  return bitmap.Save(wide.c_str(), &clsid, nullptr);
}

std::vector<unsigned char> BmpFile(int width, int height, int bitsPerPixel, const Pixels& packedRows,
                                   const Palette& palette) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
  // BMP rows end on a 4-byte boundary: 3 pixels of 24 bits are 9 bytes, padded to 12.
  const std::size_t paddedRow = (rowBytes + 3) / 4 * 4;
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes for each
  // palette entry; 5 entries give 74.
  const std::uint32_t pixelOffset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(paddedRow * static_cast<std::size_t>(height));
  std::vector<unsigned char> file = {'B', 'M'};
  PutLittleEndian(file, pixelOffset + pixelBytes, 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, pixelOffset, 4);
  PutLittleEndian(file, 40, 4);
  PutLittleEndian(file, static_cast<std::uint32_t>(width), 4);
  // A positive height declares the rows bottom-up, which the loop at the end has to match.
  PutLittleEndian(file, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, static_cast<std::uint32_t>(bitsPerPixel), 2);
  PutLittleEndian(file, 0, 4);  // no compression
  PutLittleEndian(file, pixelBytes, 4);
  PutLittleEndian(file, 2835, 4);
  PutLittleEndian(file, 2835, 4);
  PutLittleEndian(file, static_cast<std::uint32_t>(palette.size()), 4);
  PutLittleEndian(file, 0, 4);
  // The mask clears alpha, and the byte order does the rest: 0xFFFF0000 is written as 0, 0, 255,
  // 0.
  for (const Gdiplus::ARGB entry : palette) PutLittleEndian(file, entry & 0x00FFFFFFu, 4);
  // Takes the last packed row first and fills each row with zeros up to paddedRow; a row that
  // already fits gets none.
  for (int y = height - 1; y >= 0; --y) {
    const auto row = packedRows.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y));
    file.insert(file.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    file.insert(file.end(), paddedRow - rowBytes, 0);
  }
  return file;
}

Base_ns::String_cl PathText(const std::filesystem::path& path) { return Base_ns::String_cl(test_support::Wide(path)); }

}  // namespace draw_test
