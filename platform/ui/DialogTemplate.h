// A dialog template as data: the dialog's frame and its controls, with
// rectangles in dialog units and Win32 style bits (win32/WindowStyles.h).
//
// A back end places the controls by converting dialog units with the base
// units of the template's font: x and width by the average character width
// / 4, y and height by the character height / 8.
#pragma once

#include "win32/WinTypes.h"

#include <span>
#include <string_view>

namespace ui_port {

enum class ControlClass {
  Static,  // a text label
  Edit,    // a one-line edit field
  Button,  // a push button
};

struct ControlTemplate {
  int id;  // IDC_STATIC for controls that are never addressed
  ControlClass controlClass;
  std::u16string_view text;
  short x;
  short y;
  short cx;
  short cy;
  DWORD style;  // WS_CHILD and WS_VISIBLE are implied
  DWORD exStyle;
};

struct DialogFont {
  std::u16string_view typeface;
  int pointSize;
  int weight;  // 0: unspecified
  bool italic;
  BYTE charSet;
};

struct DialogTemplate {
  std::u16string_view caption;
  short x;
  short y;
  short cx;
  short cy;
  DWORD style;
  DWORD exStyle;
  DialogFont font;
  // In template order, which is also the tab order.
  std::span<const ControlTemplate> controls;
};

}  // namespace ui_port
