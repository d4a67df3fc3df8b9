/*
 * Writes a progress line that replaces itself on the terminal. Show escapes the name, has
 * ProgressText fit it to the current width and writes it behind the wipe sequence; Clear writes
 * that sequence alone. The two share shown_, so a disabled or already wiped line writes nothing
 * when it is cleared or destroyed.
 */
#include "ProgressLine.h"

#include "TerminalText.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vorlane_cli {
namespace {

// Back to the first column, then erase to the end of the line.
constexpr std::string_view kWipeLine = "\r\x1b[K";
constexpr int kFallbackColumns = 80;

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

int CountCharacters(std::string_view text) {
  int count = 0;
  for (const char byte : text) {
    if (!IsUtf8Continuation(byte)) ++count;
  }
  return count;
}

// The last keep characters of text, not splitting a character.
std::string_view LastCharacters(std::string_view text, int keep) {
  std::size_t start = text.size();
  int kept = 0;
  while (start > 0 && kept < keep) {
    --start;
    // Going backwards, a character is complete at its first byte, the one that is not a
    // continuation.
    if (!IsUtf8Continuation(text[start])) ++kept;
  }
  return text.substr(start);
}

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  // Asked anew for each line, so a resized terminal counts from the next Show on; a reported width
  // of 0 falls back too.
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kFallbackColumns;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool enabled, std::string_view verb)
    : stream_(stream), enabled_(enabled), verb_(verb) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(int number, int count, std::string_view name) {
  if (!enabled_) return;
  const std::string line =
      std::string(kWipeLine) + ProgressText(verb_, number, count, EscapedForTerminal(name), TerminalColumns(stream_));
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fwrite(kWipeLine.data(), 1, kWipeLine.size(), stream_);
  std::fflush(stream_);
  shown_ = false;
}

bool ShouldShowProgress(std::FILE* stream, bool quiet) { return !quiet && isatty(fileno(stream)) == 1; }

std::string ProgressText(std::string_view verb, int number, int count, std::string_view name, int columns) {
  std::string text = std::string(verb) + " file " + std::to_string(number) + " of " + std::to_string(count) + ": ";
  // One column stays free: a line that fills the terminal exactly wraps on some.
  const int room = columns - 1 - CountCharacters(text);
  if (CountCharacters(name) <= room) return text.append(name);
  constexpr std::string_view kEllipsis = "...";
  // At 80 columns "Trimming file 3 of 10: " takes 23 and leaves room for 56; a 60-character name
  // keeps its last 53 behind the dots, 79 in all.
  const int keep = room - static_cast<int>(kEllipsis.size());
  if (keep > 0) text.append(kEllipsis).append(LastCharacters(name, keep));
  return text;
}

}  // namespace vorlane_cli
