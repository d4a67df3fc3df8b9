/*
 * Sets up a program folder and a files folder for each test, and gives the tests helpers to build
 * arguments and to take output and folders apart.
 */
#include "cli/CommandFixture.h"

#include <algorithm>

namespace cli_test {

namespace fs = std::filesystem;

Arguments WithMargins(const Arguments& rest) {
  Arguments arguments = {"--top", "10", "--bottom", "20", "--left", "5", "--right", "15"};
  arguments.insert(arguments.end(), rest.begin(), rest.end());
  return arguments;
}

// Overlapping matches count, as the search moves on by one character: "aa" is found twice in
// "aaa".
std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // A last line without a line feed still counts, but a final line feed adds no empty line: "a\nb"
  // gives two lines, "a\n" one.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

CommandTest::CommandTest() {
  // The folder must exist before the copy, which does not create it.
  fs::create_directory(ProgramFolder());
  fs::create_directory(Files());
  fs::copy_file(VORLANE_TRIM_PATH, Program());
}

void CommandTest::WriteJunk(const std::string& name) const { test_support::WriteFileText(File(name), "not an image"); }

std::vector<std::string> CommandTest::FolderListing() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Files())) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cli_test
