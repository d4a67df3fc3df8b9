// Where a batch run with --output-dir writes its copies: each file under its
// own name in the output folder, and never over a file of the run.
#pragma once

#include <string>
#include <vector>

namespace vorlane_cli {

struct OutputFile {
  std::string path;     // the folder, a slash and the file's own name
  std::string refusal;  // why nothing may be written there; empty when it may
};

// Why folder cannot take the copies ("no such folder", "not a folder", or
// the system's text); empty when it can.
std::string OutputFolderProblem(const std::string& folder);

// The output of each file (path bytes), in list order; none when folder is
// empty (a trim in place). A file's name is the bytes after its last
// slash. A name that an earlier file of the run has is refused, and so is
// an output that is already another file of the run (as a link to it, or
// that file itself): the copy would overwrite it.
std::vector<OutputFile> OutputFiles(const std::vector<std::string>& files, const std::string& folder);

}  // namespace vorlane_cli
