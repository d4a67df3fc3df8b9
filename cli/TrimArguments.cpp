#include "TrimArguments.h"

#include <array>
#include <limits>

namespace vorlane_cli {
namespace {

struct MarginOption {
  std::string_view longName;
  char shortName;
  std::int32_t MarginArguments::*field;
};

constexpr std::array<MarginOption, 4> kMarginOptions{{
    {"--top", 't', &MarginArguments::top},
    {"--bottom", 'b', &MarginArguments::bottom},
    {"--left", 'l', &MarginArguments::left},
    {"--right", 'r', &MarginArguments::right},
}};

const MarginOption* FindLongMargin(std::string_view name) {
  for (const MarginOption& option : kMarginOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const MarginOption* FindShortMargin(char name) {
  for (const MarginOption& option : kMarginOptions) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

std::int32_t MarginValue(std::string_view optionName, std::string_view text) {
  const std::optional<std::int32_t> value = ParseMargin(text);
  if (!value) {
    throw UsageError("the value of " + std::string(optionName) + " must be a whole number from " +
                     std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
                     std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not '" + std::string(text) + "'");
  }
  return *value;
}

// Reads the arguments one by one, keeping the position of the next one.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  TrimArguments Read() {
    TrimArguments result;
    bool optionsEnded = false;
    while (next_ < arguments_.size()) {
      const std::string& argument = arguments_[next_++];
      if (optionsEnded || !LooksLikeOption(argument)) {
        result.files.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "--help" || argument == "-h") {
        result.action = TrimArguments::Action::ShowHelp;
        return result;
      } else if (argument == "--version") {
        result.action = TrimArguments::Action::ShowVersion;
        return result;
      } else if (argument == "--quiet" || argument == "-q") {
        result.quiet = true;
      } else if (argument.starts_with("--")) {
        ReadLongMargin(argument, result.margins);
      } else {
        ReadShortMargin(argument, result.margins);
      }
    }
    if (result.files.empty()) throw UsageError("no file given");
    return result;
  }

 private:
  // A lone "-" is a file name, as is anything that does not start with '-'.
  static bool LooksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

  // --top N or --top=N.
  void ReadLongMargin(std::string_view argument, MarginArguments& margins) {
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const MarginOption* option = FindLongMargin(name);
    if (option == nullptr) throw UsageError("unknown option '" + std::string(name) + "'");
    const std::string_view text = equals != std::string_view::npos ? argument.substr(equals + 1) : TakeValue(name);
    margins.*(option->field) = MarginValue(name, text);
  }

  // -t N or -tN.
  void ReadShortMargin(std::string_view argument, MarginArguments& margins) {
    const MarginOption* option = FindShortMargin(argument[1]);
    const std::string name(argument.substr(0, 2));
    if (option == nullptr) throw UsageError("unknown option '" + std::string(argument) + "'");
    const std::string_view text = argument.size() > 2 ? argument.substr(2) : TakeValue(name);
    margins.*(option->field) = MarginValue(name, text);
  }

  std::string_view TakeValue(std::string_view optionName) {
    if (next_ >= arguments_.size()) {
      throw UsageError("option " + std::string(optionName) + " needs a number");
    }
    return arguments_[next_++];
  }

  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

}  // namespace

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
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

TrimArguments ParseTrimArguments(const std::vector<std::string>& arguments) { return ArgumentReader(arguments).Read(); }

std::string UsageText() {
  return "Usage: vorlane-trim [--top N] [--bottom N] [--left N] [--right N] [--quiet] FILE...\n"
         "Trims fixed margins off BMP, GIF, PNG and JPEG files, in place.\n"
         "\n"
         "  -t, --top N      pixels to cut from the top (default 0)\n"
         "  -b, --bottom N   pixels to cut from the bottom (default 0)\n"
         "  -l, --left N     pixels to cut from the left (default 0)\n"
         "  -r, --right N    pixels to cut from the right (default 0)\n"
         "  -q, --quiet      no progress line\n"
         "  -h, --help       show this text\n"
         "      --version    show the version\n"
         "N is a whole number; a negative N widens the image instead.\n"
         "\n"
         "Files are trimmed in the order given; names that do not end in .bmp, .gif,\n"
         ".png or .jpg (in any case) are skipped. The first file that fails stops the\n"
         "batch: the files before it stay trimmed, the files after it are untouched.\n"
         "System errors are appended to Error.log beside the executable.\n"
         "\n"
         "Exit status: 0 every file trimmed; 1 a user error, or no file left to trim;\n"
         "2 a system error; 64 a usage error.\n";
}

}  // namespace vorlane_cli
