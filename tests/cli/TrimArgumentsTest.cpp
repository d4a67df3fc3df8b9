/*
 * Pins down how the command line becomes a TrimArguments value, and which command lines raise
 * UsageError instead. ParseMargin is tested first on single number texts; ParseTrimArguments is
 * then tested on whole argument lists, covering defaults, the spellings of each option, bundling,
 * "--" and the help and version actions. The tables at either end feed parameterized tests, and
 * the refused command lines are matched by a part of their message.
 */
#include "TrimArguments.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vorlane_cli {
namespace {

using Arguments = std::vector<std::string>;

struct MarginCase {
  const char* text;
  // Holds nullopt where the text must be refused, which keeps a refusal distinct from a valid 0.
  std::optional<std::int32_t> expected;
};

// The quotes make empty texts and outer spaces visible in the test output.
void PrintTo(const MarginCase& margin, std::ostream* out) { *out << '\'' << margin.text << '\''; }

class ParseMarginTest : public testing::TestWithParam<MarginCase> {};

TEST_P(ParseMarginTest, ReadsOnlyWholeNumbersInTheSigned32BitRange) {
  EXPECT_EQ(ParseMargin(GetParam().text), GetParam().expected) << "text: '" << GetParam().text << "'";
}

// The limits are tried on both sides: 2147483647 is read and 2147483648 refused. Length alone is
// no reason to refuse, since leading zeros may exceed any digit count, while twenty nines overflow
// even 64 bits. Only ASCII digits after at most one sign count, so spaces, hex, exponents and
// Arabic digits are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMarginTest,
    testing::Values(MarginCase{"0", 0}, MarginCase{"15", 15}, MarginCase{"007", 7}, MarginCase{"+3", 3},
                    MarginCase{"-5", -5}, MarginCase{"2147483647", std::numeric_limits<std::int32_t>::max()},
                    MarginCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                    MarginCase{"00000000000000000000012", 12}, MarginCase{"2147483648", std::nullopt},
                    MarginCase{"-2147483649", std::nullopt}, MarginCase{"99999999999999999999", std::nullopt},
                    MarginCase{"", std::nullopt}, MarginCase{"-", std::nullopt}, MarginCase{"+-1", std::nullopt},
                    MarginCase{"1.5", std::nullopt}, MarginCase{"1e3", std::nullopt}, MarginCase{"0x10", std::nullopt},
                    MarginCase{" 1", std::nullopt}, MarginCase{"1 ", std::nullopt}, MarginCase{"ten", std::nullopt},
                    MarginCase{"١٢", std::nullopt}));

TEST(ParseTrimArgumentsTest, MissingMarginsAreZeroAndFilesKeepTheirOrder) {
  // A lone "-" is kept as a file name here and not taken for an option.
  const TrimArguments parsed = ParseTrimArguments({"b.png", "a.JPG", "-", "c.bmp"});
  EXPECT_EQ(parsed.action, TrimArguments::Action::Trim);
  EXPECT_EQ(parsed.margins.top, 0);
  EXPECT_EQ(parsed.margins.bottom, 0);
  EXPECT_EQ(parsed.margins.left, 0);
  EXPECT_EQ(parsed.margins.right, 0);
  EXPECT_EQ(parsed.jobs, 1);
  EXPECT_FALSE(parsed.keepGoing);
  EXPECT_FALSE(parsed.dryRun);
  EXPECT_FALSE(parsed.verbose);
  EXPECT_FALSE(parsed.quiet);
  EXPECT_TRUE(parsed.fileLists.empty());
  EXPECT_EQ(parsed.outputDir, "");
  EXPECT_EQ(parsed.files, (Arguments{"b.png", "a.JPG", "-", "c.bmp"}));
}

TEST(ParseTrimArgumentsTest, ReadsTheBatchOptionsInEachSpelling) {
  // All four lists mean the same, so one set of expectations serves them. In the last, -knvq0oout
  // sets five flags, and then o takes the rest of the word, "out", as its value.
  const std::vector<Arguments> spellings = {
      {"--jobs", "4", "--keep-going", "--dry-run", "--verbose", "--quiet", "--null", "--files-from", "a.lst",
       "--files-from=-", "--output-dir", "out"},
      {"-j", "4", "-k", "-n", "-v", "-q", "-0", "--files-from", "a.lst", "--files-from", "-", "-o", "out"},
      {"-j4", "--files-from=a.lst", "-knvq0", "--files-from", "-", "--output-dir=out"},
      {"-j4", "--files-from=a.lst", "-knvq0oout", "--files-from", "-"},
  };
  for (const Arguments& arguments : spellings) {
    const TrimArguments parsed = ParseTrimArguments(arguments);
    EXPECT_EQ(parsed.jobs, 4);
    EXPECT_TRUE(parsed.keepGoing);
    EXPECT_TRUE(parsed.dryRun);
    EXPECT_TRUE(parsed.verbose);
    EXPECT_TRUE(parsed.quiet);
    EXPECT_TRUE(parsed.nullSeparated);
    // The option adds to a list instead of replacing the earlier value, and the order given is
    // kept.
    EXPECT_EQ(parsed.fileLists, (Arguments{"a.lst", "-"}));
    EXPECT_EQ(parsed.outputDir, "out");
    EXPECT_TRUE(parsed.files.empty());
  }
  // Zero is a valid job count; the usage cases below show that -1 is not.
  EXPECT_EQ(ParseTrimArguments({"-j0", "a.png"}).jobs, 0);
}

TEST(ParseTrimArgumentsTest, ReadsEveryFormOfTheMarginOptions) {
  // The last list puts the file before the options, so a file name does not end option parsing.
  const std::vector<Arguments> spellings = {
      {"--top", "10", "--bottom", "20", "--left", "5", "--right", "15", "x.png"},
      {"--top=10", "--bottom=20", "--left=5", "--right=15", "x.png"},
      {"-t", "10", "-b", "20", "-l", "5", "-r", "15", "x.png"},
      {"-t10", "-b20", "-l5", "-r15", "x.png"},
      {"x.png", "-r", "15", "-l", "5", "-b", "20", "-t", "10"},
  };
  for (const Arguments& arguments : spellings) {
    const TrimArguments parsed = ParseTrimArguments(arguments);
    EXPECT_EQ(parsed.margins.top, 10);
    EXPECT_EQ(parsed.margins.bottom, 20);
    EXPECT_EQ(parsed.margins.left, 5);
    EXPECT_EQ(parsed.margins.right, 15);
    EXPECT_EQ(parsed.files, Arguments{"x.png"});
  }
}

TEST(ParseTrimArgumentsTest, BundledShortOptionsEndAtTheFirstThatTakesAValue) {
  // In -qt5 the t takes the remaining "5". In -kvl nothing follows the l, so it takes the next
  // argument, and "-3" is read as its value despite the leading dash.
  const TrimArguments parsed = ParseTrimArguments({"-qt5", "-kvl", "-3", "a.png"});
  EXPECT_TRUE(parsed.quiet);
  EXPECT_TRUE(parsed.keepGoing);
  EXPECT_TRUE(parsed.verbose);
  EXPECT_EQ(parsed.margins.top, 5);
  EXPECT_EQ(parsed.margins.left, -3);
  EXPECT_EQ(parsed.files, Arguments{"a.png"});
}

TEST(ParseTrimArgumentsTest, NegativeValuesAndRepeatsAreTakenAsGiven) {
  // A negative margin passes the parser, and when an option is repeated the last value wins: -t 1
  // followed by -t 2 gives 2.
  const TrimArguments parsed = ParseTrimArguments({"--left", "-4", "-t", "1", "-t", "2", "a.gif"});
  EXPECT_EQ(parsed.margins.left, -4);
  EXPECT_EQ(parsed.margins.top, 2);
}

TEST(ParseTrimArgumentsTest, DoubleDashMakesTheRestFileNames) {
  const TrimArguments parsed = ParseTrimArguments({"-q", "--", "--top", "-t5.png", "--help"});
  EXPECT_TRUE(parsed.quiet);
  EXPECT_EQ(parsed.margins.top, 0);
  // The "--" itself is dropped, and what follows is not examined, so "--help" does not change the
  // action.
  EXPECT_EQ(parsed.files, (Arguments{"--top", "-t5.png", "--help"}));
}

TEST(ParseTrimArgumentsTest, AFileListStandsInForTheFiles) {
  const TrimArguments parsed = ParseTrimArguments({"--files-from", "names.txt"});
  EXPECT_EQ(parsed.fileLists, Arguments{"names.txt"});
  // A list alone is enough: the "no file given" error is not raised although files is empty.
  EXPECT_TRUE(parsed.files.empty());
}

TEST(ParseTrimArgumentsTest, HelpAndVersionNeedNoFiles) {
  EXPECT_EQ(ParseTrimArguments({"--help"}).action, TrimArguments::Action::ShowHelp);
  EXPECT_EQ(ParseTrimArguments({"-h"}).action, TrimArguments::Action::ShowHelp);
  EXPECT_EQ(ParseTrimArguments({"--version"}).action, TrimArguments::Action::ShowVersion);
  // The unknown --bogus raises no error because --version comes before it.
  EXPECT_EQ(ParseTrimArguments({"a.png", "--version", "--bogus"}).action, TrimArguments::Action::ShowVersion);
}

struct UsageCase {
  Arguments arguments;
  // Matching a part leaves the rest of the wording free to change without breaking the test.
  const char* reason;  // a part of the message
};

// Prints the case as the command line it stands for, for example [ --top 3 ].
void PrintTo(const UsageCase& usage, std::ostream* out) {
  *out << '[';
  for (const std::string& argument : usage.arguments) *out << ' ' << argument;
  *out << " ]";
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, IsRefusedWithItsReason) {
  try {
    ParseTrimArguments(GetParam().arguments);
    // Reached only when parsing did not throw, which means a bad command line got through.
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
  }
}

// Messages repeat the option as it was typed: -r and --top each name themselves, and -kx is
// reported by both the bad letter and its bundle. An empty value counts as a bad number for
// --left= but as a missing name for --files-from=. 4294967296 is 2 to the 32nd, which would turn
// into 0 if it were cut to 32 bits instead of refused. For -j the "-1" is taken as the value and
// then fails the range, which starts at 0.
INSTANTIATE_TEST_SUITE_P(CommandLines, UsageErrorTest,
                         testing::Values(UsageCase{{}, "no file given"}, UsageCase{{"--top", "3"}, "no file given"},
                                         UsageCase{{
                                                       "--",
                                                   },
                                                   "no file given"},
                                         UsageCase{{"a.png", "--top"}, "--top needs a number"},
                                         UsageCase{{"a.png", "-r"}, "-r needs a number"},
                                         UsageCase{{"--top", "x", "a.png"}, "not 'x'"},
                                         UsageCase{{"--left=", "a.png"}, "--left must be a whole number"},
                                         UsageCase{{"-b1.5", "a.png"}, "not '1.5'"},
                                         UsageCase{{"--right", "4294967296", "a.png"}, "-2147483648 to 2147483647"},
                                         UsageCase{{"--width", "3", "a.png"}, "unknown option '--width'"},
                                         UsageCase{{"--top-margin=3", "a.png"}, "unknown option '--top-margin'"},
                                         UsageCase{{"-x", "a.png"}, "unknown option '-x'"},
                                         UsageCase{{"-kx", "a.png"}, "unknown option '-x' in '-kx'"},
                                         UsageCase{{"--quiet=yes", "a.png"}, "--quiet takes no value"},
                                         UsageCase{{"-j", "-1", "a.png"}, "from 0 to 2147483647, not '-1'"},
                                         UsageCase{{"--jobs=many", "a.png"}, "not 'many'"},
                                         UsageCase{{"a.png", "--files-from"}, "--files-from needs a file name"},
                                         UsageCase{{"--files-from=", "a.png"}, "--files-from needs a file name"},
                                         UsageCase{{"-0", "a.png"}, "--null needs --files-from"},
                                         UsageCase{{"a.png", "-o"}, "-o needs a file name"},
                                         UsageCase{{"--output-dir=", "a.png"}, "--output-dir needs a file name"}));

}  // namespace
}  // namespace vorlane_cli
