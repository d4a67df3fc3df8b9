// vorlane-trim's manual page, its bash completion and the README's section
// on it: each renders or runs, and all name the options that --help names.
#include "cli/CommandFixture.h"
#include "gdiplus/ImageFormats.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Long option names and their short forms ('\0' for none), as --help lists them.
using OptionNames = std::map<std::string, char>;

OptionNames OptionsOfHelp(const std::string& help) {
  OptionNames options;
  const std::regex line(R"(^  (?:-(\S), |    )(--[a-z-]+))");
  for (const std::string& text : Lines(help)) {
    std::smatch match;
    if (std::regex_search(text, match, line)) options[match[2]] = match[1].matched ? match[1].str()[0] : '\0';
  }
  return options;
}

// The words a bash completion of the command line offers, in bash-completion's
// own set-up.
std::vector<std::string> Complete(const fs::path& folder, const std::string& commandLine) {
  const std::string script =
      "source /usr/share/bash-completion/bash_completion && source \"$1\" && "
      "COMP_LINE=\"$2\" && COMP_POINT=${#COMP_LINE} && read -ra COMP_WORDS <<<\"$2\" && "
      "{ [[ $2 != *' ' ]] || COMP_WORDS+=(''); } && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
      "_vorlane_trim vorlane-trim \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\" && "
      "{ [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\\n' \"${COMPREPLY[@]}\"; }";
  const ChildResult result = RunChild("/bin/bash", {"-c", script, "bash", VORLANE_COMPLETION, commandLine}, folder);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  std::vector<std::string> words = Lines(result.standardOutput);
  std::sort(words.begin(), words.end());
  return words;
}

class DocumentationTest : public CommandTest {
 protected:
  OptionNames HelpOptions() const {
    const ChildResult help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    return OptionsOfHelp(help.standardOutput);
  }
};

TEST_F(DocumentationTest, TheManualPageRendersWithoutWarnings) {
  const ChildResult result =
      RunChild("/usr/bin/groff", {"-man", "-Tutf8", "-wall", "-z", VORLANE_MANUAL_PAGE}, Files());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(ReadText(VORLANE_MANUAL_PAGE).find("\"Vorlane " VORLANE_VERSION "\""), std::string::npos);
}

TEST_F(DocumentationTest, HelpManualPageAndReadmeNameTheSameOptions) {
  const OptionNames options = HelpOptions();
  ASSERT_TRUE(options.contains("--jobs")) << "--help lists no options";

  // Each option is one item of the manual page's option list, as
  // "\fB\-t\fR, \fB\-\-top\fR" or "\fB\-\-version\fR".
  const std::string page = ReadText(VORLANE_MANUAL_PAGE);
  const std::regex pageItem(R"(\.TP\n\\fB\\-(?:(\S)\\fR, \\fB\\-)?\\-([a-z\\-]+)\\fR)");
  OptionNames pageOptions;
  for (std::sregex_iterator at(page.begin(), page.end(), pageItem), end; at != end; ++at) {
    pageOptions[std::regex_replace((*at)[2].str(), std::regex(R"(\\-)"), "-").insert(0, "--")] =
        (*at)[1].matched ? (*at)[1].str()[0] : '\0';
  }
  EXPECT_EQ(pageOptions, options);

  // Each option is one row of the README's table, as "| `-t`, `--top N` |"
  // or "| `--version` |".
  const std::string readme = ReadText(VORLANE_README);
  const std::regex readmeRow(R"(\n\| (?:`-(\S)`, )?`(--[a-z-]+)[^`]*` \|)");
  OptionNames readmeOptions;
  for (std::sregex_iterator at(readme.begin(), readme.end(), readmeRow), end; at != end; ++at) {
    readmeOptions[(*at)[2]] = (*at)[1].matched ? (*at)[1].str()[0] : '\0';
  }
  EXPECT_EQ(readmeOptions, options);
}

// The whole numbers of a text, in order.
std::vector<int> NumbersIn(const std::string& text) {
  std::vector<int> numbers;
  const std::regex number(R"(\b\d+\b)");
  for (std::sregex_iterator at(text.begin(), text.end(), number), end; at != end; ++at) {
    numbers.push_back(std::stoi(at->str()));
  }
  return numbers;
}

// The part of text from start up to end (or the end of text).
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  return text.substr(from, text.find(end, from + start.size()) - from);
}

TEST_F(DocumentationTest, HelpManualPageAndReadmeListTheSameExitStatuses) {
  const ChildResult help = Run({"--help"});
  const std::vector<int> statuses = NumbersIn(Between(help.standardOutput, "Exit status:", "\n\n"));
  EXPECT_EQ(statuses, (std::vector<int>{0, 1, 2, 64, 130, 143}));

  // One ".TP" item a status, as ".B 64".
  const std::string page = Between(ReadText(VORLANE_MANUAL_PAGE), ".SH EXIT STATUS\n", "\n.SH ");
  const std::regex pageItem(R"(\.TP\n\.B (\d+)\n)");
  std::vector<int> pageStatuses;
  for (std::sregex_iterator at(page.begin(), page.end(), pageItem), end; at != end; ++at) {
    pageStatuses.push_back(std::stoi((*at)[1]));
  }
  EXPECT_EQ(pageStatuses, statuses);

  EXPECT_EQ(NumbersIn(Between(ReadText(VORLANE_README), "- **Exit status**", "\n\n")), statuses);
}

TEST_F(DocumentationTest, TheCompletionOffersEveryOptionThenImagesAndFolders) {
  std::vector<std::string> longOptions;
  for (const auto& [name, shortName] : HelpOptions()) longOptions.push_back(name);
  EXPECT_EQ(Complete(Files(), "vorlane-trim --"), longOptions);

  for (const char* name : {"a.png", "B.JPG", "c.Bmp", "d.gif", "notes.txt", "photo.jpeg"}) {
    test_support::WriteFileText(File(name), "");
  }
  fs::create_directory(File("sub"));
  EXPECT_EQ(Complete(Files(), "vorlane-trim -t 5 "),
            (std::vector<std::string>{"B.JPG", "a.png", "c.Bmp", "d.gif", "sub"}));
  EXPECT_EQ(Complete(Files(), "vorlane-trim --files-from "),
            (std::vector<std::string>{"B.JPG", "a.png", "c.Bmp", "d.gif", "notes.txt", "photo.jpeg", "sub"}));
  EXPECT_EQ(Complete(Files(), "vorlane-trim --jobs "), std::vector<std::string>{});
  EXPECT_EQ(Complete(Files(), "vorlane-trim -o "), std::vector<std::string>{"sub"});
}

// The build writes the manual page's list and the completion's pattern from
// the format table: every row's selected extension, in any case, and no
// other extension of the row.
TEST_F(DocumentationTest, TheManualPageAndTheCompletionFollowTheFormatTable) {
  std::vector<std::string> names;
  std::vector<std::string> selected;
  std::vector<std::string_view> formatNames;
  for (const image_formats::ImageFormat& format : image_formats::kImageFormats) {
    const std::string extension(image_formats::SelectedExtension(format));
    selected.push_back(extension);
    formatNames.push_back(format.name);
    std::string upper = extension;
    for (char& unit : upper) unit = static_cast<char>(std::toupper(static_cast<unsigned char>(unit)));
    for (const std::string& name : {"lower." + extension, "UPPER." + upper}) {
      test_support::WriteFileText(File(name), "");
      names.push_back(name);
    }
    std::istringstream others{std::string(format.extensions)};
    for (std::string other; others >> other;) {
      if (other != extension) test_support::WriteFileText(File("other." + other), "");
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Complete(Files(), "vorlane-trim "), names);

  // The list is the lines between "Only names ending in" and "(in any letter
  // case)", one ".BR .bmp ," or ".B .jpg" an extension.
  const std::string page = ReadText(VORLANE_MANUAL_PAGE);
  const std::size_t listStart = page.find("Only names ending in\n");
  const std::size_t listEnd = page.find("(in any letter case)", listStart);
  ASSERT_NE(listEnd, std::string::npos);
  const std::string list = page.substr(listStart, listEnd - listStart);
  const std::regex item(R"(\n\.BR? \.([a-z0-9]+))");
  std::vector<std::string> listed;
  for (std::sregex_iterator at(list.begin(), list.end(), item), end; at != end; ++at) listed.push_back((*at)[1]);
  EXPECT_EQ(listed, selected);
  EXPECT_NE(page.find("every " + image_formats::ListText(formatNames, "and") + " file"), std::string::npos);
}

}  // namespace
}  // namespace cli_test
