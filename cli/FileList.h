// Lists of file names to trim, as find, ls or a script writes them: one
// name a line, or each name ended by a NUL byte (find -print0).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane_cli {

// A list that cannot be read; what() is "LIST: reason".
class FileListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names of the list at path ("-": standard input), in order, each ended
// by separator or by the end of the list. Empty names are left out; every
// other byte (a carriage return, a space) belongs to the name.
// Throws FileListError.
std::vector<std::string> ReadFileList(const std::string& path, char separator);

}  // namespace vorlane_cli
