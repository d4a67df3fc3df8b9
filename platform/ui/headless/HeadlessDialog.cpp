#include "ui/headless/HeadlessDialog.h"

#include "ui/headless/HeadlessBackend.h"
#include "win32/Shell32.h"
#include "win32/User32.h"
#include "win32/WindowMessages.h"
#include "win32/WindowStyles.h"

#include <algorithm>

namespace ui_port {

namespace {

// Exact with these base units: 7 units across are 7 * 8 / 4 = 14 pixels.
LONG ToPixelsX(int dialogUnits) { return dialogUnits * HeadlessDialog::kBaseUnitX / 4; }
LONG ToPixelsY(int dialogUnits) { return dialogUnits * HeadlessDialog::kBaseUnitY / 8; }

// The right and bottom edges are converted as positions, not sizes: x 10 with cx 50 gives left 20
// and right 120.
RECT ControlRect(const ControlTemplate& control) {
  return RECT{ToPixelsX(control.x), ToPixelsY(control.y), ToPixelsX(control.x + control.cx),
              ToPixelsY(control.y + control.cy)};
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

// The template is kept by reference and the control records point into it, so it must outlive the
// dialog. Only the caption and the control texts are copied, because they change later.
HeadlessDialog::HeadlessDialog(HeadlessBackend& backend, const DialogTemplate& dialogTemplate, HWND owner,
                               win32_port::WindowProcedure& procedure)
    : backend_(backend),
      template_(dialogTemplate),
      owner_(owner),
      procedure_(procedure),
      frame_{this,
             nullptr,
             std::u16string(dialogTemplate.caption),
             (dialogTemplate.style & WS_DISABLED) == 0,
             RECT{0, 0, ToPixelsX(dialogTemplate.cx), ToPixelsY(dialogTemplate.cy)},
             {}} {
  for (const ControlTemplate& control : dialogTemplate.controls) {
    // Each record has its own allocation: were it stored in the vector directly, growth would move
    // it and change its handle.
    controls_.push_back(std::make_unique<Window>(Window{
        this, &control, std::u16string(control.text), (control.style & WS_DISABLED) == 0, ControlRect(control), {}}));
  }
}

HeadlessDialog::~HeadlessDialog() = default;

HWND HeadlessDialog::Handle() const { return HandleOf(frame_); }

HWND HeadlessDialog::HandleOf(const Window& window) const {
  return reinterpret_cast<HWND>(const_cast<Window*>(&window));
}

// Compares addresses and never follows the handle, so one that belongs to another dialog just
// gives null.
HeadlessDialog::Window* HeadlessDialog::FindWindow(HWND handle) {
  if (handle == nullptr) return nullptr;
  if (handle == Handle()) return &frame_;
  for (const auto& control : controls_) {
    if (HandleOf(*control) == handle) return control.get();
  }
  return nullptr;
}

// Where several controls share an id, the first in template order is found.
HeadlessDialog::Window* HeadlessDialog::FindControl(int id) {
  for (const auto& control : controls_) {
    if (control->control->id == id) return control.get();
  }
  return nullptr;
}

const HeadlessDialog::Window* HeadlessDialog::FindControl(int id) const {
  return const_cast<HeadlessDialog*>(this)->FindControl(id);
}

std::u16string HeadlessDialog::Title() const { return frame_.text; }

std::u16string HeadlessDialog::Text(int id) const {
  const Window* control = FindControl(id);
  return control != nullptr ? control->text : std::u16string();
}

std::u16string HeadlessDialog::ToolTip(int id) const {
  const Window* control = FindControl(id);
  return control != nullptr ? control->toolTip : std::u16string();
}

bool HeadlessDialog::IsEnabled(int id) const {
  const Window* control = FindControl(id);
  return control != nullptr && control->enabled;
}

// A focus held by another dialog's control also gives 0.
int HeadlessDialog::FocusedControlId() const {
  for (const auto& control : controls_) {
    if (HandleOf(*control) == backend_.FocusedWindow()) return control->control->id;
  }
  return 0;
}

HICON HeadlessDialog::Icon(WPARAM which) const { return which == ICON_BIG ? bigIcon_ : smallIcon_; }

bool HeadlessDialog::Live() const { return !ended_; }

// The id goes in the low word of wParam and the notification code in the high word. A null control
// marks a command that came from a key or the close box.
void HeadlessDialog::SendCommand(WORD id, HWND control) {
  backend_.SendMessage(Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void HeadlessDialog::SetFieldText(Window& window, std::u16string text) {
  if (window.text == text) return;
  window.text = std::move(text);
  if (window.control == nullptr || window.control->controlClass != ControlClass::Edit) return;
  const auto id = static_cast<WORD>(window.control->id);
  backend_.SendMessage(Handle(), WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(HandleOf(window)));
}

// An empty list is still sent as a drop. The handle is not released here after the message.
void HeadlessDialog::DropFiles(const std::vector<std::u16string>& paths) {
  if (!Live() || (template_.exStyle & WS_EX_ACCEPTFILES) == 0) return;
  HDROP drop = win32_port::MakeDropHandle(paths);
  backend_.SendMessage(Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

void HeadlessDialog::Click(int id) {
  Window* button = FindControl(id);
  if (!Live() || button == nullptr || button->control->controlClass != ControlClass::Button || !button->enabled) {
    return;
  }
  // The focus moves before the command, so a handler that asks for it already finds the button.
  backend_.SetFocus(HandleOf(*button));
  SendCommand(static_cast<WORD>(id), HandleOf(*button));
}

// The shared gate of Type, Paste and ClearField: null means the edit is refused, and otherwise the
// field has already been given the focus.
HeadlessDialog::Window* HeadlessDialog::EditableField(int id) {
  Window* field = FindControl(id);
  if (!Live() || field == nullptr || field->control->controlClass != ControlClass::Edit || !field->enabled) {
    return nullptr;
  }
  backend_.SetFocus(HandleOf(*field));
  return field;
}

void HeadlessDialog::Type(int id, std::u16string_view keys) {
  Window* field = EditableField(id);
  if (field == nullptr) return;
  const bool digitsOnly = (field->control->style & ES_NUMBER) != 0;
  for (const char16_t key : keys) {
    if (!digitsOnly || IsDigit(key)) SetFieldText(*field, field->text + key);
  }
}

void HeadlessDialog::Paste(int id, std::u16string_view text) {
  if (Window* field = EditableField(id)) SetFieldText(*field, field->text + std::u16string(text));
}

void HeadlessDialog::ClearField(int id) {
  if (Window* field = EditableField(id)) SetFieldText(*field, std::u16string());
}

void HeadlessDialog::PressTab() {
  if (!Live() || controls_.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(controls_.size());
  std::ptrdiff_t current = -1;
  for (std::ptrdiff_t index = 0; index < count; ++index) {
    if (HandleOf(*controls_[index]) == backend_.FocusedWindow()) current = index;
  }
  // With no focus here, current is -1 and the first step tries index 0. With 4 controls and the
  // focus on index 3, the first step gives (3 + 1 + 4) % 4 = 0. If nothing qualifies, the focus
  // stays where it is.
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    const Window& candidate = *controls_[(current + step + count) % count];
    if ((candidate.control->style & WS_TABSTOP) != 0 && candidate.enabled) {
      backend_.SetFocus(HandleOf(candidate));
      return;
    }
  }
}

void HeadlessDialog::PressEnter() {
  if (!Live()) return;
  Window* focused = FindWindow(backend_.FocusedWindow());
  // FindWindow can return the dialog's own record, whose control is null. A disabled button falls
  // through to IDOK.
  if (focused != nullptr && focused->control != nullptr && focused->control->controlClass == ControlClass::Button &&
      focused->enabled) {
    SendCommand(static_cast<WORD>(focused->control->id), HandleOf(*focused));
    return;
  }
  SendCommand(IDOK, nullptr);
}

// The dialog is not ended here; that is left to whatever handles IDCANCEL.
void HeadlessDialog::PressEscape() {
  if (Live()) SendCommand(IDCANCEL, nullptr);
}

void HeadlessDialog::ClickCloseBox() {
  if (Live()) SendCommand(IDCANCEL, nullptr);
}

void HeadlessDialog::SetMinimised(bool minimised) { minimised_ = minimised; }

void HeadlessDialog::Paint() {
  if (Live()) backend_.SendMessage(Handle(), WM_PAINT, 0, 0);
}

}  // namespace ui_port
