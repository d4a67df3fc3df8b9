/*
 * Describes the main dialog as constant data: a table of controls, and a template that adds the
 * size, styles and font. The caption here is a placeholder, since the dialog sets its own title
 * when it opens.
 */
#include "app/QuenbyDialogTemplate.h"

#include "app/Resource.h"
#include "win32/WindowStyles.h"

namespace {

using ui_port::ControlClass;
using ui_port::ControlTemplate;

constexpr DWORD kMarginFieldStyle = WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL;
// Without WS_TABSTOP the labels are skipped, so Tab goes from top to bottom, the trim button, left
// and right.
constexpr DWORD kLabelStyle = SS_LEFT | WS_GROUP;

// Template order is tab order.
constexpr ControlTemplate kControls[] = {
    {IDC_STATUS_TEXT, ControlClass::Static, u"请把图片拖曳进来", 7, 7, 161, 11, kLabelStyle | SS_PATHELLIPSIS,
     WS_EX_CLIENTEDGE},
    {IDC_EDIT_TOP, ControlClass::Edit, u"", 26, 21, 55, 12, kMarginFieldStyle, 0},
    {IDC_EDIT_BOTTOM, ControlClass::Edit, u"", 103, 21, 55, 12, kMarginFieldStyle, 0},
    {IDC_BUTTON_TRIM, ControlClass::Button, u"开始裁边", 11, 51, 152, 27, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, ControlClass::Static, u"顶", 13, 23, 8, 8, kLabelStyle, 0},
    {IDC_STATIC, ControlClass::Static, u"底", 87, 23, 8, 8, kLabelStyle, 0},
    {IDC_EDIT_LEFT, ControlClass::Edit, u"", 26, 36, 55, 12, kMarginFieldStyle, 0},
    {IDC_EDIT_RIGHT, ControlClass::Edit, u"", 103, 36, 55, 12, kMarginFieldStyle, 0},
    {IDC_STATIC, ControlClass::Static, u"左", 13, 38, 8, 8, kLabelStyle, 0},
    {IDC_STATIC, ControlClass::Static, u"右", 87, 38, 8, 8, kLabelStyle, 0},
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

}  // namespace

const ui_port::DialogTemplate& QuenbyDialogTemplate() { return kQuenbyDialog; }
