/*
 * Drives the error classes' Describe and Report, and the log writing behind them, with the clock,
 * executable name, environment and message boxes replaced, then compares exact text and bytes. The
 * fixture aims both possible logs into fresh folders before a test body starts. A system error is
 * expected in the log beside the executable, failing that in the per-user log, and failing that in
 * full in the message box; a user error goes to a box alone. Parameterised suites run one body
 * over many prepared folders, and some tests call AppendErrorLogRecord directly because its result
 * names the log that was used.
 */
#include "Base/Error.h"
#include "Base/ErrorLog.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "win32/Kernel32.h"
#include "win32/WideStdio.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Base_ns::Error_cl;
using Base_ns::ErrorItem_cl;
using Base_ns::String_cl;
using Base_ns::SysError_cl;
using Base_ns::UserError_cl;
using test_support::RecordingMessageBoxes;
using test_support::TempDir;

// The ids have a gap, so a lookup must match the id and not use it as an index: 104 is the second
// entry. The tests pass the table together with its length, 2.
const ErrorItem_cl kTable[] = {{1, u"空ID不能操作。"}, {104, u"There is no image file."}};

// SYSTEMTIME puts the weekday between month and day, so this is day 7 of month 5, with weekday 2.
// Descriptions therefore show 2013-5-7 9:3:12:45, without the weekday and without padding zeros.
// The time never moves, so a description made after a report still matches what was logged.
SYSTEMTIME ReadClock() { return SYSTEMTIME{2013, 5, 2, 7, 9, 3, 12, 45}; }

// Not a real window. The value is only compared with the owner that the recorded box received.
const HWND kOwner = reinterpret_cast<HWND>(0x1234);

// Reports go to a log beside a stand-in executable in a fresh folder; the
// per-user state folder is in another.
class ErrorReportTest : public testing::Test {
 protected:
  std::filesystem::path LogPath() const { return dir_ / "Error.log"; }
  // The per-user log sits one folder below the state home. The fixture names that folder but does
  // not make it, so a fallback also has to create what is missing.
  std::filesystem::path StateLogPath() const { return StateHome() / "vorlane" / "Error.log"; }
  // Apart from the executable's folder, so that each may be made
  // untrusted alone.
  std::filesystem::path StateHome() const { return stateDir_ / "state"; }

  // The folders are declared ahead of the overrides because the initialisers below build paths
  // from them. Destruction runs in reverse, so the overrides end before the folders do.
  TempDir dir_;
  TempDir stateDir_;
  test_support::ScopedLocalTime clock_{&ReadClock};
  test_support::ScopedModuleFileName executable_{test_support::Wide(dir_ / "vorlane")};
  test_support::ScopedEnvironment state_{"XDG_STATE_HOME", StateHome().string()};
  // HOME is replaced as well, so that a fallback past XDG_STATE_HOME cannot reach the real home of
  // whoever runs the tests.
  test_support::ScopedEnvironment home_{"HOME", (dir_ / "home").string()};
  RecordingMessageBoxes boxes_;
};

// Builds error 1 with a backslashed source path, of which a description keeps only the part after
// the last backslash, "List".
SysError_cl Sys(const String_cl& className, const String_cl& remark, int line = 1201) {
  return SysError_cl(line, u"Common\\Tools\\v1.2.0\\Container\\List", className, 1, kTable, 2, remark);
}

// Splits each unit low byte first, whatever the host's byte order: 0x65F6 becomes F6 65. Units are
// not joined into code points, so a surrogate pair would come out as its two units in order.
std::vector<unsigned char> Utf16Le(std::u16string_view text) {
  std::vector<unsigned char> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

// The empty remark leaves out its whole line, label included, and the last line has no line break
// after it.
TEST_F(ErrorReportTest, SystemDescriptionWithClassNameAndNoRemark) {
  EXPECT_EQ(Sys(u"List_tl", u"").Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"行号:    1201\r\n"
            u"类名:    List_tl\r\n"
            u"文件:    List");
}

// A CR LF inside the remark is followed by nine spaces, which puts the next line under the first:
// two double-width characters, a colon and four spaces also take nine columns.
TEST_F(ErrorReportTest, SystemDescriptionIndentsTheRemarksCrLfOnly) {
  EXPECT_EQ(Sys(u"", u"a\r\nb").Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"备注:    a\r\n         b\r\n"
            u"行号:    1201\r\n"
            u"文件:    List");
  // A lone LF or CR passes through without indenting, and a negative line number is printed with
  // its sign.
  EXPECT_EQ(Sys(u"", u"a\nb\rc", -7).Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"备注:    a\nb\rc\r\n"
            u"行号:    -7\r\n"
            u"文件:    List");
  // The indenting must work on a copy: after a Describe the stored remark is still the text that
  // was given.
  const SysError_cl error = Sys(u"", u"a\r\nb");
  error.Describe();
  EXPECT_EQ(error.GetRemark(), u"a\r\nb");
}

// A path that ends in a backslash has nothing after it to show, yet the file label stays. This
// differs from an empty class name or remark, whose line disappears.
TEST_F(ErrorReportTest, SystemDescriptionWithEmptyFileName) {
  const SysError_cl error(5, u"src\\", u"", 1, kTable, 2, u"");
  EXPECT_EQ(error.Describe(), u"时间:    2013-5-7 9:3:12:45\r\n信息:    空ID不能操作。\r\n行号:    5\r\n文件:    ");
}

TEST_F(ErrorReportTest, UserDescriptionIsTheMessageAndTheRemark) {
  const UserError_cl withRemark(1, u"Image", u"Image_cl", 104, kTable, 2, u"/home/u/a.png");
  EXPECT_EQ(withRemark.Describe(), u"There is no image file.\r\n/home/u/a.png");
  const UserError_cl without(1, u"Image", u"Image_cl", 104, kTable, 2, u"");
  EXPECT_EQ(without.Describe(), u"There is no image file.");
}

// Each record carries its own FF FE mark, also in the middle of the file, and ends with two line
// breaks. The second report must append and not replace the first.
TEST_F(ErrorReportTest, TwoSystemReportsAppendTwoMarkedRecords) {
  const SysError_cl first = Sys(u"List_tl", u"");
  const SysError_cl second = Sys(u"", u"r");
  first.Report(kOwner);
  second.Report(nullptr);

  std::vector<unsigned char> expected = {0xFF, 0xFE};
  // Utf16Le returns bytes of its own, so the view into the temporary description is no longer
  // needed once this list is built.
  for (const auto& part : {Utf16Le(first.Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.push_back(0xFF);
  expected.push_back(0xFE);
  for (const auto& part : {Utf16Le(second.Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), expected);
  EXPECT_EQ(std::filesystem::status(LogPath()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "a new log is its user's alone";

  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  for (const auto& box : boxes_.Boxes()) {
    EXPECT_EQ(box.text, u"出现严重错误，详细信息请看日志。");
    EXPECT_EQ(box.caption, u"系统错误");
    EXPECT_EQ(box.style, 0u);
  }
  EXPECT_EQ(boxes_.Boxes()[0].owner, kOwner);
  EXPECT_EQ(boxes_.Boxes()[1].owner, nullptr);
}

TEST_F(ErrorReportTest, UserReportShowsABoxAndLogsNothing) {
  const UserError_cl error(1, u"Image", u"Image_cl", 104, kTable, 2, u"/a.png");
  // Report is called through the base class to show that the call reaches the user error's own
  // version.
  const Error_cl& caught = error;
  caught.Report(kOwner);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, u"There is no image file.\r\n/a.png");
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"用户错误");
  EXPECT_EQ(boxes_.Boxes()[0].style, 0u);
  EXPECT_EQ(boxes_.Boxes()[0].owner, kOwner);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

// The reason stands on a line of its own below the remark, or below the
// message when there is no remark; the description stays without it.
struct ReasonBox {
  // Becomes the test name's suffix, so it must be unique in the suite and hold only letters,
  // digits or underscores.
  const char* name;
  const char16_t* remark;
  const char16_t* reason;
  const char16_t* box;
};
// GoogleTest finds this overload through the argument's namespace and prints the name in its
// messages instead of the struct's raw bytes.
void PrintTo(const ReasonBox& value, std::ostream* out) { *out << value.name; }

class UserReasonTest : public ErrorReportTest, public testing::WithParamInterface<ReasonBox> {};

// Two errors that differ only in the reason must describe themselves alike: the reason joins the
// text in Report, not in Describe. With remark "/a.png" and a reason the box has three lines; with
// no remark it has two and no blank line between them.
TEST_P(UserReasonTest, TheBoxShowsTheReasonBelowTheDescription) {
  const UserError_cl error(1, u"Image", u"Image_cl", 104, kTable, 2, GetParam().remark, GetParam().reason);
  const Error_cl& caught = error;
  caught.Report(kOwner);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, GetParam().box);
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"用户错误");
  const UserError_cl without(1, u"Image", u"Image_cl", 104, kTable, 2, GetParam().remark);
  EXPECT_EQ(error.Describe(), without.Describe());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

INSTANTIATE_TEST_SUITE_P(Reasons, UserReasonTest,
                         testing::Values(ReasonBox{"BelowTheRemark", u"/a.png", u"No space left on device",
                                                   u"There is no image file.\r\n/a.png\r\nNo space left on device"},
                                         ReasonBox{"BelowTheMessageWithoutARemark", u"", u"file cannot be read",
                                                   u"There is no image file.\r\nfile cannot be read"},
                                         ReasonBox{"NoReasonNoLine", u"/a.png", u"",
                                                   u"There is no image file.\r\n/a.png"}),
                         [](const testing::TestParamInfo<ReasonBox>& info) { return std::string(info.param.name); });

// A system error given a reason must log the same bytes as one without it, and its box stays the
// fixed notice that points to the log.
TEST_F(ErrorReportTest, ASystemErrorsRecordLeavesAReasonOut) {
  const SysError_cl error(1201, u"Common\\Tools\\v1.2.0\\Container\\List", u"List_tl", 1, kTable, 2, u"",
                          u"not enough memory");
  error.Report(kOwner);
  EXPECT_EQ(error.Describe(), Sys(u"List_tl", u"").Describe());
  std::vector<unsigned char> expected = {0xFF, 0xFE};
  for (const auto& part : {Utf16Le(Sys(u"List_tl", u"").Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), expected);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, u"出现严重错误，详细信息请看日志。");
}

TEST_F(ErrorReportTest, CaughtAsErrorClEachKindRunsItsOwnReport) {
  // The handlers catch by reference. Catching by value would cut the object down to its base part,
  // and the derived Report could not run.
  try {
    throw Sys(u"List_tl", u"");
  } catch (const Error_cl& error) {
    error.Report(kOwner);
  }
  try {
    throw UserError_cl(1, u"Image", u"Image_cl", 104, kTable, 2, u"");
  } catch (const Error_cl& error) {
    error.Report(kOwner);
  }
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"系统错误");
  EXPECT_EQ(boxes_.Boxes()[1].caption, u"用户错误");
  EXPECT_TRUE(std::filesystem::exists(LogPath()));
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using HeldLog = std::unique_ptr<std::FILE, FileCloser>;

// Opens the log as a competing writer that denies others both reading and writing until the handle
// is closed. Append mode creates a missing file and keeps the contents of an existing one, so
// holding a new log leaves it empty. The result is null when the open fails, which callers must
// check.
HeldLog HoldLog(const std::filesystem::path& path) {
  return HeldLog(_wfsopen(test_support::Wide(path).c_str(), u"ab+", _SH_DENYRW));
}

// Gives the mark, the description and two line breaks of one record. It equals a whole log file
// only if the log was absent or empty before the report.
std::vector<unsigned char> RecordOf(const SysError_cl& error) {
  std::vector<unsigned char> record = {0xFF, 0xFE};
  for (const auto& part : {Utf16Le(error.Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    record.insert(record.end(), part.begin(), part.end());
  }
  return record;
}

// Where a record goes when the log beside the executable cannot take it.
enum class Lands { Beside, InStateFolder, Nowhere };

// One way to spoil, or leave usable, the places for a log, with the place where the record must
// then end up.
struct LogPlace {
  const char* name;
  std::function<void(const std::filesystem::path& dir)> prepare;  // the executable's folder
  Lands lands;
  bool needsRoot = false;  // makes another user's file, or a device
  // Receives the state home, which may not exist yet, so a function that needs a folder there has
  // to make it. Null leaves the state home untouched.
  std::function<void(const std::filesystem::path& stateHome)> prepareState = nullptr;
};
void PrintTo(const LogPlace& place, std::ostream* out) { *out << place.name; }

// A folder that has the log's name cannot be opened as a file, which rules that place out. Missing
// parents are made too, and an existing folder is no error.
void MakeFolder(const std::filesystem::path& path) { std::filesystem::create_directories(path); }
// Writing to /dev/full fails as on a disk without space. The parents are made first because the
// state home may not exist yet.
void LinkToDiskFull(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::create_symlink("/dev/full", path);
}

// Files that a planted link, or a log that is another file's second name,
// would send the record to.
constexpr char kVictim[] = "victim";
constexpr char kVictimText[] = "only root may write this";
constexpr char kDanglingTarget[] = "made-through-a-link";

// The mode is the one a new log gets, 0600, so the victim's permissions alone give no ground for
// refusing it.
void WriteVictim(const std::filesystem::path& dir) {
  test_support::WriteFileText(dir / kVictim, kVictimText);
  std::filesystem::permissions(dir / kVictim, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void PlantLinkToVictim(const std::filesystem::path& dir) {
  WriteVictim(dir);
  std::filesystem::create_symlink(dir / kVictim, dir / "Error.log");
}

// The target does not exist, and an open for appending that followed the link would create it. The
// test looks for that file afterwards.
void PlantDanglingLink(const std::filesystem::path& dir) {
  std::filesystem::create_symlink(dir / kDanglingTarget, dir / "Error.log");
}

// A hard link is an ordinary file under a second name, so there is no symbolic link to notice;
// what sets it apart is a link count of 2.
void PlantHardLinkToVictim(const std::filesystem::path& dir) {
  WriteVictim(dir);
  std::filesystem::create_hard_link(dir / kVictim, dir / "Error.log");
}

// Opening a pipe for writing normally blocks until a reader comes, so a report that did not rule
// it out could hang. A failed ASSERT leaves only this helper, and the calling test goes on.
void MakePipe(const std::filesystem::path& dir) { ASSERT_EQ(mkfifo((dir / "Error.log").c_str(), 0600), 0); }

// The null device accepts each write and drops it, so a report that judged by the write's success
// alone would lose the record unnoticed.
void MakeDevice(const std::filesystem::path& dir) {
  ASSERT_EQ(mknod((dir / "Error.log").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);  // /dev/null's numbers
}

// Another user's log, or the executable's folder in another user's hands.
constexpr uid_t kOtherUser = 12345;
// The tests run this as root, who could write to the file regardless. The owner, not a failed
// open, has to be the reason for going elsewhere.
void GiveLogToAnotherUser(const std::filesystem::path& dir) {
  test_support::WriteFileText(dir / "Error.log", "");
  ASSERT_EQ(chown((dir / "Error.log").c_str(), kOtherUser, kOtherUser), 0);
}
void GiveFolderToAnotherUser(const std::filesystem::path& dir) {
  ASSERT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
}

// chmod sets the mode exactly, while a mode given when a folder is created would be cut by the
// umask.
void SetFolderMode(const std::filesystem::path& dir, mode_t mode) { ASSERT_EQ(chmod(dir.c_str(), mode), 0); }

class ErrorLogPlaceTest : public ErrorReportTest, public testing::WithParamInterface<LogPlace> {};

// Prepares both places, reports once, then checks the bytes in the log that should have the record
// and the text of the box. Files that a link could have led to are checked in each case.
TEST_P(ErrorLogPlaceTest, TheRecordGoesToTheFirstLogThatTakesItWhole) {
  // This comes before the preparation because chown to another user and mknod fail without root,
  // and their assertions would turn a skip into a failure.
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "only root may make another user's file or a device";
  GetParam().prepare(dir_.Path());
  if (GetParam().prepareState) GetParam().prepareState(StateHome());
  const SysError_cl error = Sys(u"List_tl", u"");
  error.Report(kOwner);
  if (std::filesystem::exists(dir_ / kVictim)) {
    // The array's size includes the terminating zero, which was not written to the file, hence the
    // 1 taken off.
    EXPECT_EQ(test_support::ReadFileBytes(dir_ / kVictim),
              std::vector<unsigned char>(kVictimText, kVictimText + sizeof kVictimText - 1));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / kDanglingTarget));

  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"系统错误");
  switch (GetParam().lands) {
    case Lands::Beside:
      EXPECT_EQ(test_support::ReadFileBytes(LogPath()), RecordOf(error));
      EXPECT_FALSE(std::filesystem::exists(StateLogPath()));
      EXPECT_EQ(boxes_.Boxes()[0].text, u"出现严重错误，详细信息请看日志。");
      break;
    case Lands::InStateFolder:
      // The box has the same wording as for a log beside the executable; it does not tell which of
      // the two was used.
      EXPECT_EQ(test_support::ReadFileBytes(StateLogPath()), RecordOf(error));
      EXPECT_EQ(boxes_.Boxes()[0].text, u"出现严重错误，详细信息请看日志。");
      break;
    case Lands::Nowhere:
      // With no log to point to, the box carries the full description, so the details still reach
      // the user.
      EXPECT_EQ(boxes_.Boxes()[0].text, error.Describe().View()) << "nothing is lost";
      break;
  }
}

// Several cases are neighbours that differ in one property. Mode 0777 sends the record away while
// 01777 keeps it, since the sticky bit stops others from removing or renaming files they do not
// own. A log that others may read, 0644, is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Places, ErrorLogPlaceTest,
    testing::Values(LogPlace{"ExecutableFolder", [](const std::filesystem::path&) {}, Lands::Beside},
                    LogPlace{"LogBesideIsAFolder", [](const std::filesystem::path& d) { MakeFolder(d / "Error.log"); },
                             Lands::InStateFolder},
                    LogPlace{"DiskFullBeside", [](const std::filesystem::path& d) { LinkToDiskFull(d / "Error.log"); },
                             Lands::InStateFolder},
                    LogPlace{"BothAreFolders", [](const std::filesystem::path& d) { MakeFolder(d / "Error.log"); },
                             Lands::Nowhere, false,
                             [](const std::filesystem::path& s) { MakeFolder(s / "vorlane" / "Error.log"); }},
                    LogPlace{"DiskFullInBoth", [](const std::filesystem::path& d) { LinkToDiskFull(d / "Error.log"); },
                             Lands::Nowhere, false,
                             [](const std::filesystem::path& s) { LinkToDiskFull(s / "vorlane" / "Error.log"); }},
                    LogPlace{"LinkToAnotherFileBeside", PlantLinkToVictim, Lands::InStateFolder},
                    LogPlace{"DanglingLinkBeside", PlantDanglingLink, Lands::InStateFolder},
                    LogPlace{"HardLinkToAnotherFileBeside", PlantHardLinkToVictim, Lands::InStateFolder},
                    LogPlace{"PipeBeside", MakePipe, Lands::InStateFolder},
                    LogPlace{"DeviceBeside", MakeDevice, Lands::InStateFolder, true},
                    LogPlace{"AnotherUsersLogBeside", GiveLogToAnotherUser, Lands::InStateFolder, true},
                    LogPlace{"FolderOfAnotherUser", GiveFolderToAnotherUser, Lands::InStateFolder, true},
                    LogPlace{"FolderWritableByAll", [](const std::filesystem::path& d) { SetFolderMode(d, 0777); },
                             Lands::InStateFolder},
                    LogPlace{"FolderWritableByAGroupOfOthers",
                             [](const std::filesystem::path& d) {
                               // The folder stays the user's own and is closed to everyone outside
                               // the group, so the group's write permission is the one thing that
                               // rules it out.
                               ASSERT_EQ(chown(d.c_str(), geteuid(), kOtherUser), 0);
                               SetFolderMode(d, 0770);
                             },
                             Lands::InStateFolder, true},
                    // root's group on Debian is root's own: named so, with no other member.
                    LogPlace{"FolderWritableByTheUsersOwnGroup",
                             [](const std::filesystem::path& d) {
                               ASSERT_EQ(chown(d.c_str(), geteuid(), 0), 0);
                               SetFolderMode(d, 0770);
                             },
                             Lands::Beside, true},
                    LogPlace{"StickyFolderWritableByAll",
                             [](const std::filesystem::path& d) { SetFolderMode(d, 01777); }, Lands::Beside},
                    LogPlace{"OwnLogReadableByAll",
                             [](const std::filesystem::path& d) {
                               test_support::WriteFileText(d / "Error.log", "");
                               ASSERT_EQ(chmod((d / "Error.log").c_str(), 0644), 0);
                             },
                             Lands::Beside},
                    LogPlace{"PipeInBoth", MakePipe, Lands::Nowhere, false,
                             [](const std::filesystem::path& s) {
                               // mkfifo makes no parent folders, so the log's folder must be there
                               // first.
                               MakeFolder(s / "vorlane");
                               MakePipe(s / "vorlane");
                             }},
                    LogPlace{"StateFolderIsAFile", [](const std::filesystem::path& d) { MakeFolder(d / "Error.log"); },
                             Lands::Nowhere, false,
                             [](const std::filesystem::path& s) { test_support::WriteFileText(s, "not a folder"); }},
                    LogPlace{"StateFolderWritableByAll",
                             [](const std::filesystem::path& d) { MakeFolder(d / "Error.log"); }, Lands::Nowhere, false,
                             [](const std::filesystem::path& s) {
                               // The state folder is held to the same rule as the executable's
                               // folder. With the log beside the executable already ruled out, no
                               // place is left.
                               MakeFolder(s / "vorlane");
                               SetFolderMode(s / "vorlane", 0777);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// The way to the log's folder counts too: a link that someone else could
// have put there (in a folder others may write) is not followed, one in
// the user's own folder is.
TEST_F(ErrorReportTest, APathThroughAFolderOthersMayWriteIsNotFollowed) {
  // Both links lead to this one folder, so only the folder that holds the link differs between the
  // two attempts.
  const std::filesystem::path elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_directories(dir_ / "shared");
  SetFolderMode(dir_ / "shared", 0777);
  std::filesystem::create_directory_symlink(elsewhere, dir_ / "shared" / "copy");
  std::filesystem::create_directory(dir_ / "mine");
  std::filesystem::create_directory_symlink(elsewhere, dir_ / "mine" / "copy");
  const SysError_cl error = Sys(u"List_tl", u"");
  {
    const test_support::ScopedModuleFileName throughShared(test_support::Wide(dir_ / "shared" / "copy" / "vorlane"));
    // The return value is the path of the log that took the record. The block ends the first
    // executable name before the second is set.
    EXPECT_EQ(Base_ns::AppendErrorLogRecord(error.Describe()).View(), test_support::Wide(StateLogPath()));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Error.log"));
  }
  const test_support::ScopedModuleFileName throughMine(test_support::Wide(dir_ / "mine" / "copy" / "vorlane"));
  // The path comes back as it was reached, through the link, not resolved to the folder behind it.
  EXPECT_EQ(Base_ns::AppendErrorLogRecord(error.Describe()).View(),
            test_support::Wide(dir_ / "mine" / "copy" / "Error.log"));
  // Exactly one record here also shows that the attempt through the shared folder wrote nothing.
  EXPECT_EQ(test_support::ReadFileBytes(elsewhere / "Error.log"), RecordOf(error));
}

TEST_F(ErrorReportTest, WithoutAStateFolderTheLogGoesUnderHome) {
  // A folder in the log's place rules out the executable's folder, so the state folder has to be
  // worked out.
  std::filesystem::create_directory(LogPath());
  std::filesystem::create_directory(dir_ / "home");
  const test_support::ScopedEnvironment relative("XDG_STATE_HOME", "state");  // not absolute: ignored
  const SysError_cl error = Sys(u"", u"");
  EXPECT_EQ(Base_ns::AppendErrorLogRecord(error.Describe()).View(),
            test_support::Wide(dir_ / "home" / ".local" / "state" / "vorlane" / "Error.log"));
  EXPECT_EQ(test_support::ReadFileBytes(dir_ / "home/.local/state/vorlane/Error.log"), RecordOf(error));
  // The folder made for the log is open to its owner alone, 0700.
  EXPECT_EQ(std::filesystem::status(dir_ / "home/.local/state/vorlane").permissions(),
            std::filesystem::perms::owner_all);

  // With neither variable there is no per-user place, and the log beside the executable is still
  // blocked; an empty path reports that nothing was written.
  const test_support::ScopedEnvironment noHome("HOME", std::nullopt);
  const test_support::ScopedEnvironment noState("XDG_STATE_HOME", std::nullopt);
  EXPECT_TRUE(Base_ns::AppendErrorLogRecord(error.Describe()).IsEmpty());
}

TEST_F(ErrorReportTest, AnExecutableWithoutAFolderNeverLogsInTheCurrentFolder) {
  const test_support::ScopedModuleFileName bare(u"vorlane");
  const std::filesystem::path previous = std::filesystem::current_path();
  // A bare name has no folder part, and a log name joined to nothing would be relative. Making the
  // fixture's folder current means such a stray log would turn up at LogPath. The current folder
  // belongs to the whole process, so it is put back before the checks.
  std::filesystem::current_path(dir_.Path());
  Sys(u"", u"").Report(nullptr);
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_TRUE(std::filesystem::exists(StateLogPath()));
}

TEST_F(ErrorReportTest, AWriterHoldingTheLogIsWaitedForBriefly) {
  const SysError_cl error = Sys(u"List_tl", u"");
  HeldLog holder = HoldLog(LogPath());
  ASSERT_TRUE(holder);
  // The log is freed after 200 ms, well within the second or so that a report waits. The thread
  // uses the local holder by reference, so it must be joined before the holder goes out of scope.
  std::thread releaser([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder.reset();
  });
  error.Report(kOwner);
  releaser.join();
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), RecordOf(error));
  EXPECT_FALSE(std::filesystem::exists(StateLogPath()));
}

TEST_F(ErrorReportTest, ALogHeldForLongGoesToTheNextPlace) {
  const SysError_cl error = Sys(u"List_tl", u"");
  {
    // Opening it creates the log empty, and it stays held through both reports. The first report
    // must fall back to the state folder; once that log is held too, the second finds no place and
    // shows its description.
    HeldLog beside = HoldLog(LogPath());
    ASSERT_TRUE(beside);
    const auto start = std::chrono::steady_clock::now();
    error.Report(kOwner);
    // About a second is waited: a report must not hang on a log that
    // another process keeps open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(test_support::ReadFileBytes(StateLogPath()), RecordOf(error));

    HeldLog perUser = HoldLog(StateLogPath());
    ASSERT_TRUE(perUser);
    error.Report(kOwner);
  }
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].text, u"出现严重错误，详细信息请看日志。");
  EXPECT_EQ(boxes_.Boxes()[1].text, error.Describe().View());
  // The logs are read after the block has closed both handles. This one is still as empty as the
  // holder made it, so neither report left anything in it.
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), std::vector<unsigned char>{});
}

// A real full disk: a small tmpfs (needs the right to mount, as root has).
TEST_F(ErrorReportTest, ARecordThatDoesNotFitLeavesTheLogAsItWas) {
  const std::filesystem::path disk = dir_ / "disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The destructor unmounts on each way out of the test, a failed assertion included, and before
  // the fixture's temporary folder is destroyed.
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{disk};

  const test_support::ScopedModuleFileName onDisk(test_support::Wide(disk / "vorlane"));
  // The file fills 16184 of the 16384 bytes and leaves 200. The 2000-letter remark alone takes
  // 4000 bytes, so the record's start would fit but not its end, and a partial write has to be
  // undone.
  const std::vector<unsigned char> earlier(16 * 1024 - 200, 0x41);
  test_support::WriteFileBytes(disk / "Error.log", earlier);
  const SysError_cl error = Sys(u"List_tl", std::u16string(2000, u'x').c_str());
  error.Report(kOwner);

  EXPECT_EQ(test_support::ReadFileBytes(disk / "Error.log"), earlier) << "no cut record";
  EXPECT_EQ(test_support::ReadFileBytes(StateLogPath()), RecordOf(error));
}

TEST_F(ErrorReportTest, ALongExecutablePathStillFindsItsFolder) {
  std::filesystem::path deep = dir_.Path();
  // Six names of 200 letters pass 1200 units, while each stays below the usual limit of 255 for
  // one name. A fixed buffer of 1024 would cut the path and lose the folder.
  for (char letter : std::string("defghi")) deep /= std::string(200, letter);  // over 1024 units
  std::filesystem::create_directories(deep);
  const test_support::ScopedModuleFileName deepExecutable(test_support::Wide(deep / "vorlane"));
  Sys(u"", u"").Report(nullptr);
  EXPECT_TRUE(std::filesystem::exists(deep / "Error.log"));
}

// An installed program finds the install step's marker from its folder and
// keeps its log in the state folder alone, even where its own folder could
// be written (root and /usr/bin).
TEST_F(ErrorReportTest, AnInstalledProgramLogsInTheStateFolderOnly) {
  const std::filesystem::path bin = dir_ / "prefix" / "bin";
  std::filesystem::create_directories(bin);
  // The macro gives the marker's place relative to the program's folder. Its parents are made
  // because it may lie outside bin.
  const std::filesystem::path marker = bin / VORLANE_INSTALLED_MARKER;
  std::filesystem::create_directories(marker.parent_path());
  test_support::WriteFileText(marker, "installed");
  const test_support::ScopedModuleFileName installed(test_support::Wide(bin / "vorlane"));

  const SysError_cl error = Sys(u"List_tl", u"");
  EXPECT_EQ(Base_ns::AppendErrorLogRecord(error.Describe()).View(), test_support::Wide(StateLogPath()));
  EXPECT_EQ(test_support::ReadFileBytes(StateLogPath()), RecordOf(error));
  EXPECT_FALSE(std::filesystem::exists(bin / "Error.log"));

  // Without a state folder the record goes nowhere rather than beside it.
  const test_support::ScopedEnvironment noHome("HOME", std::nullopt);
  const test_support::ScopedEnvironment noState("XDG_STATE_HOME", std::nullopt);
  // The bin folder is writable here, so the empty result comes from the marker and not from a
  // failed write.
  EXPECT_TRUE(Base_ns::AppendErrorLogRecord(error.Describe()).IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(bin / "Error.log"));
}

}  // namespace
