// vorlane-trim with its default of one file at a time: what it trims, what
// it prints, its error log and its exit statuses.
#include "cli/CommandFixture.h"
#include "support/SourceTree.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using TrimCommandTest = CommandTest;

// The UTF-16LE bytes of a text, as the error log holds it.
std::string Utf16Le(std::u16string_view text) {
  // Each unit gives its low byte first: U+4FE1 becomes E1 4F, and a line feed becomes 0A 00.
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Replaces each occurrence in place. The search goes on behind the inserted text, so a replacement
// that itself contains the searched text, such as a path with "LOG" in it, is not replaced again.
// The searched text must not be empty, since that is found at every position and the loop would
// not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

TEST_F(TrimCommandTest, TrimsEveryFileInTheOrderGivenAndExitsZero) {
  WriteImage("a.bmp", 100, 80);
  WriteImage("B.BMP", 60, 50);
  WriteImage("照片 1.Bmp", 40, 40);
  WriteImage("\xff\xfe.bmp", 30, 31);  // a name that is not UTF-8
  const ChildResult result = Run(WithMargins({"a.bmp", "B.BMP", "照片 1.Bmp", "\xff\xfe.bmp"}));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");  // no progress line off a terminal
  EXPECT_EQ(result.standardOutput, "");
  // The fixture's margins take 20 columns and 30 rows in all: 100x80 leaves 80x50, and 30x31 below
  // leaves just 10x1.
  EXPECT_EQ(SizeOf("a.bmp"), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf("B.BMP"), (PixelSize{40, 20}));
  EXPECT_EQ(SizeOf("照片 1.Bmp"), (PixelSize{20, 10}));
  EXPECT_EQ(SizeOf("\xff\xfe.bmp"), (PixelSize{10, 1}));
  // A run without a system error must not even create the log.
  EXPECT_FALSE(fs::exists(ErrorLog()));
}

TEST_F(TrimCommandTest, MissingMarginsAreZeroSoTheImageKeepsItsSize) {
  WriteImage("a.bmp", 33, 17);
  // Only the left margin is given, so 3 columns go (33 - 3 = 30) and all 17 rows stay.
  const ChildResult result = Run({"--left", "3", "a.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(SizeOf("a.bmp"), (PixelSize{30, 17}));
}

// No margins, or margins of 0, cut nothing: each file is read, so a bad
// one still fails, and none is written, so each stays as it was.
TEST_F(TrimCommandTest, NoMarginsReadEveryFileAndWriteNone) {
  WriteImage("a.bmp", 33, 17);
  WriteImage("b.png", 20, 10);  // a BMP under a .png name would become a PNG if written
  test_support::WriteFileText(File("bad.gif"), "not a picture");
  for (const char* name : {"a.bmp", "b.png"}) {
    // With the times an hour back, a rewrite during the run would show as a newer time, even where
    // the file system keeps coarse times.
    fs::last_write_time(File(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Bytes and time are both kept: equal bytes alone would not reveal a file that was written again
  // with the same content.
  const std::vector<unsigned char> bytes = ReadFileBytes(File("b.png"));
  const fs::file_time_type time = fs::last_write_time(File("b.png"));

  // A margin of 0 is given here, and none at all in the second run, so both forms are covered.
  const ChildResult result = Run({"-v", "-t", "0", "a.bmp", "b.png"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "a.bmp: 33x17 -> 33x17\nb.png: 20x10 -> 20x10\n");
  EXPECT_EQ(ReadFileBytes(File("b.png")), bytes);
  EXPECT_EQ(fs::last_write_time(File("b.png")), time);

  const ChildResult bad = Run({"bad.gif"});
  EXPECT_EQ(bad.exitStatus, 1);
  EXPECT_NE(bad.standardError.find("bad.gif: Unexpected image file format."), std::string::npos) << bad.standardError;
}

TEST_F(TrimCommandTest, VerboseGivesEachFileItsOldAndNewSize) {
  WriteImage("a.bmp", 100, 80);
  // The escape character in the name must come out as the four characters \x1b, so that printing a
  // name cannot control a terminal.
  WriteImage("wide\x1b.bmp", 300, 40);
  const ChildResult result = Run(WithMargins({"--verbose", "a.bmp", "wide\x1b.bmp"}));
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "a.bmp: 100x80 -> 80x50\nwide\\x1b.bmp: 300x40 -> 280x10\n");
  EXPECT_EQ(result.standardError, "");
}

// A photo that its orientation turns a quarter is shown with its sides
// swapped: its sizes are given as shown, and as stored after them.
TEST_F(TrimCommandTest, SizesAreGivenAsShownAndAsStoredWhenTheOrientationTurns) {
  for (const char* name : {"oriented-3.jpg", "oriented-6.jpg"}) {
    fs::copy_file(test_support::SourceTreePath("tests/data/metadata") / name, File(name));
  }
  // Both passes use the same two files and expect the same old sizes, so the run with -n must
  // leave the files as they were.
  for (const char* jobs : {"1", "2"}) {  // in the main process, and through the workers' results
    // The margins apply to the picture as shown. For oriented-6.jpg, 4 from the left and 2 from
    // the top turn 32x48 into 28x46; in the stored picture, whose sides are swapped, the same cut
    // turns 48x32 into 46x28. oriented-3.jpg keeps its sides, so it gets no stored sizes.
    const ChildResult result = Run({"-n", "-j", jobs, "-t", "2", "-l", "4", "oriented-3.jpg", "oriented-6.jpg"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput,
              "oriented-3.jpg: 48x32 -> 44x30\noriented-6.jpg: 32x48 -> 28x46 (stored 48x32 -> 46x28)\n")
        << "-j " << jobs;
  }
}

TEST_F(TrimCommandTest, SkipsOtherNamesWithOneLineEachAndTrimsTheRest) {
  // Near misses: .jpeg is not on the list, only the last extension counts in archive.png.zip, and
  // an extension on the folder does not count for the file in it.
  const std::vector<std::string> skipped = {"notes.txt", "photo.jpeg", "archive.png.zip", "pics.gif/photo", "noext"};
  fs::create_directory(File("pics.gif"));
  // Each skipped file holds a real image, so its name is the only reason left for skipping it.
  for (const std::string& name : skipped) WriteImage(name, 40, 40);
  WriteImage("kept.bmp", 40, 40);
  Arguments files = skipped;
  // The good file goes third, so that names are skipped both before and after it.
  files.insert(files.begin() + 2, "kept.bmp");

  const ChildResult result = Run(WithMargins(files));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(SizeOf("kept.bmp"), (PixelSize{20, 10}));
  // The line count together with one exact match for each name rules out any further message.
  EXPECT_EQ(Lines(result.standardError).size(), skipped.size()) << result.standardError;
  for (const std::string& name : skipped) {
    EXPECT_EQ(CountOccurrences(result.standardError,
                               "vorlane-trim: " + name + ": skipped, not a .bmp, .gif, .png or .jpg file\n"),
              1u)
        << result.standardError;
    EXPECT_EQ(SizeOf(name), (PixelSize{40, 40})) << name;
  }
}

// The batch meets a bad third file: what becomes of it and of the others.
struct StopCase {
  const char* name;
  // Null when the third file is not to exist at all.
  void (*makeThirdFile)(const fs::path& path);
  const char* thirdFileName;
  int exitStatus;
  // Whether the run is expected to leave an error log.
  bool logged;
};

// GoogleTest finds this by argument-dependent lookup and shows the name of the case; otherwise it
// would print the raw bytes of the struct, pointers included.
void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class StopAtFirstErrorTest : public CommandTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopAtFirstErrorTest, KeepsEarlierFilesTrimmedAndLaterFilesUntouched) {
  const StopCase& stop = GetParam();
  WriteImage("1.bmp", 100, 80);
  WriteImage("2.bmp", 100, 80);
  if (stop.makeThirdFile != nullptr) stop.makeThirdFile(File(stop.thirdFileName));
  WriteImage("4.bmp", 100, 80);
  WriteImage("5.bmp", 100, 80);
  // Taken after all five files are made and before the run, so that the comparisons below show any
  // change the run makes.
  const std::vector<unsigned char> thirdBefore = BytesOf(stop.thirdFileName);
  const std::vector<unsigned char> fourthBefore = BytesOf("4.bmp");
  const std::vector<unsigned char> fifthBefore = BytesOf("5.bmp");

  const ChildResult result = Run(WithMargins({"1.bmp", "2.bmp", stop.thirdFileName, "4.bmp", "5.bmp"}));

  EXPECT_EQ(result.exitStatus, stop.exitStatus) << result.standardError;
  // The stop does not undo finished work: the first two files keep their new size of 80x50.
  EXPECT_EQ(SizeOf("1.bmp"), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf("2.bmp"), (PixelSize{80, 50}));
  EXPECT_EQ(BytesOf(stop.thirdFileName), thirdBefore);
  EXPECT_EQ(BytesOf("4.bmp"), fourthBefore);
  EXPECT_EQ(BytesOf("5.bmp"), fifthBefore);
  const std::vector<std::string> lines = Lines(result.standardError);
  // An assertion that ends the test, because the next line uses lines[0].
  ASSERT_EQ(lines.size(), 1u) << result.standardError;
  EXPECT_TRUE(lines[0].starts_with("vorlane-trim: " + std::string(stop.thirdFileName) + ": ")) << lines[0];
  EXPECT_EQ(fs::exists(ErrorLog()), stop.logged);
}

// The first two cases fail on the file itself, with status 1 and no log. In the last, the margins
// take all 20 columns of a 20x80 image, which counts as a system error: status 2 and a log. The
// names returned by the lambda become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ThirdFiles, StopAtFirstErrorTest,
    testing::Values(
        StopCase{"Undecodable", [](const fs::path& path) { test_support::WriteFileText(path, "not an image"); },
                 "3.png", 1, false},
        StopCase{"Missing", nullptr, "3.gif", 1, false},
        StopCase{"MarginsLeaveNoPixels", [](const fs::path& path) { WriteBmp24(path, 20, 80); }, "3.bmp", 2, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Several trims of one file at once: a save writes only over the file that
// its trim read, so each trim that reports success has cut its margins off
// and the others fail with the save error; none is lost.
TEST_F(TrimCommandTest, TrimsOfOneFileAtOnceEachApplyOrFail) {
  constexpr int kTrims = 8;
  // Eight trims take at most 16 columns, so the width can never run out and cause a failure of
  // another kind.
  constexpr int kSide = 1000;
  WriteImage("shared.bmp", kSide, kSide);
  std::vector<std::future<ChildResult>> trims;
  for (int i = 0; i < kTrims; ++i) {
    // std::launch::async starts each trim on a thread of its own; under the default policy a trim
    // could be put off until get() and the runs would not overlap.
    trims.push_back(std::async(std::launch::async, [this] {
      return Run({"--left", "1", "--right", "1", "shared.bmp"});
    }));
  }
  int applied = 0;
  for (std::future<ChildResult>& trim : trims) {
    const ChildResult result = trim.get();
    if (result.exitStatus == 0) {
      ++applied;
    } else {
      EXPECT_EQ(result.exitStatus, 1) << result.standardError;
      EXPECT_NE(result.standardError.find("Fail to save file."), std::string::npos) << result.standardError;
      // The reason in brackets must be the changed file, so that a save failing for some other
      // cause does not pass as a lost race.
      EXPECT_NE(result.standardError.find("Fail to save file. (file changed since it was read)\n"), std::string::npos)
          << result.standardError;
    }
  }
  // How many succeed depends on timing, but not all can fail, since a save is refused only when
  // another one came first.
  EXPECT_GE(applied, 1);
  // Each success cuts one column on either side: with 3 applied the width is 1000 - 2 * 3 = 994. A
  // trim that overwrote another's result would leave the image wider than this.
  EXPECT_EQ(SizeOf("shared.bmp"), (PixelSize{kSide - 2 * applied, kSide}));
  // The folder holds just the shared image, so neither the successful nor the refused saves left a
  // temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Files()), fs::directory_iterator()), 1);
}

// One run and all that it prints on standard error; "LOG" in the expected
// text stands for the path of the log beside the executable.
struct MessageCase {
  const char* name;
  // Gets the fixture, so that it can write into the folder of the test; null when the case needs
  // no file.
  void (*makeFiles)(const CommandTest& test);
  Arguments arguments;
  const char* standardError;
  int exitStatus;
  bool logged;
};

void PrintTo(const MessageCase& message, std::ostream* out) { *out << message.name; }

class MessageTest : public CommandTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, IsOneLineInTheGnuFormWithTheNameEscaped) {
  const MessageCase& message = GetParam();
  if (message.makeFiles != nullptr) message.makeFiles(*this);
  const ChildResult result = Run(WithMargins(message.arguments));
  std::string expected = message.standardError;
  // The path is known only while the test runs, so the table of cases cannot hold it.
  ReplaceAll(expected, "LOG", ErrorLog().string());
  // Compares the whole text, so an extra line or a missing line feed fails as well.
  EXPECT_EQ(result.standardError, expected);
  EXPECT_EQ(result.exitStatus, message.exitStatus);
  EXPECT_EQ(fs::exists(ErrorLog()), message.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MessageTest,
    testing::Values(
        MessageCase{
            "MissingFile", nullptr, {"missing.png"}, "vorlane-trim: missing.png: There is no image file.\n", 1, false},
        MessageCase{"UndecodableFileWithControlsInItsName",
                    [](const CommandTest& test) { test.WriteJunk("\x1b[2J\xff\\.png"); },
                    {"\x1b[2J\xff\\.png"},
                    "vorlane-trim: \\x1b[2J\\xff\\\\.png: Unexpected image file format. (not a BMP, GIF, JPEG or PNG "
                    "file)\n",
                    1,
                    false},
        MessageCase{"RefusedFileNamesTheReason",
                    [](const CommandTest& test) {
                      fs::copy_file(test_support::SourceTreePath("tests/data/pngsuite/xcsn0g01.png"),
                                    test.File("damaged.png"));
                    },
                    {"damaged.png"},
                    "vorlane-trim: damaged.png: Unexpected image file format. (corrupt image data)\n",
                    1,
                    false},
        MessageCase{"SystemErrorWithItsLog",
                    [](const CommandTest& test) { test.WriteImage("small.bmp", 20, 20); },
                    {"small.bmp"},
                    "vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in LOG)\n",
                    2,
                    true},
        MessageCase{"SkippedNameWithControlsInIt",
                    nullptr,
                    {"\x1b]0;title\x07.txt"},
                    "vorlane-trim: \\x1b]0;title\\x07.txt: skipped, not a .bmp, .gif, .png or .jpg file\n"
                    "vorlane-trim: no file to trim\n",
                    1,
                    false},
        MessageCase{"UnreadableFileList",
                    nullptr,
                    {"--files-from", "missing.lst"},
                    "vorlane-trim: missing.lst: No such file or directory\n",
                    1,
                    false}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// A save that the system refuses names the system's reason, whether the
// file is trimmed in the main process or in a worker. The shell lowers
// the file size limit below the new file's size and ignores the signal
// that the limit sends, so the write fails with EFBIG, even for root.
TEST_F(TrimCommandTest, AFailedSaveNamesTheSystemsReason) {
  for (const char* jobs : {"1", "2"}) {
    // Written anew for each pass, so that both start from the same file and the same folder.
    WriteImage("big.bmp", 100, 80);
    const std::vector<unsigned char> before = BytesOf("big.bmp");
    // The argument after the script becomes $0, here the program, and the rest become "$@", quoted
    // so that each stays one argument. The limit and the ignored signal both pass through exec,
    // which also makes the exit status that of the program itself. The && keeps the program from
    // running without the limit.
    Arguments arguments = {"-c", "ulimit -f 4 && trap '' XFSZ && exec \"$0\" \"$@\"", Program().string(), "-j", jobs};
    for (const std::string& argument : WithMargins({"big.bmp"})) arguments.push_back(argument);

    const ChildResult result = test_support::RunChild("/bin/sh", arguments, Files());

    EXPECT_EQ(result.standardError, "vorlane-trim: big.bmp: Fail to save file. (File too large)\n") << jobs;
    EXPECT_EQ(result.exitStatus, 1) << jobs;
    EXPECT_EQ(BytesOf("big.bmp"), before) << jobs;
    // No partly written file may stay beside the untouched original.
    EXPECT_EQ(FolderListing(), std::vector<std::string>{"big.bmp"}) << jobs;
    EXPECT_FALSE(fs::exists(ErrorLog())) << jobs;
  }
}

TEST_F(TrimCommandTest, WithoutALogASystemErrorShowsItsWholeDescriptionOnOneLine) {
  WriteImage("small.bmp", 20, 20);
  // No log can be made beside the executable, nor in the state folder.
  fs::create_directory(ErrorLog());
  // A plain file stands where the path needs a folder, so nothing can be created below it; unlike
  // a lack of permissions, this stops root too.
  test_support::WriteFileText(temp_ / "not-a-folder", "");
  ChildSetup setup;
  setup.environment = {{"XDG_STATE_HOME", (temp_ / "not-a-folder" / "state").string()}};

  const ChildResult result = Run(WithMargins({"small.bmp"}), setup);

  EXPECT_EQ(result.exitStatus, 2);
  // The record that would have gone to the log is shown with its lines joined by "; ". Only the
  // time and the line number vary, so they are matched as digits and all else literally.
  const std::regex oneLine(
      "vorlane-trim: small\\.bmp: 时间:    [0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+:[0-9]+:[0-9]+; 信息:    "
      "裁剪区域设置不正确。; "
      "行号:    [0-9]+; 类名:    Image_cl; 文件:    Image\n");
  EXPECT_TRUE(std::regex_match(result.standardError, oneLine)) << result.standardError;
  // The folder that blocks the log's path must not have received a file either.
  EXPECT_TRUE(fs::is_empty(ErrorLog()));
}

TEST_F(TrimCommandTest, ASystemErrorAppendsOneRecordToTheLogBesideTheExecutable) {
  WriteImage("small.bmp", 20, 20);
  // Two equal runs, so that the second shows whether the log is appended to or replaced.
  const ChildResult first = Run(WithMargins({"small.bmp"}));
  const ChildResult second = Run(WithMargins({"small.bmp"}));
  ASSERT_EQ(first.exitStatus, 2) << first.standardError;
  ASSERT_EQ(second.exitStatus, 2) << second.standardError;

  const std::vector<unsigned char> bytes = ReadFileBytes(ErrorLog());
  const std::string log(bytes.begin(), bytes.end());
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(0, 2), "\xff\xfe");
  // FF FE is the UTF-16LE byte order mark. Each run writes one before its record, so two runs give
  // two marks and not just one at the start.
  EXPECT_EQ(CountOccurrences(log, "\xff\xfe"), 2u);
  EXPECT_EQ(CountOccurrences(log, Utf16Le(u"信息:    裁剪区域设置不正确。\r\n")), 2u);
  EXPECT_EQ(CountOccurrences(log, Utf16Le(u"类名:    Image_cl\r\n")), 2u);
  // Four UTF-16 units of two bytes each make 8 bytes: the record ends with an empty line that sets
  // it apart from the next.
  EXPECT_EQ(log.substr(log.size() - 8), Utf16Le(u"\r\n\r\n"));
  // The log belongs beside the executable, so none may appear among the images.
  EXPECT_FALSE(fs::exists(Files() / "Error.log"));
}

struct UsageCase {
  Arguments arguments;
  // A part of the first error line, enough to tell which check refused the command line.
  const char* reason;
};

// Writes the arguments in brackets, as these cases have no name of their own; no arguments give "[
// ]".
void PrintTo(const UsageCase& usage, std::ostream* out) {
  *out << '[';
  for (const std::string& argument : usage.arguments) *out << ' ' << argument;
  *out << " ]";
}

class UsageTest : public CommandTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitsWithStatus64AndTrimsNothing) {
  WriteImage("a.bmp", 100, 80);
  const ChildResult result = Run(GetParam().arguments);
  EXPECT_EQ(result.exitStatus, 64);
  EXPECT_EQ(result.standardOutput, "");
  const std::vector<std::string> lines = Lines(result.standardError);
  // Exactly three lines: the reason, the usage and the hint to --help. It ends the test otherwise,
  // since all three are indexed below.
  ASSERT_EQ(lines.size(), 3u) << result.standardError;
  EXPECT_TRUE(lines[0].starts_with("vorlane-trim: ")) << lines[0];
  EXPECT_NE(lines[0].find(GetParam().reason), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "Usage: vorlane-trim [OPTION]... FILE...");
  EXPECT_EQ(lines[2], "Try 'vorlane-trim --help' for more.");
  // Most of these command lines name a.bmp beside the mistake; its old size shows that they are
  // refused before any file is trimmed.
  EXPECT_EQ(SizeOf("a.bmp"), (PixelSize{100, 80}));
}

// 2147483648 is one more than the largest signed 32-bit integer, so it must be refused and not
// wrap to a negative margin. "--bottom" comes last, without its value and after a file name, so
// options are still recognised there. The last case shows that an unknown option is escaped like a
// file name.
INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest,
                         testing::Values(UsageCase{{}, "no file given"},
                                         UsageCase{{"--top", "ten", "a.bmp"}, "not 'ten'"},
                                         UsageCase{{"-r", "2147483648", "a.bmp"}, "whole number"},
                                         UsageCase{{"a.bmp", "--bottom"}, "needs a number"},
                                         UsageCase{{"--margin", "3", "a.bmp"}, "unknown option"},
                                         UsageCase{{"--jobs", "-2", "a.bmp"}, "from 0 to"},
                                         UsageCase{{"--bad\x1b[2J", "a.bmp"}, "'--bad\\x1b[2J'"}));

TEST_F(TrimCommandTest, VersionAndHelpGoToStandardOutput) {
  const ChildResult version = Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // VORLANE_VERSION must be a string literal, since it is joined with its neighbours at compile
  // time.
  EXPECT_EQ(version.standardOutput, "Vorlane v" VORLANE_VERSION "\n");
  EXPECT_EQ(version.standardError, "");

  const ChildResult help = Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.standardOutput.starts_with("Usage: vorlane-trim [OPTION]... FILE...\n")) << help.standardOutput;
  EXPECT_EQ(help.standardError, "");
}

TEST_F(TrimCommandTest, OnATerminalOneProgressLineIsRewrittenForEachFile) {
  WriteImage("a.bmp", 100, 80);
  // Printed raw, this name would clear the screen of the terminal.
  WriteImage("\x1b[2J.bmp", 100, 80);
  ChildSetup terminal;
  terminal.errorStream = ErrorStream::Terminal;
  const ChildResult result = Run(WithMargins({"a.bmp", "\x1b[2J.bmp"}), terminal);
  EXPECT_EQ(result.exitStatus, 0);
  // Each step returns to the start of the line (\r) and erases it (ESC [K) before writing, so a
  // shorter text leaves nothing of a longer one. The last wipe leaves the line empty when the run
  // ends.
  EXPECT_EQ(result.standardError,
            "\r\x1b[KTrimming file 1 of 2: a.bmp"
            "\r\x1b[KTrimming file 2 of 2: \\x1b[2J.bmp"
            "\r\x1b[K");
}

TEST_F(TrimCommandTest, QuietShowsNoProgressEvenOnATerminal) {
  WriteImage("a.bmp", 100, 80);
  ChildSetup terminal;
  terminal.errorStream = ErrorStream::Terminal;
  const ChildResult result = Run(WithMargins({"--quiet", "a.bmp"}), terminal);
  EXPECT_EQ(result.exitStatus, 0);
  // Wholly empty: with no progress line shown, the wiping sequence must not appear either.
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(SizeOf("a.bmp"), (PixelSize{80, 50}));
}

TEST_F(TrimCommandTest, AnErrorMessageStartsOnAWipedLine) {
  WriteImage("a.bmp", 100, 80);
  // 10x10 is smaller than the margins, so the second file fails after its progress line is already
  // on the terminal.
  WriteImage("small.bmp", 10, 10);
  ChildSetup terminal;
  terminal.errorStream = ErrorStream::Terminal;
  const ChildResult result = Run(WithMargins({"a.bmp", "small.bmp"}), terminal);
  EXPECT_EQ(result.exitStatus, 2);
  // The terminal turns each line feed into CR LF.
  EXPECT_EQ(result.standardError,
            "\r\x1b[KTrimming file 1 of 2: a.bmp"
            "\r\x1b[KTrimming file 2 of 2: small.bmp"
            "\r\x1b[Kvorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in " +
                ErrorLog().string() + ")\r\n");
}

}  // namespace
}  // namespace cli_test
