#include "app/QuenbyDialogTemplate.h"

#include "Base/Translation.h"
#include "app/Resource.h"
#include "win32/WindowStyles.h"

#include <array>
#include <cstdlib>
#include <iterator>

namespace {

using ui_port::ControlClass;
using ui_port::ControlTemplate;

constexpr DWORD kMarginFieldStyle = WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL;
// Without WS_TABSTOP the labels are skipped, so Tab goes from top to bottom, the trim button, left
// and right.
constexpr DWORD kLabelStyle = SS_LEFT | WS_GROUP;

// Template order is tab order.
constexpr ControlTemplate kControls[] = {
    {IDC_STATUS_TEXT, ControlClass::Static, Base_ns::TranslatableText(u"请把图片拖曳进来"), 7, 7, 161, 11,
     kLabelStyle | SS_PATHELLIPSIS, WS_EX_CLIENTEDGE},
    {IDC_EDIT_TOP, ControlClass::Edit, u"", 26, 21, 55, 12, kMarginFieldStyle, 0},
    {IDC_EDIT_BOTTOM, ControlClass::Edit, u"", 103, 21, 55, 12, kMarginFieldStyle, 0},
    {IDC_BUTTON_TRIM, ControlClass::Button, Base_ns::TranslatableText(u"开始裁边"), 11, 51, 152, 27,
     BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, ControlClass::Static, Base_ns::TranslatableText(u"顶"), 13, 23, 8, 8, kLabelStyle, 0},
    {IDC_STATIC, ControlClass::Static, Base_ns::TranslatableText(u"底"), 87, 23, 8, 8, kLabelStyle, 0},
    {IDC_EDIT_LEFT, ControlClass::Edit, u"", 26, 36, 55, 12, kMarginFieldStyle, 0},
    {IDC_EDIT_RIGHT, ControlClass::Edit, u"", 103, 36, 55, 12, kMarginFieldStyle, 0},
    {IDC_STATIC, ControlClass::Static, Base_ns::TranslatableText(u"左"), 13, 38, 8, 8, kLabelStyle, 0},
    {IDC_STATIC, ControlClass::Static, Base_ns::TranslatableText(u"右"), 87, 38, 8, 8, kLabelStyle, 0},
};

constexpr BYTE kDefaultCharSet = 1;

// Positions and sizes are in dialog units, which scale with the font. The status line ends at 7 +
// 161 = 168 of 175, leaving 7 on either side. WS_EX_ACCEPTFILES is what lets the window receive
// drops.
constexpr ui_port::DialogTemplate kQuenbyDialog = {
    u"Quenby",
    0,
    0,
    175,
    85,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
    WS_EX_APPWINDOW | WS_EX_ACCEPTFILES,
    {u"MS Shell Dlg", 9, 0, false, kDefaultCharSet},
    kControls,
};

// The width a label's text takes in dialog units, with room to spare: a
// character of average width is 4 units, but the fonts that stand in for
// the template's run wider; a CJK character is about 8.
int TextWidth(std::u16string_view text) {
  int width = 2;
  for (const char16_t unit : text) width += unit >= 0x2E80 ? 8 : 5;
  return width;
}

// A label whose translation does not fit takes the room it needs from the
// edit field to its right on the same row, which keeps its right edge.
void MakeRoomForLabel(std::span<ControlTemplate> controls, ControlTemplate& label) {
  const int needed = TextWidth(label.text);
  if (label.controlClass != ControlClass::Static || label.id != IDC_STATIC || needed <= label.cx) return;
  ControlTemplate* field = nullptr;
  for (ControlTemplate& control : controls) {
    if (control.controlClass != ControlClass::Edit || control.x <= label.x || std::abs(control.y - label.y) > 4)
      continue;
    if (field == nullptr || control.x < field->x) field = &control;
  }
  if (field == nullptr) return;
  const int right = field->x + field->cx;
  label.cx = static_cast<short>(needed);
  field->x = static_cast<short>(label.x + needed + 2);
  field->cx = static_cast<short>(right - field->x);
}

struct TranslatedDialog {
  std::array<Base_ns::String_cl, std::size(kControls)> texts;
  std::array<ControlTemplate, std::size(kControls)> controls;
  ui_port::DialogTemplate dialog;

  TranslatedDialog() : dialog(kQuenbyDialog) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      controls[i] = kControls[i];
      if (controls[i].text.empty()) continue;
      texts[i] = Base_ns::Translated(Base_ns::String_cl(controls[i].text));
      controls[i].text = texts[i].View();
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].text != kControls[i].text) MakeRoomForLabel(controls, controls[i]);
    }
    dialog.controls = controls;
  }
};

}  // namespace

// The template in the user's language: the texts translated, and where a
// label's translation is wider than its box, the room made for it.
const ui_port::DialogTemplate& QuenbyDialogTemplate() {
  static const TranslatedDialog translated;
  return translated.dialog;
}
