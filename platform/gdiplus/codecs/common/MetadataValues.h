// The property items that several codecs read and write: the colour space
// of an ICC profile, and pixel density in the two forms files keep it in.
// The list values of the engine's ids have their layout in
// PropertyRecords.h.
#pragma once

#include "gdiplus/PropertyItems.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Gdiplus::codecs {

// True when the ICC profile describes data of this colour space ("RGB ",
// "GRAY", "CMYK": the signature of its header).
bool ProfileIsFor(std::span<const BYTE> profile, const char (&colourSpace)[5]);

// Density as TIFF and JPEG keep it: dots per inch or per centimetre, or a
// bare aspect ratio.
struct Resolution {
  enum class Unit : std::uint16_t { None = 1, Inch = 2, Centimetre = 3 } unit;
  double x;
  double y;
};

// Density as PNG and BMP keep it: pixels per metre, or a bare aspect ratio.
struct PixelsPerUnit {
  bool perMetre;
  std::uint32_t x;
  std::uint32_t y;
};

void SetResolution(PropertyItems& items, Resolution::Unit unit, std::uint32_t x, std::uint32_t y);
void SetPixelsPerUnit(PropertyItems& items, const PixelsPerUnit& density);

// The image's density in each form: from its own items when the file kept
// it that way, else converted from the other form; nothing when the image
// has none or it makes no sense (zero or not a number).
std::optional<Resolution> ResolutionOf(const PropertyItems& items);
std::optional<PixelsPerUnit> PixelsPerUnitOf(const PropertyItems& items);

}  // namespace Gdiplus::codecs
