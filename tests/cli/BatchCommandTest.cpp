// vorlane-trim on larger batches: several files at once, going on past
// failures, a dry run, and names read from a list.
#include "cli/CommandFixture.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using BatchCommandTest = CommandTest;

// The margins the tests pass take 20 off the width and 30 off the height, so 100x80 becomes 80x50.
constexpr PixelSize kTrimmed{80, 50};
constexpr PixelSize kUntrimmed{100, 80};

std::string Numbered(int number, const char* suffix) { return std::to_string(number) + suffix; }

// With several jobs the files may finish in any order, so the exact match on standard output shows
// that the lines are put back into the order of the arguments.
TEST_F(BatchCommandTest, OnePerCoreTrimsEveryFileAndReportsInListOrder) {
  Arguments files;
  std::string sizes;
  for (int i = 1; i <= 12; ++i) {
    files.push_back(Numbered(i, ".bmp"));
    WriteImage(files.back(), 100, 80);
    sizes += files.back() + ": 100x80 -> 80x50\n";
  }
  Arguments arguments = {"-j", "0", "-v"};
  arguments.insert(arguments.end(), files.begin(), files.end());

  const ChildResult result = Run(WithMargins(arguments));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, sizes);
  EXPECT_EQ(result.standardError, "");
  for (const std::string& file : files) EXPECT_EQ(SizeOf(file), kTrimmed) << file;
}

// Without --keep-going there is one error line and no summary. The line must name 3.png, the first
// failing file in the list, even when 4.png failed earlier in time.
TEST_F(BatchCommandTest, JobsStopStartingFilesAfterAFailureAndReportTheFirstFailingFile) {
  // Files 3 and 4 both fail; with four jobs they start together with 1 and
  // 2, and 4 may well fail first.
  Arguments files;
  for (int i = 1; i <= 30; ++i) {
    if (i == 3 || i == 4) {
      files.push_back(Numbered(i, ".png"));
      WriteJunk(files.back());
    } else {
      files.push_back(Numbered(i, ".bmp"));
      WriteImage(files.back(), 100, 80);
    }
  }
  // Taken before the run and compared with other files later, so WriteImage must give files of the
  // same size the same bytes.
  const std::vector<unsigned char> untrimmed = BytesOf("5.bmp");
  Arguments arguments = {"--jobs", "4"};
  arguments.insert(arguments.end(), files.begin(), files.end());

  const ChildResult result = Run(WithMargins(arguments));

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "vorlane-trim: 3.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)\n");
  EXPECT_EQ(SizeOf("1.bmp"), kTrimmed);
  EXPECT_EQ(SizeOf("2.bmp"), kTrimmed);
  EXPECT_EQ(BytesOf("3.png"), test_support::ReadFileBytes(File("4.png")));
  // Files after the failure were trimmed whole or not touched at all; the
  // last ones were never started.
  for (std::size_t i = 4; i < files.size(); ++i) {
    // Index 4 is 5.bmp, the first file behind the two bad ones. Whether it was already started
    // depends on timing, so both outcomes are accepted, but a file in between is not.
    if (SizeOf(files[i]) != kTrimmed) {
      EXPECT_EQ(BytesOf(files[i]), untrimmed) << files[i];
    }
  }
  EXPECT_EQ(BytesOf("30.bmp"), untrimmed);
  EXPECT_EQ(FolderListing().size(), files.size());  // no temporary file left behind
}

// --keep-going: every file is tried, the status is the worst one met.
struct KeepGoingCase {
  const char* name;
  std::vector<const char*> bad;  // the files that fail, besides good.bmp and last.bmp
  // 0 when every file was trimmed, 1 when only user errors occurred, 2 as soon as one system error
  // did, whichever came first.
  int exitStatus;
  std::vector<const char*> messages;  // the start of each line on standard error
};

void PrintTo(const KeepGoingCase& keepGoing, std::ostream* out) { *out << keepGoing.name; }

// Each batch runs with one job and with three, and the expected lines are the same for both, so
// the order of messages must not depend on the number of jobs.
class KeepGoingTest : public CommandTest, public testing::WithParamInterface<std::tuple<KeepGoingCase, const char*>> {};

TEST_P(KeepGoingTest, TriesEveryFileAndEndsWithASummary) {
  const auto& [keepGoing, jobs] = GetParam();
  WriteImage("good.bmp", 100, 80);
  WriteImage("last.bmp", 100, 80);
  // Trimming 20x20 by the same margins would leave a width of 0 and a height of -10, which is
  // refused as a system error. The file is created in every case but passed only in some.
  WriteImage("small.bmp", 20, 20);
  WriteJunk("junk.png");
  Arguments arguments = {"--keep-going", "-j", jobs, "good.bmp"};
  arguments.insert(arguments.end(), keepGoing.bad.begin(), keepGoing.bad.end());
  // Stands behind the bad files, so its being trimmed shows that the run went on past the
  // failures.
  arguments.push_back("last.bmp");

  const ChildResult result = Run(WithMargins(arguments));

  EXPECT_EQ(result.exitStatus, keepGoing.exitStatus) << result.standardError;
  EXPECT_EQ(SizeOf("good.bmp"), kTrimmed);
  EXPECT_EQ(SizeOf("last.bmp"), kTrimmed);
  EXPECT_EQ(SizeOf("small.bmp"), (PixelSize{20, 20}));
  const std::vector<std::string> lines = Lines(result.standardError);
  // Must stop the test on a mismatch, because the loop below uses one index for both lists. The
  // expected number includes the summary line.
  ASSERT_EQ(lines.size(), keepGoing.messages.size()) << result.standardError;
  // A system error's line ends in its log's path; every other line is exact
  // (a refusal's reason belongs to its own file only).
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& expected = keepGoing.messages[i];
    if (expected.ends_with("(details in ")) {
      EXPECT_TRUE(lines[i].starts_with(expected)) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, KeepGoingTest,
    testing::Combine(
        testing::Values(
            KeepGoingCase{"AllGood", {}, 0, {"vorlane-trim: trimmed 2, failed 0"}},
            KeepGoingCase{"UserErrors",
                          {"junk.png", "missing.gif"},
                          1,
                          {"vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)",
                           "vorlane-trim: missing.gif: There is no image file.", "vorlane-trim: trimmed 2, failed 2"}},
            KeepGoingCase{
                "SystemErrorAfterAUserError",
                {"junk.png", "small.bmp"},
                2,
                {"vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)",
                 "vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in ", "vorlane-trim: trimmed 2, failed 2"}},
            KeepGoingCase{"UserErrorAfterASystemError",
                          {"small.bmp", "junk.png"},
                          2,
                          {"vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in ",
                           "vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)",
                           "vorlane-trim: trimmed 2, failed 2"}}),
        testing::Values("1", "3")),
    [](const testing::TestParamInfo<std::tuple<KeepGoingCase, const char*>>& info) {
      // Gives names such as "UserErrors_Jobs3", which keeps the four batches and two job counts
      // apart as eight tests.
      return std::string(std::get<0>(info.param).name) + "_Jobs" + std::get<1>(info.param);
    });

// The one expected line is the error itself; without -q a summary such as "trimmed 1, failed 1"
// would follow it.
TEST_F(BatchCommandTest, QuietKeepsTheErrorsButNotTheSummary) {
  WriteImage("good.bmp", 100, 80);
  WriteJunk("junk.png");
  const ChildResult result = Run(WithMargins({"-k", "-q", "junk.png", "good.bmp"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)\n");
  EXPECT_EQ(SizeOf("good.bmp"), kTrimmed);
}

// Sizes are printed here without -v, and the summary says "would trim". The unreadable file still
// counts as a failure, so the status is 1.
TEST_F(BatchCommandTest, ADryRunChecksEveryFileAndWritesNone) {
  WriteImage("a.bmp", 100, 80);
  WriteJunk("junk.png");
  WriteImage("wide.bmp", 300, 40);
  const std::vector<std::string> listing = FolderListing();
  std::vector<std::vector<unsigned char>> before;
  for (const std::string& name : listing) before.push_back(BytesOf(name));

  // The second round reads the same files again: had the first one written a.bmp, its line would
  // no longer start at 100x80.
  for (const char* jobs : {"1", "3"}) {
    const ChildResult result = Run(WithMargins({"--dry-run", "-k", "-j", jobs, "a.bmp", "junk.png", "wide.bmp"}));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "a.bmp: 100x80 -> 80x50\nwide.bmp: 300x40 -> 280x10\n");
    EXPECT_EQ(result.standardError,
              "vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)\n"
              "vorlane-trim: would trim 2, failed 1\n");
  }
  EXPECT_EQ(FolderListing(), listing);
  for (std::size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(BytesOf(listing[i]), before[i]) << listing[i];
}

// The size of a.bmp is already printed when junk.png fails; b.bmp gets no line, and without -k
// there is no summary either.
TEST_F(BatchCommandTest, ADryRunWithoutKeepGoingStopsAtTheFirstFailure) {
  WriteImage("a.bmp", 100, 80);
  WriteJunk("junk.png");
  WriteImage("b.bmp", 100, 80);
  const std::vector<unsigned char> before = BytesOf("a.bmp");
  const ChildResult result = Run(WithMargins({"-n", "a.bmp", "junk.png", "b.bmp"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "a.bmp: 100x80 -> 80x50\n");
  EXPECT_EQ(result.standardError,
            "vorlane-trim: junk.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)\n");
  EXPECT_EQ(BytesOf("a.bmp"), before);
}

// The file on the command line comes first although the list option stands before it. Names
// without an image ending are skipped with a note and do not count as failures, so the status
// stays 0.
TEST_F(BatchCommandTest, NamesFromANewlineListFollowTheCommandLineFiles) {
  for (const char* name : {"first.bmp", "one.bmp", "two words.bmp", "last.bmp", "cr.bmp"}) WriteImage(name, 100, 80);
  // An empty line, a name that is no image, a carriage return that belongs
  // to its name, and a last line without its line feed.
  test_support::WriteFileText(temp_ / "names.txt", "one.bmp\n\ntwo words.bmp\nnotes.txt\ncr.bmp\r\nlast.bmp");

  const ChildResult result = Run(WithMargins({"-v", "--files-from", (temp_ / "names.txt").string(), "first.bmp"}));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput,
            "first.bmp: 100x80 -> 80x50\n"
            "one.bmp: 100x80 -> 80x50\n"
            "two words.bmp: 100x80 -> 80x50\n"
            "last.bmp: 100x80 -> 80x50\n");
  // The carriage return is part of the name, so it no longer ends in .bmp. It is shown as \x0d,
  // which keeps the control character off the terminal.
  EXPECT_EQ(result.standardError,
            "vorlane-trim: notes.txt: skipped, not a .bmp, .gif, .png or .jpg file\n"
            "vorlane-trim: cr.bmp\\x0d: skipped, not a .bmp, .gif, .png or .jpg file\n");
  // The file without the carriage return does exist, so it would have been trimmed if the line had
  // been cleaned up first.
  EXPECT_EQ(SizeOf("cr.bmp"), kUntrimmed);
}

TEST_F(BatchCommandTest, NamesFromANulListOnStandardInputMayHoldLineFeeds) {
  for (const char* name : {"a.bmp", "line\nfeed.bmp", "c.bmp"}) WriteImage(name, 100, 80);
  ChildSetup setup;
  // The length 29 is given because the constructor would otherwise stop at the first NUL. It is
  // made up of 8 for "./a.bmp", 1 for the empty name, 14 for the name with the line feed and 6 for
  // "c.bmp", each with its NUL.
  setup.standardInput = std::string("./a.bmp\0\0line\nfeed.bmp\0c.bmp\0", 29);

  const ChildResult result = Run(WithMargins({"-v", "-0", "--files-from", "-", "-j", "2"}), setup);

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // The empty name is passed over, "./" is kept as it was given, and the line feed is printed as
  // \x0a so that each file still takes one line.
  EXPECT_EQ(result.standardOutput,
            "./a.bmp: 100x80 -> 80x50\n"
            "line\\x0afeed.bmp: 100x80 -> 80x50\n"
            "c.bmp: 100x80 -> 80x50\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(SizeOf("line\nfeed.bmp"), kTrimmed);
}

// A list with no names counts as a failure with status 1, so a script notices that nothing was
// done.
TEST_F(BatchCommandTest, AnEmptyListLeavesNothingToTrim) {
  const ChildResult result = Run({"--files-from", "-"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "vorlane-trim: no file to trim\n");
}

}  // namespace
}  // namespace cli_test
