// A batch of files trimmed (or checked) in list order, one or several at a
// time, with its messages, its summary and its exit status.
#pragma once

#include "app/trim/TrimImages.h"

#include <string>
#include <vector>

namespace vorlane_cli {

struct BatchOptions {
  TrimMargins margins{};
  int jobs = 1;  // files at once; 0 for one per core
  bool keepGoing = false;
  bool dryRun = false;
  bool verbose = false;
  bool quiet = false;
  std::string outputDir;  // where copies go (path bytes); empty: each file is trimmed in place
};

// Trims the files (path bytes, already selected) and returns the exit
// status: 0, 1 after a user error, 2 after a system error; with keepGoing
// the worst one met; 128 and the signal's number (130, 143) after Ctrl-C
// or SIGTERM.
//
// Files start in list order. Without keepGoing no file starts after the
// first failure is known, files already started finish, and only the first
// failing file in list order is reported. Each file's lines come out in
// list order: its message on standard error when it failed, its old and
// new size on standard output in a dry run or when verbose.
//
// On the first Ctrl-C or SIGTERM no file starts, the files started finish
// and are reported, and a line "interrupted: trimmed N, failed N, not
// started N" ends the run. A second one ends the process at once.
int RunBatch(const std::vector<std::string>& files, const BatchOptions& options);

}  // namespace vorlane_cli
