// Dialog units to pixels. A dialog unit is a quarter of the dialog font's
// average character width across and an eighth of its character height
// down; conversions round to the nearest pixel, halves away from zero.
#pragma once

namespace ui_qt {

struct DialogBaseUnits {
  int x;  // average character width, pixels
  int y;  // character height, pixels

  int ToPixelsX(int dialogUnits) const { return Scaled(dialogUnits, x, 4); }
  int ToPixelsY(int dialogUnits) const { return Scaled(dialogUnits, y, 8); }

 private:
  static int Scaled(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
  }
};

}  // namespace ui_qt
