// The command line of vorlane-trim: four margins, how to run the batch, and
// the files to trim, in the order given.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane_cli {

struct MarginArguments {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

struct TrimArguments {
  enum class Action { Trim, ShowHelp, ShowVersion };

  Action action = Action::Trim;
  MarginArguments margins;
  int jobs = 1;  // 0: one per core
  bool keepGoing = false;
  bool dryRun = false;
  bool verbose = false;
  bool quiet = false;
  bool nullSeparated = false;          // the file lists' names end with NUL
  std::vector<std::string> fileLists;  // --files-from, in order; "-" is standard input
  std::string outputDir;               // --output-dir: bytes; empty to trim in place
  std::vector<std::string> files;      // as given: bytes, not yet text
};

// A command line that cannot be run; what() says why, in one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole decimal number in the signed 32-bit range, with an optional sign
// and nothing else around it; nothing for any other text.
std::optional<std::int32_t> ParseMargin(std::string_view text);

// Reads the arguments after the program name. --help and --version end the
// reading where they stand; "--" makes every later argument a file name.
// Throws UsageError.
TrimArguments ParseTrimArguments(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

// The two lines that follow a usage error's message.
std::string UsageHint();

}  // namespace vorlane_cli
