// Records every message box instead of showing it, for as long as it lives.
#pragma once

#include "win32/User32.h"

#include <string>
#include <vector>

namespace test_support {

struct RecordedBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT style;
};

class RecordingMessageBoxes final : public win32_port::MessageBoxSink {
 public:
  RecordingMessageBoxes();
  ~RecordingMessageBoxes() override;
  RecordingMessageBoxes(const RecordingMessageBoxes&) = delete;
  RecordingMessageBoxes& operator=(const RecordingMessageBoxes&) = delete;

  int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;

  const std::vector<RecordedBox>& Boxes() const { return boxes_; }

 private:
  win32_port::MessageBoxSink* previous_;
  std::vector<RecordedBox> boxes_;
};

}  // namespace test_support
