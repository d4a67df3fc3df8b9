/*
 * Takes over as message box sink and puts the previous one back at the end, so nested recorders
 * must end innermost first.
 */
#include "support/RecordingMessageBoxes.h"

namespace test_support {

RecordingMessageBoxes::RecordingMessageBoxes() : previous_(win32_port::SetMessageBoxSink(this)) {}

RecordingMessageBoxes::~RecordingMessageBoxes() { win32_port::SetMessageBoxSink(previous_); }

int RecordingMessageBoxes::ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Null pointers are recorded as empty text.
  boxes_.push_back({owner, text != nullptr ? text : u"", caption != nullptr ? caption : u"", type});
  return IDOK;
}

}  // namespace test_support
