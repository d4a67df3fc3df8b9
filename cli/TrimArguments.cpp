/*
 * Turns the words of the command line into a TrimArguments, or throws UsageError at the first
 * thing wrong, and builds the help text. ArgumentReader walks the words once from left to right
 * and looks options up in the kOptions table, whose entries say whether a value follows and hold
 * the function that stores it. Checks that concern several options together wait until the words
 * are read, so they do not depend on option order. The help is written by hand apart from the
 * table, so the two must be changed together.
 */
#include "TrimArguments.h"

#include "app/trim/FormatTexts.h"

#include <array>
#include <limits>

namespace vorlane_cli {
namespace {

// The width the help's filled lines keep to.
constexpr std::size_t kHelpWidth = 78;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Text that is no number and a number below lowest get the same message, which names the option as
// the user typed it. With lowest 0, "-1" parses but fails the second test: "must be a whole number
// from 0 to 2147483647, not '-1'".
std::int32_t NumberValue(std::string_view optionName, std::string_view text, std::int32_t lowest) {
  const std::optional<std::int32_t> value = ParseMargin(text);
  if (!value || *value < lowest) {
    throw UsageError("the value of " + std::string(optionName) + " must be a whole number from " +
                     std::to_string(lowest) + " to " + std::to_string(std::numeric_limits<std::int32_t>::max()) +
                     ", not " + Quoted(text));
  }
  return *value;
}

std::int32_t MarginValue(std::string_view optionName, std::string_view text) {
  return NumberValue(optionName, text, std::numeric_limits<std::int32_t>::min());
}

// An option of the command line, and what it does to the arguments. An
// option with a value gets it as "--name VALUE", "--name=VALUE", "-x VALUE"
// or "-xVALUE".
struct Option {
  std::string_view longName;
  char shortName;  // '\0' when it has none
  enum class Value { None, Number, FileName } value;
  // name is the spelling found on the command line, "-t" or "--top", and is used in error
  // messages; value is empty for an option that takes none.
  void (*apply)(TrimArguments& arguments, std::string_view name, std::string_view value);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. An option given twice keeps its last value, except --files-from, which adds a list
// each time. The array's size must match the number of entries: a larger one would leave blank
// entries whose apply is null.
constexpr std::array<Option, 14> kOptions{{
    {"--top", 't', Option::Value::Number,
     [](TrimArguments& a, std::string_view n, std::string_view v) { a.margins.top = MarginValue(n, v); }},
    {"--bottom", 'b', Option::Value::Number,
     [](TrimArguments& a, std::string_view n, std::string_view v) { a.margins.bottom = MarginValue(n, v); }},
    {"--left", 'l', Option::Value::Number,
     [](TrimArguments& a, std::string_view n, std::string_view v) { a.margins.left = MarginValue(n, v); }},
    {"--right", 'r', Option::Value::Number,
     [](TrimArguments& a, std::string_view n, std::string_view v) { a.margins.right = MarginValue(n, v); }},
    {"--jobs", 'j', Option::Value::Number,
     [](TrimArguments& a, std::string_view n, std::string_view v) { a.jobs = NumberValue(n, v, 0); }},
    {"--keep-going", 'k', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.keepGoing = true; }},
    {"--dry-run", 'n', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.dryRun = true; }},
    {"--output-dir", 'o', Option::Value::FileName,
     [](TrimArguments& a, std::string_view, std::string_view v) { a.outputDir = v; }},
    {"--files-from", '\0', Option::Value::FileName,
     [](TrimArguments& a, std::string_view, std::string_view v) { a.fileLists.emplace_back(v); }},
    {"--null", '0', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.nullSeparated = true; }},
    {"--verbose", 'v', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.verbose = true; }},
    {"--quiet", 'q', Option::Value::None, [](TrimArguments& a, std::string_view, std::string_view) { a.quiet = true; }},
    {"--help", 'h', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.action = TrimArguments::Action::ShowHelp; }},
    {"--version", '\0', Option::Value::None,
     [](TrimArguments& a, std::string_view, std::string_view) { a.action = TrimArguments::Action::ShowVersion; }},
}};

// Names must match whole, so an abbreviation such as "--verb" is unknown.
const Option* FindLong(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const Option* FindShort(char name) {
  for (const Option& option : kOptions) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

// Reads the arguments one by one, keeping the position of the next one.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  TrimArguments Read() {
    TrimArguments result;
    bool optionsEnded = false;
    // Reading stops once --help or --version has been seen, so "--help --bogus" shows the help,
    // while "--bogus --help" throws. Letters that follow h in the same argument are still read:
    // "-hx" throws for x.
    while (next_ < arguments_.size() && result.action == TrimArguments::Action::Trim) {
      const std::string& argument = arguments_[next_++];
      // After "--" every argument is a file, even "-k" or a second "--".
      if (optionsEnded || !LooksLikeOption(argument)) {
        result.files.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument.starts_with("--")) {
        ReadLong(argument, result);
      } else {
        ReadShort(argument, result);
      }
    }
    // Returned before the checks below, since help and version need no file.
    if (result.action != TrimArguments::Action::Trim) return result;
    if (result.files.empty() && result.fileLists.empty()) throw UsageError("no file given");
    // Tested after the loop, because --null may stand before the --files-from it goes with.
    if (result.nullSeparated && result.fileLists.empty()) throw UsageError("option --null needs --files-from");
    return result;
  }

 private:
  // A lone "-" is a file name, as is anything that does not start with '-'.
  static bool LooksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

  void ReadLong(std::string_view argument, TrimArguments& result) {
    // The first '=' splits, so "--files-from=a=b" names the list "a=b". Without one, find gives
    // npos and substr takes the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const Option* option = FindLong(name);
    if (option == nullptr) throw UsageError("unknown option " + Quoted(name));
    if (option->value == Option::Value::None) {
      if (equals != std::string_view::npos) throw UsageError("option " + std::string(name) + " takes no value");
      option->apply(result, name, {});
      return;
    }
    // "--top=" has an empty value, not a missing one: the next argument is left alone and
    // ParseMargin refuses the empty text.
    const std::string_view value =
        equals != std::string_view::npos ? argument.substr(equals + 1) : TakeValue(*option, name);
    Apply(*option, name, value, result);
  }

  // "-k -v" or "-kv"; an option with a value takes the rest of the
  // argument ("-kj4") or, when nothing is left, the next argument.
  void ReadShort(std::string_view argument, TrimArguments& result) {
    // Walks the letters after the dash. For "-kj4", k is applied and the loop goes on; j then
    // takes the rest, "4", and reading of this argument ends. "-t-5" gives -5 the same way, but
    // "-j=4" fails, since its value is "=4".
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const Option* option = FindShort(argument[at]);
      // The braces make a string of these two characters; parentheses would mean the second one
      // repeated as many times as the code of '-'.
      const std::string name{'-', argument[at]};
      if (option == nullptr) {
        throw UsageError("unknown option " + Quoted(name) + (argument.size() > 2 ? " in " + Quoted(argument) : ""));
      }
      if (option->value == Option::Value::None) {
        option->apply(result, name, {});
        continue;
      }
      const std::string_view value = at + 1 < argument.size() ? argument.substr(at + 1) : TakeValue(*option, name);
      Apply(*option, name, value, result);
      return;
    }
  }

  // Long and short forms both pass here, so "--output-dir=" and "-o ''" fail alike. BatchOptions
  // takes an empty outputDir as a trim in place, so an empty name must not get through. An empty
  // number is left to ParseMargin.
  static void Apply(const Option& option, std::string_view name, std::string_view value, TrimArguments& result) {
    if (option.value == Option::Value::FileName && value.empty()) {
      throw UsageError("option " + std::string(name) + " needs a file name");
    }
    option.apply(result, name, value);
  }

  // Takes the next argument whatever it looks like, so that "--top -5" works; it follows that "-o
  // -k" names a folder "-k". Moving next_ past it keeps Read from seeing it again. The view points
  // into arguments_, not at a copy.
  std::string_view TakeValue(const Option& option, std::string_view name) {
    if (next_ >= arguments_.size()) {
      throw UsageError("option " + std::string(name) +
                       (option.value == Option::Value::Number ? " needs a number" : " needs a file name"));
    }
    return arguments_[next_++];
  }

  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

}  // namespace

// Takes one optional sign and then decimal digits, nothing else: "+5" is 5, while "", "-", "--5",
// " 5" and "0x5" give nothing.
std::optional<std::int32_t> ParseMargin(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a magnitude, so that the most negative value fits too.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    magnitude = magnitude * 10 + (digit - '0');
    // Tested after each digit, so magnitude is at most 2147483648 before the next multiplication
    // and cannot overflow 64 bits. "-2147483648" ends exactly at its limit and passes;
    // "2147483648" goes past the positive limit at its last digit.
    if (magnitude > limit) return std::nullopt;
  }
  // Negated while still 64 bits wide, because 2147483648 does not fit in 32 bits with a sign.
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

TrimArguments ParseTrimArguments(const std::vector<std::string>& arguments) { return ArgumentReader(arguments).Read(); }

// Format names and file extensions come from functions, so they are not spelled out here. Only the
// two paragraphs given to FilledLines are filled to kHelpWidth; the other lines are broken by hand
// and have to be kept short by hand.
std::string UsageText() {
  return "Usage: vorlane-trim [OPTION]... FILE...\n"
         "  or:  vorlane-trim [OPTION]... --files-from LIST [FILE]...\n"
         "Trims fixed margins off " +
         FormatNamesText("and") +
         " files, in place\n"
         "or, with -o, into copies in another folder.\n"
         "\n"
         "Margins (N is a whole number; a negative N widens the image instead):\n"
         "  -t, --top N            pixels to cut from the top (default 0)\n"
         "  -b, --bottom N         pixels to cut from the bottom (default 0)\n"
         "  -l, --left N           pixels to cut from the left (default 0)\n"
         "  -r, --right N          pixels to cut from the right (default 0)\n"
         "\n" +
         FilledLines(
             "A negative margin's border is transparent in truecolour images (8 or 16 bits a channel, "
             "gray with alpha and 16-bit gray among them) and in animations; a palette image (and a gray "
             "one of up to 8 bits) takes its palette's first fully transparent entry, or else entry 0, "
             "often an opaque colour; a JPEG has no transparency, so its border is black.",
             kHelpWidth) +
         "\n"
         "Batch:\n"
         "  -j, --jobs N           trim N files at once (default 1; 0: one per core)\n"
         "  -k, --keep-going       go on past a file that fails\n"
         "  -n, --dry-run          load and crop each file, print its old and new size,\n"
         "                         write no image\n"
         "  -o, --output-dir DIR   write each trimmed image to DIR under its own name,\n"
         "                         leaving the FILEs as they are\n"
         "      --files-from LIST  also trim the files named in LIST, one a line\n"
         "                         ('-': standard input), after the FILEs\n"
         "  -0, --null             names in LIST end with a NUL byte (find -print0)\n"
         "\n"
         "Output:\n"
         "  -v, --verbose          print each trimmed file's old and new size\n"
         "  -q, --quiet            no progress line and no summary; errors still show\n"
         "  -h, --help             show this text\n"
         "      --version          show the version\n"
         "\n" +
         FilledLines("Files are trimmed in the order given; names that do not end in " + SelectedExtensionsText("or") +
                         " (in any case) are skipped. The first file that fails stops the batch: the files "
                         "before it stay trimmed, the files after it are untouched.",
                     kHelpWidth) +
         "With -j, no file starts after the first failure and the files already\n"
         "started finish, so files after the failed one may be trimmed too. With -k\n"
         "every file is tried, and a summary line ends the run.\n"
         "\n"
         "Messages go to standard error as 'vorlane-trim: FILE: TEXT'; in names,\n"
         "control characters and bytes that are not UTF-8 are shown as \\xNN, and a\n"
         "backslash as \\\\. A system error's full record goes to Error.log, beside the\n"
         "executable or in $XDG_STATE_HOME/vorlane/, and its message says which.\n"
         "\n"
         "Ctrl-C or SIGTERM: no file starts, the files being trimmed finish and are\n"
         "reported, and a summary line ends the run; a second one ends it at once.\n"
         "\n"
         "Exit status: 0 every file trimmed; 1 a user error, or no file left to trim;\n"
         "2 a system error; 64 a usage error; 130 after Ctrl-C, 143 after SIGTERM.\n"
         "With -k, the worst one met.\n";
}

// Repeats the first usage line of UsageText, so the two must change together.
std::string UsageHint() {
  return "Usage: vorlane-trim [OPTION]... FILE...\n"
         "Try 'vorlane-trim --help' for more.\n";
}

}  // namespace vorlane_cli
