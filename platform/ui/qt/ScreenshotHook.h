// Pictures of a dialog for the documentation, taken from the real program.
//
// With VORLANE_SCREENSHOT_DIR set, a dialog that starts running is grabbed
// into that folder as vorlane-start.png shortly after it appears. If
// VORLANE_SCREENSHOT_DROP names files (one path a line), they are then
// dropped on the window as a file manager drops them, and the window is
// grabbed again as vorlane-drop.png. If VORLANE_SCREENSHOT_TRIM is set, the
// window's first enabled push button is then clicked, and while the click
// is handled every repaint made at once (UpdateWindow, RedrawWindow) is grabbed as
// vorlane-busy.png: the last one stays. Then the dialog is closed as by its
// close box. Without the variable nothing happens.
#pragma once

class QWidget;

namespace ui_qt {

class DialogWindow;

void ScheduleScreenshots(DialogWindow& window);

// Called after window has been repainted at once.
void GrabRepaintWhileBusy(QWidget& window);

}  // namespace ui_qt
