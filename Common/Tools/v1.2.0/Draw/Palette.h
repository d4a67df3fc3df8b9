// Copying a bitmap's palette through a buffer with room for 256 entries.
#pragma once

#include "gdiplus/Gdiplus.h"

#include <cstddef>

namespace Draw_ns {

class PaletteBuffer {
 public:
  static constexpr UINT kMaxEntries = 256;

  PaletteBuffer() noexcept;
  PaletteBuffer(const PaletteBuffer&) = delete;
  PaletteBuffer& operator=(const PaletteBuffer&) = delete;

  // Reads the palette of from and sets it on to. The statuses are not
  // examined: a palette that cannot be read arrives as an empty one.
  void Copy(Gdiplus::Bitmap& from, Gdiplus::Bitmap& to) noexcept;
  void Read(Gdiplus::Bitmap& from) noexcept;
  void WriteTo(Gdiplus::Bitmap& to) noexcept;

  UINT Count() const noexcept;
  Gdiplus::ARGB Entry(UINT index) const noexcept;
  // Sets an entry below kMaxEntries; one just past the last adds an entry.
  void SetEntry(UINT index, Gdiplus::ARGB colour) noexcept;
  // The index of the first fully transparent entry, else 0.
  BYTE FirstTransparentIndex() const noexcept;

 private:
  static constexpr std::size_t kBytes = sizeof(Gdiplus::ColorPalette) + (kMaxEntries - 1) * sizeof(Gdiplus::ARGB);

  Gdiplus::ColorPalette* Palette() noexcept;
  const Gdiplus::ColorPalette* Palette() const noexcept;

  alignas(Gdiplus::ColorPalette) std::byte storage_[kBytes];
};

}  // namespace Draw_ns
