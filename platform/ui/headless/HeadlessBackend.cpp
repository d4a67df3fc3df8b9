#include "ui/headless/HeadlessBackend.h"

#include "posix/PathText.h"
#include "win32/WindowMessages.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ui_port {

namespace {

std::u16string TextOf(LPCWSTR text) { return text != nullptr ? std::u16string(text) : u""; }

}  // namespace

HeadlessBackend::HeadlessBackend(BoxOutput boxOutput) : boxOutput_(boxOutput) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetModalDriver(ModalDriver driver) { driver_ = std::move(driver); }

// Searches the dialogs in order of creation. The pointers stay good when other dialogs are
// created, since dialogs_ holds each dialog through a unique_ptr, but not once their own dialog is
// destroyed.
HeadlessBackend::Found HeadlessBackend::Find(HWND handle) {
  for (const auto& dialog : dialogs_) {
    if (HeadlessDialog::Window* window = dialog->FindWindow(handle)) return {dialog.get(), window};
  }
  return {nullptr, nullptr};
}

HeadlessDialog* HeadlessBackend::FindDialog(HWND handle) {
  const Found found = Find(handle);
  // A window without a control template is the dialog itself, so a control's handle gives null
  // here.
  return found.window != nullptr && found.window->control == nullptr ? found.dialog : nullptr;
}

HWND HeadlessBackend::CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                                         win32_port::WindowProcedure& procedure) {
  dialogs_.push_back(std::make_unique<HeadlessDialog>(*this, dialogTemplate, owner, procedure));
  return dialogs_.back()->Handle();
}

INT_PTR HeadlessBackend::RunModal(HWND handle) {
  HeadlessDialog* dialog = FindDialog(handle);
  if (dialog == nullptr) return -1;
  const Found owner = Find(dialog->Owner());
  // Remembered so that an owner that was already disabled is not enabled when the dialog closes.
  const bool ownerWasEnabled = owner.window != nullptr && owner.window->enabled;
  if (owner.window != nullptr) owner.window->enabled = false;

  dialog->shown_ = true;
  // The driver runs to its end within this call; EndModal only records a result and does not
  // interrupt it. A nested RunModal from inside the driver works the same way.
  if (driver_) driver_(*dialog);
  dialog->shown_ = false;

  if (owner.window != nullptr) owner.window->enabled = ownerWasEnabled;
  // With no EndModal, as when no driver is set and nothing ended the dialog earlier, the result is
  // -1.
  return dialog->ended_ ? dialog->result_ : -1;
}

void HeadlessBackend::EndModal(HWND handle, INT_PTR result) {
  // The first result stands: after EndModal with 1, a second call with 2 changes nothing.
  if (HeadlessDialog* dialog = FindDialog(handle); dialog != nullptr && !dialog->ended_) {
    dialog->ended_ = true;
    dialog->result_ = result;
  }
}

void HeadlessBackend::DestroyDialogWindow(HWND handle) {
  HeadlessDialog* dialog = FindDialog(handle);
  if (dialog == nullptr) return;
  // Done before the erase, because the dialog is needed to tell whether the focus is on it or on
  // one of its controls.
  if (dialog->FindWindow(focus_) != nullptr) focus_ = nullptr;
  std::erase_if(dialogs_, [dialog](const auto& held) { return held.get() == dialog; });
}

LRESULT HeadlessBackend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Found found = Find(window);
  if (found.window == nullptr) return 0;
  if (found.window->control == nullptr) {
    // The handler may destroy this dialog, so found must not be used after the call.
    return found.dialog->procedure_.HandleMessage(window, message, wParam, lParam);
  }
  // Controls have no procedure of their own, and DefaultProcedure answers 0 for them.
  return DefaultProcedure(window, message, wParam, lParam);
}

LRESULT HeadlessBackend::DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Found found = Find(window);
  if (found.window == nullptr || found.window->control != nullptr) return 0;
  HeadlessDialog& dialog = *found.dialog;
  switch (message) {
    case WM_SETICON: {
      // Any wParam other than ICON_BIG selects the small icon. The icon replaced is the result, as
      // WM_SETICON promises its sender.
      HICON& slot = wParam == ICON_BIG ? dialog.bigIcon_ : dialog.smallIcon_;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_ICONERASEBKGND:
      ++dialog.iconBackgroundErasures_;
      return 1;
    default:
      return 0;
  }
}

BOOL HeadlessBackend::PeekMessage(MSG* /*message*/, HWND /*window*/, UINT /*first*/, UINT /*last*/, UINT /*removal*/) {
  // There is no input queue here, so a handler that polls for waiting input finds none.
  return FALSE;
}

HWND HeadlessBackend::GetDlgItem(HWND dialog, int id) {
  HeadlessDialog* found = FindDialog(dialog);
  if (found == nullptr) return nullptr;
  HeadlessDialog::Window* control = found->FindControl(id);
  return control != nullptr ? found->HandleOf(*control) : nullptr;
}

int HeadlessBackend::GetDlgCtrlID(HWND control) {
  const Found found = Find(control);
  // A dialog gives 0, as an unknown handle does.
  return found.window != nullptr && found.window->control != nullptr ? found.window->control->id : 0;
}

BOOL HeadlessBackend::EnableWindow(HWND window, BOOL enable) {
  const Found found = Find(window);
  if (found.window == nullptr) return FALSE;
  // The result tells the state before the call, in the Win32 sense: disabling an enabled window
  // returns FALSE, enabling it again returns TRUE.
  const BOOL wasDisabled = found.window->enabled ? FALSE : TRUE;
  found.window->enabled = enable != FALSE;
  // A window that is disabled loses the keyboard focus.
  if (!found.window->enabled && focus_ == window) focus_ = nullptr;
  return wasDisabled;
}

BOOL HeadlessBackend::IsWindowEnabled(HWND window) {
  const Found found = Find(window);
  return found.window != nullptr && found.window->enabled ? TRUE : FALSE;
}

BOOL HeadlessBackend::SetWindowText(HWND window, std::u16string_view text) {
  const Found found = Find(window);
  if (found.window == nullptr) return FALSE;
  found.dialog->SetFieldText(*found.window, std::u16string(text));
  return TRUE;
}

std::u16string HeadlessBackend::GetWindowText(HWND window) {
  const Found found = Find(window);
  return found.window != nullptr ? found.window->text : std::u16string();
}

HWND HeadlessBackend::SetFocus(HWND window) {
  HWND previous = focus_;
  if (window == nullptr) {
    focus_ = nullptr;
  } else if (Find(window).window != nullptr) {
    focus_ = window;
  } else {
    // An unknown handle leaves the focus where it was. Null is also the result when nothing had
    // the focus before, so it does not by itself mean failure.
    return nullptr;
  }
  return previous;
}

HWND HeadlessBackend::GetFocus() { return focus_; }

BOOL HeadlessBackend::IsIconic(HWND window) {
  HeadlessDialog* dialog = FindDialog(window);
  return dialog != nullptr && dialog->minimised_ ? TRUE : FALSE;
}

BOOL HeadlessBackend::GetClientRect(HWND window, RECT* rect) {
  const Found found = Find(window);
  if (found.window == nullptr || rect == nullptr) return FALSE;
  // Moved to the origin, with no frame taken off: a window at left 10, top 20, right 60, bottom 34
  // gives 0, 0, 50, 14.
  const RECT& place = found.window->rect;
  *rect = RECT{0, 0, place.right - place.left, place.bottom - place.top};
  return TRUE;
}

// Nothing is painted and no WM_PAINT is sent; the result only tells whether the window exists.
BOOL HeadlessBackend::UpdateWindow(HWND window) { return Find(window).window != nullptr ? TRUE : FALSE; }

BOOL HeadlessBackend::RedrawWindow(HWND window, UINT /*flags*/) {
  return Find(window).window != nullptr ? TRUE : FALSE;
}

HCURSOR HeadlessBackend::SetCursor(HCURSOR cursor) { return std::exchange(cursor_, cursor); }

BOOL HeadlessBackend::SetToolTipText(HWND window, std::u16string_view text) {
  const Found found = Find(window);
  if (found.window == nullptr) return FALSE;
  found.window->toolTip = std::u16string(text);
  return TRUE;
}

// A dialog's device context is its handle: drawing on it is recorded on
// the dialog while it paints.
HDC HeadlessBackend::BeginPaint(HWND window, PAINTSTRUCT* paint) {
  HeadlessDialog* dialog = FindDialog(window);
  if (dialog == nullptr || paint == nullptr) return nullptr;
  // DrawIcon accepts the context only while this is set, that is, until EndPaint.
  dialog->painting_ = true;
  *paint = PAINTSTRUCT{};
  paint->hdc = reinterpret_cast<HDC>(window);
  GetClientRect(window, &paint->rcPaint);
  return paint->hdc;
}

BOOL HeadlessBackend::EndPaint(HWND window, const PAINTSTRUCT* /*paint*/) {
  HeadlessDialog* dialog = FindDialog(window);
  if (dialog == nullptr) return FALSE;
  dialog->painting_ = false;
  return TRUE;
}

BOOL HeadlessBackend::DrawIcon(HDC dc, int x, int y, HICON icon) {
  // Undoes the cast made in BeginPaint, so the context leads straight back to its dialog.
  HeadlessDialog* dialog = FindDialog(reinterpret_cast<HWND>(dc));
  if (dialog == nullptr || !dialog->painting_ || icon == nullptr) return FALSE;
  dialog->drawnIcons_.push_back({x, y, icon});
  return TRUE;
}

int HeadlessBackend::ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Each box is recorded, whether or not it is also printed. Null text or caption is stored as an
  // empty string.
  boxes_.push_back({owner, TextOf(text), TextOf(caption), type});
  if (boxOutput_ == BoxOutput::PrintToStandardError) {
    const std::string line =
        posix::WideToPathBytes(boxes_.back().caption) + ": " + posix::WideToPathBytes(boxes_.back().text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  // The box counts as answered at once: nothing waits, and the owner is not disabled.
  return IDOK;
}

}  // namespace ui_port
