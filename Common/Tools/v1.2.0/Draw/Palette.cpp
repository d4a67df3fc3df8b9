/*
 * Keeps a working copy of one bitmap's palette in a fixed-size buffer. Read fills the copy,
 * lookups and SetEntry work on it alone, and a bitmap sees a change only after WriteTo.
 */
#include "Draw/Palette.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace Draw_ns {

// Starts the palette with Count 0, so until something is read Entry answers 0 for any index.
PaletteBuffer::PaletteBuffer() noexcept { ::new (static_cast<void*>(storage_)) Gdiplus::ColorPalette{}; }

Gdiplus::ColorPalette* PaletteBuffer::Palette() noexcept {
  return std::launder(reinterpret_cast<Gdiplus::ColorPalette*>(storage_));
}

const Gdiplus::ColorPalette* PaletteBuffer::Palette() const noexcept {
  return std::launder(reinterpret_cast<const Gdiplus::ColorPalette*>(storage_));
}

void PaletteBuffer::Copy(Gdiplus::Bitmap& from, Gdiplus::Bitmap& to) noexcept {
  Read(from);
  WriteTo(to);
}

void PaletteBuffer::Read(Gdiplus::Bitmap& from) noexcept {
  const INT size = std::min<INT>(from.GetPaletteSize(), static_cast<INT>(kBytes));
  from.GetPalette(Palette(), size);
  // Whatever the reading left, never more entries than the buffer holds.
  Palette()->Count = std::min(Palette()->Count, kMaxEntries);
}

void PaletteBuffer::WriteTo(Gdiplus::Bitmap& to) noexcept { to.SetPalette(Palette()); }

UINT PaletteBuffer::Count() const noexcept { return std::min(Palette()->Count, kMaxEntries); }

Gdiplus::ARGB PaletteBuffer::Entry(UINT index) const noexcept {
  if (index >= Count()) return 0;
  // The entries run on past the record's one declared element, inside the
  // buffer: read them by their byte offset.
  Gdiplus::ARGB entry = 0;
  std::memcpy(&entry, storage_ + offsetof(Gdiplus::ColorPalette, Entries) + index * sizeof(Gdiplus::ARGB),
              sizeof entry);
  return entry;
}

// An index equal to Count appends, so the entries stay without gaps: with 16 entries, index 16 is
// taken and Count becomes 17, but index 18 is ignored. The alpha flag is only ever added, even if
// the entry later turns opaque.
void PaletteBuffer::SetEntry(UINT index, Gdiplus::ARGB colour) noexcept {
  if (index >= kMaxEntries || index > Count()) return;
  std::memcpy(storage_ + offsetof(Gdiplus::ColorPalette, Entries) + index * sizeof(Gdiplus::ARGB), &colour,
              sizeof colour);
  if (index == Count()) Palette()->Count = index + 1;
  if ((colour >> 24) != 0xFF) Palette()->Flags |= Gdiplus::PaletteFlagsHasAlpha;
}

// The answer 0 means either that entry 0 is transparent or that none is; a caller who must know
// checks that entry's alpha, as TransparentPixel does.
BYTE PaletteBuffer::FirstTransparentIndex() const noexcept {
  for (UINT index = 0; index < Count(); ++index) {
    if ((Entry(index) >> 24) == 0) return static_cast<BYTE>(index);
  }
  return 0;
}

}  // namespace Draw_ns
