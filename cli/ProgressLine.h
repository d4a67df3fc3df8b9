// One line on a terminal that shows which file is being trimmed, rewritten
// in place for each file and wiped when the batch ends, so that whatever is
// printed afterwards starts on a clean line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vorlane_cli {

class ProgressLine {
 public:
  // Shows nothing unless enabled; see ShouldShowProgress. The verb leads
  // the line: "Trimming", "Checking".
  ProgressLine(std::FILE* stream, bool enabled, std::string_view verb);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // File number (counted from 1) of count; name is path bytes, shown
  // escaped for the terminal.
  void Show(int number, int count, std::string_view name);
  // Wipes the line, if one is shown.
  void Clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  std::string verb_;
  bool shown_ = false;
};

// True when the stream is a terminal and the user did not ask for quiet.
bool ShouldShowProgress(std::FILE* stream, bool quiet);

// "Trimming file 3 of 10: name", cut at the front of the name to fit in
// columns (counted as characters), so that the line never wraps. The name
// is UTF-8.
std::string ProgressText(std::string_view verb, int number, int count, std::string_view name, int columns);

}  // namespace vorlane_cli
