/*
 * Stores pixel density as property items and reads it back in either of two forms, dots per inch
 * or centimetre and whole pixels per metre. Each public reader first tries the items of its own
 * form, which need no conversion and so lose nothing to rounding, and only then converts from the
 * other form. A form counts only when both its axes are present and not zero.
 */
#include "gdiplus/codecs/common/MetadataValues.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace Gdiplus::codecs {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr std::size_t kProfileHeaderBytes = 128;
constexpr std::size_t kColourSpaceAt = 16;

// A zero numerator is refused as well as a zero denominator, since a density of 0 could not be
// used.
std::optional<double> Ratio(std::uint32_t numerator, std::uint32_t denominator) {
  if (numerator == 0 || denominator == 0) return std::nullopt;
  return static_cast<double>(numerator) / denominator;
}

// A density that fits a 32-bit field, rounded; nothing for 0 or beyond.
std::optional<std::uint32_t> Rounded(double value) {
  const double rounded = std::round(value);
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too. The
  // test follows the rounding: 0.4 becomes 0 and gives nothing, 0.5 becomes 1.
  if (!(rounded >= 1) || rounded > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

std::optional<Resolution> OwnResolution(const PropertyItems& items) {
  const auto x = RationalsOf(items, PropertyTagXResolution, 1);
  const auto y = RationalsOf(items, PropertyTagYResolution, 1);
  const auto unit = ShortOf(items, PropertyTagResolutionUnit).value_or(2);  // TIFF's default: inches
  // The range check on unit is what makes the cast to Resolution::Unit below valid.
  if (!x || !y || unit < 1 || unit > 3) return std::nullopt;
  const auto xValue = Ratio((*x)[0], (*x)[1]);
  const auto yValue = Ratio((*y)[0], (*y)[1]);
  if (!xValue || !yValue) return std::nullopt;
  return Resolution{static_cast<Resolution::Unit>(unit), *xValue, *yValue};
}

std::optional<PixelsPerUnit> OwnPixelsPerUnit(const PropertyItems& items) {
  const auto x = LongOf(items, PropertyTagPixelPerUnitX);
  const auto y = LongOf(items, PropertyTagPixelPerUnitY);
  const std::span<const BYTE> unit = BytesOf(items, PropertyTagPixelUnit);
  if (!x || !y || *x == 0 || *y == 0) return std::nullopt;
  // A missing unit item, or a value other than 1, makes the density a bare aspect ratio.
  return PixelsPerUnit{!unit.empty() && unit[0] == 1, *x, *y};
}

}  // namespace

bool ProfileIsFor(std::span<const BYTE> profile, const char (&colourSpace)[5]) {
  // The size is tested first, so the comparison stays inside the profile; it covers 4 characters
  // and leaves out the literal's terminating zero.
  return profile.size() >= kProfileHeaderBytes && std::memcmp(profile.data() + kColourSpaceAt, colourSpace, 4) == 0;
}

void SetResolution(PropertyItems& items, Resolution::Unit unit, std::uint32_t x, std::uint32_t y) {
  // Whole numbers are stored as rationals over 1, so 300 becomes 300/1.
  const std::array<std::uint32_t, 2> xValue{x, 1};
  const std::array<std::uint32_t, 2> yValue{y, 1};
  const std::array<std::uint16_t, 1> unitValue{static_cast<std::uint16_t>(unit)};
  SetRationals(items, PropertyTagXResolution, xValue);
  SetRationals(items, PropertyTagYResolution, yValue);
  SetShorts(items, PropertyTagResolutionUnit, unitValue);
}

void SetPixelsPerUnit(PropertyItems& items, const PixelsPerUnit& density) {
  const std::array<std::uint32_t, 1> x{density.x};
  const std::array<std::uint32_t, 1> y{density.y};
  const std::array<BYTE, 1> unit{static_cast<BYTE>(density.perMetre ? 1 : 0)};
  SetLongs(items, PropertyTagPixelPerUnitX, x);
  SetLongs(items, PropertyTagPixelPerUnitY, y);
  items.Set(PropertyTagPixelUnit, PropertyTagTypeByte, unit);
}

std::optional<Resolution> ResolutionOf(const PropertyItems& items) {
  if (const auto own = OwnResolution(items)) return own;
  const auto density = OwnPixelsPerUnit(items);
  if (!density) return std::nullopt;
  if (!density->perMetre) return Resolution{Resolution::Unit::None, double(density->x), double(density->y)};
  // Pixels per metre times metres per inch: 3780 gives 96.012 dots per inch, kept unrounded.
  return Resolution{Resolution::Unit::Inch, density->x * kMetresPerInch, density->y * kMetresPerInch};
}

std::optional<PixelsPerUnit> PixelsPerUnitOf(const PropertyItems& items) {
  if (const auto own = OwnPixelsPerUnit(items)) return own;
  const auto resolution = OwnResolution(items);
  if (!resolution) return std::nullopt;
  // Factor from the stored unit to one metre: about 39.37 for inches, 100 for centimetres, and 1
  // for an aspect ratio, which has no length to convert.
  const double perMetre = resolution->unit == Resolution::Unit::Inch         ? 1 / kMetresPerInch
                          : resolution->unit == Resolution::Unit::Centimetre ? 100
                                                                             : 1;
  // 96 dots per inch is 3779.53 per metre and rounds to 3780. An aspect ratio is rounded as well,
  // so 1.5 to 1 becomes 2 to 1.
  const auto x = Rounded(resolution->x * perMetre);
  const auto y = Rounded(resolution->y * perMetre);
  if (!x || !y) return std::nullopt;
  return PixelsPerUnit{resolution->unit != Resolution::Unit::None, *x, *y};
}

}  // namespace Gdiplus::codecs
