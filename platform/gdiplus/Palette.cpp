// Palettes. A ColorPalette record is Flags and Count followed by Count ARGB
// entries; the record's size in bytes is what GdipGetImagePaletteSize
// reports (never less than the record itself, so an empty palette still
// has room for its header). Entries are copied in and out, at most 256.
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Gdiplus::DllExports {
namespace {

constexpr std::size_t kMaxPaletteEntries = 256;

INT PaletteRecordSize(std::size_t count) {
  const std::size_t extra = count > 1 ? count - 1 : 0;
  return static_cast<INT>(sizeof(ColorPalette) + extra * sizeof(ARGB));
}

// The entries begin at a fixed offset of the record; they are reached
// through bytes, as the record is longer than its declared one entry.
BYTE* EntriesOf(ColorPalette* palette) { return reinterpret_cast<BYTE*>(palette) + offsetof(ColorPalette, Entries); }
const BYTE* EntriesOf(const ColorPalette* palette) {
  return reinterpret_cast<const BYTE*>(palette) + offsetof(ColorPalette, Entries);
}

}  // namespace

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
  const auto [status, record] = engine::FindImage(image, size);
  if (status != Ok) return status;
  *size = PaletteRecordSize(record->bitmap->Palette().size());
  return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
  const auto [status, record] = engine::FindImage(image, palette);
  if (status != Ok) return status;
  const std::vector<ARGB>& entries = record->bitmap->Palette();
  if (size < PaletteRecordSize(entries.size())) return InvalidParameter;
  palette->Flags = record->bitmap->PaletteFlags();
  palette->Count = static_cast<UINT>(entries.size());
  if (!entries.empty()) std::memcpy(EntriesOf(palette), entries.data(), entries.size() * sizeof(ARGB));
  return Ok;
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  const auto [status, record] = engine::FindImage(image, palette);
  if (status != Ok) return status;
  const std::size_t count = std::min<std::size_t>(palette->Count, kMaxPaletteEntries);
  std::vector<ARGB> entries(count);
  if (count != 0) std::memcpy(entries.data(), EntriesOf(palette), count * sizeof(ARGB));
  record->bitmap->Palette() = std::move(entries);
  record->bitmap->SetPaletteFlags(palette->Flags);
  record->bitmap->NotePixelsMayChange();
  return Ok;
}

}  // namespace Gdiplus::DllExports
