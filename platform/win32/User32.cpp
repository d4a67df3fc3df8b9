/*
 * Sends message boxes to one replaceable sink. The pointer to it is never null: it starts at the
 * standard-error sink and goes back there when null is installed, so MessageBoxW calls it
 * unchecked. Installed sinks are not owned here and must outlive their installation.
 */
#include "win32/User32.h"

#include "posix/PathText.h"

#include <cstdio>
#include <string>

namespace {

std::u16string_view TextOf(LPCWSTR text) { return text != nullptr ? std::u16string_view(text) : u""; }

class StandardErrorSink final : public win32_port::MessageBoxSink {
 public:
  int ShowMessageBox(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT /*type*/) override {
    const std::string line =
        posix::WideToPathBytes(TextOf(caption)) + ": " + posix::WideToPathBytes(TextOf(text)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Nobody can press a button here, so the box counts as confirmed at once.
    return IDOK;
  }
};

StandardErrorSink standardErrorSink;
win32_port::MessageBoxSink* installedSink = &standardErrorSink;

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return installedSink->ShowMessageBox(owner, text, caption, type);
}

namespace win32_port {

MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink) {
  MessageBoxSink* previous = installedSink;
  installedSink = sink != nullptr ? sink : &standardErrorSink;
  return previous;
}

}  // namespace win32_port
