// Pictures of a dialog for the documentation, taken from the real program.
//
// With VORLANE_SCREENSHOT_DIR set, a dialog that starts running is grabbed
// into that folder as vorlane-start.png shortly after it appears. If
// VORLANE_SCREENSHOT_DROP names files (one path a line), they are then
// dropped on the window as a file manager drops them, and the window is
// grabbed again as vorlane-drop.png. Then the dialog is closed as by its
// close box. Without the variable nothing happens.
#pragma once

namespace ui_qt {

class DialogWindow;

void ScheduleScreenshots(DialogWindow& window);

}  // namespace ui_qt
