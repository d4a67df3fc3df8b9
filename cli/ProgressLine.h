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
  // Shows nothing unless enabled; see ShouldShowProgress.
  ProgressLine(std::FILE* stream, bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // File number (counted from 1) of count; name is UTF-8.
  void Show(int number, int count, std::string_view name);
  // Wipes the line, if one is shown.
  void Clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool shown_ = false;
};

// True when the stream is a terminal and the user did not ask for quiet.
bool ShouldShowProgress(std::FILE* stream, bool quiet);

// "Trimming file 3 of 10: name", cut at the front of the name to fit in
// columns (counted as characters), so that the line never wraps.
std::string ProgressText(int number, int count, std::string_view name, int columns);

}  // namespace vorlane_cli
