// The window system under the framework: what a back end (Qt or headless)
// implements, and how one is chosen.
//
// A back end is the Win32 window sink (win32/UserWindows.h: control text,
// enabling, focus, icons, painting, metrics) and the message box sink
// (win32/User32.h: a modal box owned by its window, no icon, one OK
// button), plus the life of a dialog: create it from a template, run it
// modally, end it, destroy it.
//
// Handles: the back end makes the HWND of the dialog and of each of its
// controls; GetDlgItem(dialog, id) finds a control. Labels (IDC_STATIC)
// have handles too but are never asked for.
//
// Life of a dialog, as the framework drives it:
//   1. CreateDialogWindow: the window and its controls exist, hidden, with
//      the template's texts, styles and rectangles. Nothing is sent yet.
//   2. The framework sends itself WM_INITDIALOG and then sets the focus
//      (SetFocus) to the first enabled control with WS_TABSTOP.
//   3. RunModal shows the dialog (disabling its owner, if any) and turns
//      user input into messages to the dialog's procedure, until EndModal.
//   4. DestroyDialogWindow.
//
// User input becomes these messages to the dialog (SendMessage on the
// dialog, which reaches the procedure given to CreateDialogWindow):
//   - files dropped on a dialog whose template has WS_EX_ACCEPTFILES, as a
//     list of UTF-16 paths in the order given (posix/PathText.h for the
//     bytes of a Linux path): WM_DROPFILES with
//     wParam = win32_port::MakeDropHandle(paths); the handler releases it
//     with DragFinish;
//   - a click on an enabled push button: WM_COMMAND with
//     wParam = MAKEWPARAM(id, BN_CLICKED), lParam = the button's HWND;
//   - Enter: when the focus is on a push button, that button's click as
//     above; otherwise WM_COMMAND with MAKEWPARAM(IDOK, BN_CLICKED), lParam 0
//     (the template has no default button);
//   - Esc and the close box: WM_COMMAND with MAKEWPARAM(IDCANCEL,
//     BN_CLICKED), lParam 0;
//   - a change of an edit field's text, typed, pasted or set with
//     SetWindowText (not the template's text it starts with): WM_COMMAND
//     with wParam = MAKEWPARAM(id, EN_CHANGE), lParam = the field's HWND;
//   - painting: WM_PAINT; within it the handler calls BeginPaint/EndPaint
//     and may DrawIcon on the context; an unhandled WM_PAINT reaches
//     DefaultProcedure, which paints the dialog as usual.
// While a handler runs, what the user does waits in the window system; a
// handler may look at the keyboard and mouse input that waits, and take it
// away, with PeekMessageW. UpdateWindow paints at once, from inside a
// handler; RedrawWindow with RDW_UPDATENOW first takes in what waits but
// the user's input, the timers and the sockets (the window system's
// requests to repaint, events the program posted), then paints. A static
// control with SS_PATHELLIPSIS shows a text that is too long with "…" in
// its middle.
// Edit fields with ES_NUMBER take only the digits 0-9 from the keyboard;
// pasted text is taken as it is. Tab moves the focus through the
// WS_TABSTOP controls in template order.
//
// Only the thread that runs the dialog calls a back end.
#pragma once

#include "ui/DialogTemplate.h"
#include "win32/User32.h"
#include "win32/UserWindows.h"

#include <memory>

namespace ui_port {

class WindowBackend : public win32_port::WindowSink, public win32_port::MessageBoxSink {
 public:
  // The icon sizes of every back end: 32 x 32 and 16 x 16 pixels.
  static constexpr int kIconSize = 32;
  static constexpr int kSmallIconSize = 16;

  // SM_CXICON / SM_CYICON and SM_CXSMICON / SM_CYSMICON; 0 for other indexes.
  int GetSystemMetrics(int index) override;

  // Creates the dialog and its controls from dialogTemplate, not yet shown;
  // owner may be null. Every message to the dialog goes to procedure until
  // the dialog is destroyed. Null when the window cannot be made.
  virtual HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                                  win32_port::WindowProcedure& procedure) = 0;
  // Shows the dialog and dispatches user input as messages until EndModal;
  // returns the result given to EndModal, or -1 when the loop cannot run.
  virtual INT_PTR RunModal(HWND dialog) = 0;
  // Ends the modal loop of dialog once the current message is handled.
  virtual void EndModal(HWND dialog, INT_PTR result) = 0;
  // Destroys the dialog and its controls; its handles are invalid afterwards.
  virtual void DestroyDialogWindow(HWND dialog) = 0;
};

// Installs a back end as the window sink and the message box sink for as
// long as it lives, and restores the previous ones afterwards. The
// framework finds the installed one with InstalledBackend().
class BackendInstallation {
 public:
  explicit BackendInstallation(WindowBackend& backend);
  ~BackendInstallation();
  BackendInstallation(const BackendInstallation&) = delete;
  BackendInstallation& operator=(const BackendInstallation&) = delete;

 private:
  WindowBackend* previousBackend_;
  win32_port::WindowSink* previousWindowSink_;
  win32_port::MessageBoxSink* previousMessageBoxSink_;
};

// The installed back end; null when none is.
WindowBackend* InstalledBackend();

// Called when no window system can be reached to show windows on (no
// display, or one that cannot be opened). It must end the process: if it
// returns, the process aborts.
using NoWindowSystemHandler = void (*)();

// The Qt 6 Widgets back end (library target ui_qt, in platform/ui/qt):
// real windows. argc and argv go to the Qt application object, which lives
// as long as the back end.
std::unique_ptr<WindowBackend> CreateQtBackend(int& argc, char** argv,
                                               NoWindowSystemHandler onNoWindowSystem = nullptr);

}  // namespace ui_port
