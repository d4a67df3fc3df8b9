// The safe in-place save: the target gets the new bytes whole or keeps its
// old ones, keeps its permissions, owner, ACL and extended attributes, and
// no temporary file stays, not even after a kill.
#include "gdiplus/FileOrigin.h"
#include "gdiplus/SafeFile.h"
#include "support/OpenWatch.h"
#include "support/ScopedSaveFailure.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;

// The two contents differ in length, 3 bytes against 11, so a cut or mixed file equals neither.
const Bytes kOld{'o', 'l', 'd'};
const Bytes kNew{'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};

SaveResult SaveWithReason(const fs::path& path, const Bytes& bytes = kNew) {
  return ReplaceFileContent(path.string(), bytes);
}
Status Save(const fs::path& path, const Bytes& bytes = kNew) { return SaveWithReason(path, bytes).status; }

// The iterator leaves out only "." and "..", so a hidden temporary file left in the folder shows
// up in the set. Subfolders are named but not entered.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The mask drops the file type and keeps twelve bits: the permissions plus set-user-ID,
// set-group-ID and sticky. A symbolic link is followed, so the mode is that of the file it leads
// to.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(SafeFileTest, ReplacesTheContentAndLeavesNothingElse) {
  TempDir dir;
  WriteFileBytes(dir / "a.bmp", kOld);
  ASSERT_EQ(Save(dir / "a.bmp"), Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.bmp"), kNew);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.bmp"}));
}

TEST(SafeFileTest, EmptyContentIsWrittenToo) {
  TempDir dir;
  WriteFileBytes(dir / "a.bmp", kOld);
  // Empty content is a valid save that must leave a file of zero bytes, not a request to do
  // nothing.
  ASSERT_EQ(Save(dir / "a.bmp", {}), Ok);
  EXPECT_TRUE(ReadFileBytes(dir / "a.bmp").empty());
}

TEST(SafeFileTest, AMissingFileIsCreatedWithTheUsualMode) {
  TempDir dir;
  // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
  // the test. With 027 the usual 0666 becomes 0640.
  const mode_t previous = umask(027);
  const Status status = Save(dir / "new.gif");
  umask(previous);
  ASSERT_EQ(status, Ok);
  EXPECT_EQ(ReadFileBytes(dir / "new.gif"), kNew);
  EXPECT_EQ(ModeOf(dir / "new.gif"), 0640u);
}

TEST(SafeFileTest, ARelativePathInTheWorkingFolderWorks) {
  TempDir dir;
  WriteFileBytes(dir / "a.bmp", kOld);
  const fs::path before = fs::current_path();
  // A bare name has no folder part, so the save has to work in the current folder. The old folder
  // is restored before any ASSERT, or later tests would run inside a folder that TempDir has
  // removed.
  fs::current_path(dir.Path());
  const Status status = ReplaceFileContent("a.bmp", kNew).status;
  fs::current_path(before);
  ASSERT_EQ(status, Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.bmp"), kNew);
}

class SafeFileModeTest : public testing::TestWithParam<mode_t> {};

TEST_P(SafeFileModeTest, KeepsThePermissionBits) {
  // Of the modes below only 0444 lacks the owner's write bit, so an ordinary user skips just that
  // one.
  if ((GetParam() & S_IWUSR) == 0 && geteuid() != 0) {
    GTEST_SKIP() << "only root may replace a file it cannot write";
  }
  TempDir dir;
  WriteFileBytes(dir / "a.png", kOld);
  ASSERT_EQ(chmod((dir / "a.png").c_str(), GetParam()), 0);
  ASSERT_EQ(Save(dir / "a.png"), Ok);
  EXPECT_EQ(ModeOf(dir / "a.png"), GetParam());
  EXPECT_EQ(ReadFileBytes(dir / "a.png"), kNew);
}

// The last two modes carry set-group-ID and set-user-ID. Linux can clear these bits when a file's
// owner changes, so they would be lost if the owner were set after the mode.
INSTANTIATE_TEST_SUITE_P(Modes, SafeFileModeTest, testing::Values(0600, 0640, 0644, 0755, 0444, 02755, 04711));

// Saving as a user who may not write the file, in a folder that user may
// write: the rename alone would get through, so the file must be refused.
TEST(SafeFileTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
  TempDir dir;
  WriteFileBytes(dir / "a.png", kOld);
  ASSERT_EQ(chmod((dir / "a.png").c_str(), 0444), 0);
  // Root passes permission checks whatever the mode says, so the refusal can be seen only under
  // another effective user.
  const bool root = geteuid() == 0;
  if (root) {
    // Become an ordinary user for this test's process; the folder lets it in.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(seteuid(65534), 0);
  }
  // The result is kept and judged only after root is back, so that no failed check on it can leave
  // the process, and the tests after this one, running as the other user.
  const SaveResult result = SaveWithReason(dir / "a.png");
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(result.status, AccessDenied);
  EXPECT_EQ(result.reason, "Permission denied");
  EXPECT_EQ(ReadFileBytes(dir / "a.png"), kOld);
  EXPECT_EQ(ModeOf(dir / "a.png"), 0444u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.png"}));
}

TEST(SafeFileTest, KeepsOwnerAndGroupWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TempDir dir;
  WriteFileBytes(dir / "a.jpg", kOld);
  // Plain numbers need no matching accounts, and two different ones would reveal an owner and
  // group that were swapped.
  ASSERT_EQ(chown((dir / "a.jpg").c_str(), 1234, 5678), 0);
  ASSERT_EQ(Save(dir / "a.jpg"), Ok);
  struct stat info {};
  ASSERT_EQ(stat((dir / "a.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

// A user saving their own file whose group they are not in: the new file
// cannot be given that group, and taking the user's group instead would
// take the file from the group's members (or hand an ACL's group rights to
// another group), so the save is refused and the file kept. A user in the
// group keeps it.
struct GroupCase {
  const char* name;
  gid_t fileGroup;
  std::vector<gid_t> userGroups;  // besides the user's own
  bool saved;
};
void PrintTo(const GroupCase& value, std::ostream* out) { *out << value.name; }

constexpr uid_t kUser = 12345;
constexpr gid_t kOwnGroup = 12345;
constexpr gid_t kOtherGroup = 23456;

class SafeFileGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(SafeFileGroupTest, KeepsTheGroupOrRefusesTheSave) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a file of a group its owner is not in";
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  WriteFileBytes(dir / "a.png", kOld);
  ASSERT_EQ(chown((dir / "a.png").c_str(), kUser, GetParam().fileGroup), 0);
  ASSERT_EQ(chmod((dir / "a.png").c_str(), 0664), 0);

  // Become that user for this test's process, then root again.
  std::vector<gid_t> rootGroups(static_cast<std::size_t>(getgroups(0, nullptr)));
  ASSERT_GE(getgroups(static_cast<int>(rootGroups.size()), rootGroups.data()), 0);
  ASSERT_EQ(setgroups(GetParam().userGroups.size(), GetParam().userGroups.data()), 0);
  ASSERT_EQ(setegid(kOwnGroup), 0);
  ASSERT_EQ(seteuid(kUser), 0);
  const SaveResult result = SaveWithReason(dir / "a.png");
  ASSERT_EQ(seteuid(0), 0);
  ASSERT_EQ(setegid(0), 0);
  ASSERT_EQ(setgroups(rootGroups.size(), rootGroups.data()), 0);

  struct stat info {};
  ASSERT_EQ(stat((dir / "a.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, GetParam().fileGroup);
  EXPECT_EQ(info.st_uid, kUser);
  if (GetParam().saved) {
    EXPECT_EQ(result.status, Ok);
    EXPECT_EQ(ReadFileBytes(dir / "a.png"), kNew);
  } else {
    EXPECT_EQ(result.status, AccessDenied);
    EXPECT_EQ(result.reason, "Operation not permitted");
    EXPECT_EQ(ReadFileBytes(dir / "a.png"), kOld);
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.png"}));
}

INSTANTIATE_TEST_SUITE_P(Groups, SafeFileGroupTest,
                         testing::Values(GroupCase{"TheUsersOwnGroup", kOwnGroup, {}, true},
                                         GroupCase{"AGroupTheUserIsIn", kOtherGroup, {kOtherGroup}, true},
                                         GroupCase{"AGroupTheUserIsNotIn", kOtherGroup, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileTest, ASymbolicLinkKeepsPointingAtItsReplacedTarget) {
  TempDir dir;
  fs::create_directory(dir / "real");
  WriteFileBytes(dir / "real" / "a.bmp", kOld);
  ASSERT_EQ(chmod((dir / "real" / "a.bmp").c_str(), 0640), 0);
  fs::create_symlink("real/a.bmp", dir / "link.bmp");
  // A rename onto the given path itself would turn the link into a regular file and leave
  // real/a.bmp with its old content; the checks below cover both.
  ASSERT_EQ(Save(dir / "link.bmp"), Ok);
  ASSERT_TRUE(fs::is_symlink(dir / "link.bmp"));
  EXPECT_EQ(fs::read_symlink(dir / "link.bmp"), fs::path("real/a.bmp"));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "a.bmp"), kNew);
  EXPECT_EQ(ModeOf(dir / "real" / "a.bmp"), 0640u);
  // Both folders are listed, as a temporary file could be left beside the link or beside its
  // target.
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"link.bmp", "real"}));
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"a.bmp"}));
}

TEST(SafeFileTest, AChainOfLinksAndADanglingLinkReachTheFinalFile) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // One link is absolute and the other relative, and the relative one counts from the folder that
  // holds it. Since final.gif does not exist yet, the save must create it at the end of the chain
  // rather than replace a link.
  fs::create_symlink((dir / "sub" / "final.gif").string(), dir / "sub" / "middle.gif");
  fs::create_symlink("sub/middle.gif", dir / "first.gif");
  ASSERT_EQ(Save(dir / "first.gif"), Ok);
  EXPECT_TRUE(fs::is_symlink(dir / "first.gif"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "middle.gif"));
  EXPECT_EQ(ReadFileBytes(dir / "sub" / "final.gif"), kNew);
}

TEST(SafeFileTest, ALoopOfLinksFails) {
  TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  // Following a to b and back never reaches a file. Only failure is required here, not a
  // particular status.
  EXPECT_NE(Save(dir / "a"), Ok);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a", "b"}));
}

// Like sed -i: only the saved name gets the new content; other hard links
// keep the old file.
TEST(SafeFileTest, OtherHardLinksKeepTheOldContent) {
  TempDir dir;
  WriteFileBytes(dir / "a.bmp", kOld);
  fs::create_hard_link(dir / "a.bmp", dir / "b.bmp");
  ASSERT_EQ(Save(dir / "a.bmp"), Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.bmp"), kNew);
  EXPECT_EQ(ReadFileBytes(dir / "b.bmp"), kOld);
  // The count falls from 2 to 1 because the name a.bmp now belongs to a new file. Writing in place
  // would keep it at 2 and change b.bmp as well.
  EXPECT_EQ(fs::hard_link_count(dir / "b.bmp"), 1u);
}

TEST(SafeFileTest, AFolderInTheWayFailsAndStaysEmpty) {
  TempDir dir;
  fs::create_directory(dir / "x.png");
  const SaveResult result = SaveWithReason(dir / "x.png");
  // The folder is found out before anything is put in it, and the reason is the system's own text
  // for that error.
  EXPECT_EQ(result.status, AccessDenied);
  EXPECT_EQ(result.reason, "Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "x.png"));
  EXPECT_TRUE(fs::is_empty(dir / "x.png"));
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"x.png"}));
}

TEST(SafeFileTest, ALinkToAFolderFailsToo) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink("folder", dir / "x.png");
  EXPECT_EQ(Save(dir / "x.png"), AccessDenied);
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(SafeFileTest, APipeIsNotReplacedNorOpened) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  // Opening a pipe can block until another process opens its other end, so the save has to tell
  // its kind without opening it. The watch must be set before the save in order to count its
  // opens.
  test_support::OpenWatch watch(dir / "pipe.bmp");
  const SaveResult result = SaveWithReason(dir / "pipe.bmp");
  EXPECT_EQ(result.status, AccessDenied);
  EXPECT_EQ(result.reason, "not a regular file");
  EXPECT_EQ(fs::status(dir / "pipe.bmp").type(), fs::file_type::fifo);
  EXPECT_EQ(watch.Opens(), 0);
}

TEST(SafeFileTest, AMissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  // The save does not create missing folders, so the temporary folder stays empty.
  EXPECT_EQ(Save(dir / "missing" / "a.bmp"), FileNotFound);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(SafeFileTest, AFileUsedAsAFolderFails) {
  TempDir dir;
  WriteFileBytes(dir / "plain", kOld);
  // A path that runs through a plain file gets the same status as one through a missing folder,
  // and that file is left alone.
  EXPECT_EQ(Save(dir / "plain" / "a.bmp"), FileNotFound);
  EXPECT_EQ(ReadFileBytes(dir / "plain"), kOld);
}

// An empty path counts as a bad argument, not as a missing file, hence the different status.
TEST(SafeFileTest, AnEmptyPathIsRefused) { EXPECT_EQ(ReplaceFileContent("", kNew).status, InvalidParameter); }

struct StepFailure {
  SaveStep step;
  int error;
  const char* name;
  const char* reason;  // the system's text for error
};

// Each failing step, on a file system that makes unnamed files and on one
// that refuses them (where the new content gets a hidden name at once).
class SafeFileFailureTest : public testing::TestWithParam<std::tuple<StepFailure, bool>> {
 protected:
  // Static, so the member initialisers below can use it; the parameter's second half is true for a
  // file system that makes unnamed files.
  static bool Unnamed() { return std::get<1>(GetParam()); }
  // An error of 0 leaves the creation of unnamed files working. Both members are set up before the
  // test body runs and last until after it, so they cover every save in it.
  const test_support::ScopedSaveFailure noUnnamedFiles{SaveStep::Create, Unnamed() ? 0 : EOPNOTSUPP};
  const test_support::ScopedSaveFailure failure{std::get<0>(GetParam()).step, std::get<0>(GetParam()).error};
};

TEST_P(SafeFileFailureTest, LeavesTheOriginalAsItWasAndNoTemporaryFile) {
  TempDir dir;
  // Old and new content differ in both length and filler byte, so a cut, extended or mixed file
  // cannot equal the original. The unusual mode 0604 would hardly come about by default.
  const Bytes original(100000, 0x5A);
  WriteFileBytes(dir / "photo.jpg", original);
  ASSERT_EQ(chmod((dir / "photo.jpg").c_str(), 0604), 0);
  const SaveResult result = SaveWithReason(dir / "photo.jpg", Bytes(200000, 0x11));
  EXPECT_EQ(result.status, Win32Error);
  EXPECT_EQ(result.reason, std::get<0>(GetParam()).reason);
  EXPECT_EQ(ReadFileBytes(dir / "photo.jpg"), original);
  EXPECT_EQ(ModeOf(dir / "photo.jpg"), 0604u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.jpg"}));
}

TEST_P(SafeFileFailureTest, LeavesNoFileWhereThereWasNone) {
  TempDir dir;
  // Without an original there is nothing to fall back on: a failed save must leave no file at all,
  // neither an empty nor a partial one.
  EXPECT_NE(Save(dir / "new.png"), Ok);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// Five failures times two kinds of file system give ten parameters for each of the two tests
// above. The false half adds a suffix, as in DiskFullWhileWritingWithANamedTemporaryFile.
INSTANTIATE_TEST_SUITE_P(
    Steps, SafeFileFailureTest,
    testing::Combine(
        testing::Values(StepFailure{SaveStep::Create, ENOSPC, "NoRoomForTheNewFile", "No space left on device"},
                        StepFailure{SaveStep::Write, ENOSPC, "DiskFullWhileWriting", "No space left on device"},
                        StepFailure{SaveStep::Write, EIO, "WriteError", "Input/output error"},
                        StepFailure{SaveStep::Flush, EIO, "FlushError", "Input/output error"},
                        StepFailure{SaveStep::Rename, EXDEV, "RenameError", "Invalid cross-device link"}),
        testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "" : "WithANamedTemporaryFile");
    });

TEST(SafeFileFailureSeamTest, ClearingTheSeamRestoresSaving) {
  TempDir dir;
  WriteFileBytes(dir / "a.gif", kOld);
  {
    // The inner block ends the failure's lifetime, so the second save runs without it.
    const test_support::ScopedSaveFailure failure(SaveStep::Write, ENOSPC);
    EXPECT_NE(Save(dir / "a.gif"), Ok);
  }
  EXPECT_EQ(Save(dir / "a.gif"), Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.gif"), kNew);
}

TEST(SafeFileTest, AFileSystemWithoutUnnamedFilesGetsAHiddenOneThatIsRenamedOver) {
  TempDir dir;
  WriteFileBytes(dir / "a.png", kOld);
  ASSERT_EQ(chmod((dir / "a.png").c_str(), 0640), 0);
  const test_support::ScopedSaveFailure noUnnamedFiles(SaveStep::Create, EOPNOTSUPP);
  std::set<std::string> namesWhileWriting;
  // At the flush step the content is written but not yet renamed, so the folder should show two
  // names: a.png and the hidden file. The hook captures the set by reference, so the set is
  // declared first and outlives it.
  const test_support::ScopedSaveStepHook look(SaveStep::Flush, [&] { namesWhileWriting = Names(dir.Path()); });
  ASSERT_EQ(Save(dir / "a.png"), Ok);
  EXPECT_EQ(namesWhileWriting.size(), 2u);
  EXPECT_EQ(ReadFileBytes(dir / "a.png"), kNew);
  EXPECT_EQ(ModeOf(dir / "a.png"), 0640u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.png"}));
}

// Uses the step's numeric value as an index, so the names must stand in the order of SaveStep, and
// a step added there needs its name here.
std::string StepName(SaveStep step) {
  constexpr const char* kNames[] = {"Create", "Write", "Flush", "Check", "Rename"};
  return kNames[static_cast<int>(step)];
}

// A save killed at any of its steps leaves the original and nothing else:
// the new content has no name until it replaces the old one.
class SafeFileKillTest : public testing::TestWithParam<SaveStep> {};

TEST_P(SafeFileKillTest, LeavesTheOriginalAndNothingElse) {
  TempDir dir;
  const Bytes original(100000, 0x5A);
  WriteFileBytes(dir / "photo.bmp", original);
  // The save runs in a child process, because SIGKILL ends the whole process that raises it; the
  // parent survives to inspect the folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught and runs no destructors, so no code of the save can tidy up. An
    // unnamed file disappears with its last open descriptor, which the system closes.
    const test_support::ScopedSaveStepHook kill(GetParam(), [] { raise(SIGKILL); });
    Save(dir / "photo.bmp", Bytes(200000, 0x11));
    // Reached only if the hook never fired. _exit skips the destructors, so the child does not
    // remove the folder the parent still needs, and the normal exit makes the parent's signal
    // check fail.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save did not reach its step";
  EXPECT_EQ(ReadFileBytes(dir / "photo.bmp"), original);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, SafeFileKillTest,
                         testing::Values(SaveStep::Create, SaveStep::Write, SaveStep::Flush, SaveStep::Check,
                                         SaveStep::Rename),
                         [](const auto& info) { return StepName(info.param); });

// The save replaces only the version of the file that was read: a read
// whose identity differs from the file now in one field alone is refused.
// The identity is taken from the real file, with that one field changed.
struct IdentityField {
  const char* name;
  void (*change)(struct stat& info);  // nullptr: the file as it is
};
void PrintTo(const IdentityField& field, std::ostream* out) { *out << field.name; }

long OtherNanoseconds(long nanoseconds) { return nanoseconds == 0 ? 1 : nanoseconds - 1; }

class SafeFileIdentityTest : public testing::TestWithParam<IdentityField> {};

TEST_P(SafeFileIdentityTest, AFileThatDiffersInOneFieldIsNotReplaced) {
  TempDir dir;
  WriteFileBytes(dir / "a.png", kOld);
  engine::FileOrigin origin;
  ASSERT_EQ(engine::LocateFile((dir / "a.png").string(), origin), Ok);
  struct stat info {};
  ASSERT_EQ(stat((dir / "a.png").c_str(), &info), 0);
  if (GetParam().change != nullptr) GetParam().change(info);
  origin.identity = engine::FileIdentity::Of(info);

  const SaveResult result = ReplaceReadFile(origin, kNew);
  if (GetParam().change == nullptr) {
    EXPECT_EQ(result.status, Ok);
    EXPECT_EQ(ReadFileBytes(dir / "a.png"), kNew);
  } else {
    EXPECT_EQ(result.status, Win32Error);
    EXPECT_EQ(result.reason, "file changed since it was read");
    EXPECT_EQ(ReadFileBytes(dir / "a.png"), kOld);
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.png"}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SafeFileIdentityTest,
    testing::Values(
        IdentityField{"Unchanged", nullptr}, IdentityField{"Device", [](struct stat& info) { ++info.st_dev; }},
        IdentityField{"Inode", [](struct stat& info) { ++info.st_ino; }},
        IdentityField{"Size", [](struct stat& info) { ++info.st_size; }},
        IdentityField{"ModificationSeconds", [](struct stat& info) { --info.st_mtim.tv_sec; }},
        IdentityField{"ModificationNanoseconds",
                      [](struct stat& info) { info.st_mtim.tv_nsec = OtherNanoseconds(info.st_mtim.tv_nsec); }},
        IdentityField{"ChangeSeconds", [](struct stat& info) { --info.st_ctim.tv_sec; }},
        IdentityField{"ChangeNanoseconds",
                      [](struct stat& info) { info.st_ctim.tv_nsec = OtherNanoseconds(info.st_ctim.tv_nsec); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a file system has no unnamed files, the hidden named file is the
// one thing a save can leave behind. SIGTERM, SIGINT and SIGHUP at any step
// wait until it is renamed over the target or removed, and then end the
// process as they would have: the target holds the old or the new content
// whole, and nothing else is there.
struct SignalDuringSave {
  const char* name;
  SaveStep step;
  int signal;
  bool newContent;  // false: the signal came before the hidden file was made
};
void PrintTo(const SignalDuringSave& value, std::ostream* out) { *out << value.name; }

class SafeFileSignalTest : public testing::TestWithParam<SignalDuringSave> {};

TEST_P(SafeFileSignalTest, WaitsForTheHiddenFileToGoAndEndsByTheSignal) {
  TempDir dir;
  const Bytes original(100000, 0x5A);
  const Bytes replacement(200000, 0x11);
  WriteFileBytes(dir / "photo.bmp", original);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const test_support::ScopedSaveFailure noUnnamedFiles(SaveStep::Create, EOPNOTSUPP);
    const int signal = GetParam().signal;
    const test_support::ScopedSaveStepHook interrupt(GetParam().step, [signal] { kill(getpid(), signal); });
    Save(dir / "photo.bmp", replacement);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the signal was lost";
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(ReadFileBytes(dir / "photo.bmp"), GetParam().newContent ? replacement : original);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SafeFileSignalTest,
                         testing::Values(SignalDuringSave{"TermAtCreate", SaveStep::Create, SIGTERM, false},
                                         SignalDuringSave{"TermAtWrite", SaveStep::Write, SIGTERM, true},
                                         SignalDuringSave{"TermAtFlush", SaveStep::Flush, SIGTERM, true},
                                         SignalDuringSave{"TermAtCheck", SaveStep::Check, SIGTERM, true},
                                         SignalDuringSave{"TermAtRename", SaveStep::Rename, SIGTERM, true},
                                         SignalDuringSave{"InterruptAtWrite", SaveStep::Write, SIGINT, true},
                                         SignalDuringSave{"HangUpAtFlush", SaveStep::Flush, SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that fails still removes its hidden file before the signal ends
// the process.
TEST(SafeFileTest, ASignalDuringAFailingSaveComesAfterTheHiddenFileIsRemoved) {
  TempDir dir;
  WriteFileBytes(dir / "photo.bmp", kOld);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const test_support::ScopedSaveFailure noUnnamedFiles(SaveStep::Create, EOPNOTSUPP);
    const test_support::ScopedSaveFailure diskFull(SaveStep::Flush, EIO);
    const test_support::ScopedSaveStepHook interrupt(SaveStep::Write, [] { kill(getpid(), SIGTERM); });
    Save(dir / "photo.bmp");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(ReadFileBytes(dir / "photo.bmp"), kOld);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.bmp"}));
}

// A program that handles the signal itself (vorlane-trim asks its batch to
// stop) gets it once the save is done, and its handler is back in place.
volatile std::sig_atomic_t handledSignal = 0;
void RecordSignal(int signal) { handledSignal = signal; }

TEST(SafeFileTest, AProgramsOwnHandlerGetsTheSignalOnceTheSaveIsDone) {
  TempDir dir;
  WriteFileBytes(dir / "photo.bmp", kOld);
  struct sigaction own {};
  own.sa_handler = RecordSignal;
  sigemptyset(&own.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGTERM, &own, &previous), 0);
  handledSignal = 0;
  std::sig_atomic_t seenDuringTheSave = -1;
  {
    const test_support::ScopedSaveFailure noUnnamedFiles(SaveStep::Create, EOPNOTSUPP);
    SetSaveStepHookForTesting([&](SaveStep step) {
      if (step == SaveStep::Write) raise(SIGTERM);
      if (step == SaveStep::Check) seenDuringTheSave = handledSignal;
    });
    EXPECT_EQ(Save(dir / "photo.bmp"), Ok);
    SetSaveStepHookForTesting({});
  }
  const std::sig_atomic_t seenAfter = handledSignal;
  struct sigaction now {};
  sigaction(SIGTERM, &previous, &now);
  EXPECT_EQ(seenDuringTheSave, 0);
  EXPECT_EQ(seenAfter, SIGTERM);
  EXPECT_EQ(now.sa_handler, &RecordSignal);
  EXPECT_EQ(ReadFileBytes(dir / "photo.bmp"), kNew);
}

// A small tmpfs mounted over a folder for one test: a disk that really
// fills up. Mounting needs root.
class SmallFileSystem {
 public:
  // A failed mount is recorded rather than reported, so the test can skip itself where mounting is
  // not allowed.
  SmallFileSystem(const fs::path& folder, const std::string& size) : folder_(folder) {
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    // The detaching unmount succeeds even while something still uses the mount. It must come
    // before the folder is removed, so this object has to be declared after its TempDir.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

unsigned long FreeBlocks(const fs::path& folder) {
  struct statvfs info {};
  EXPECT_EQ(statvfs(folder.c_str(), &info), 0);
  // The count is in file system blocks; it is only compared with another count from the same file
  // system, so the unit does not matter.
  return info.f_bfree;
}

TEST(SafeFileTest, AFullDiskFailsTheSaveAndGivesItsSpaceBack) {
  TempDir dir;
  // 256k is 262144 bytes: enough for the old 100000 or the new 200000, but not for the 300000 of
  // both. As the original must stay until the new content is complete, the write runs out of room.
  const SmallFileSystem disk(dir.Path(), "256k");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const Bytes original(100000, 0x5A);
  WriteFileBytes(dir / "photo.bmp", original);
  const unsigned long freeBefore = FreeBlocks(dir.Path());
  const SaveResult result = SaveWithReason(dir / "photo.bmp", Bytes(200000, 0x11));
  EXPECT_EQ(result.status, Win32Error);
  EXPECT_EQ(result.reason, "No space left on device");
  EXPECT_EQ(ReadFileBytes(dir / "photo.bmp"), original);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.bmp"}));
  // Equal counts show that the blocks of the partly written file were released, which a folder
  // listing could not show for a file without a name.
  EXPECT_EQ(FreeBlocks(dir.Path()), freeBefore);
}

// What the acl and attr tools print about a file's access beyond its mode:
// its ACL and its extended attributes.
std::string AccessRecord(const fs::path& file) {
  const std::string quoted = "'" + file.string() + "'";
  // The pattern "-" takes in attributes of all namespaces, where getfattr by default prints only
  // the user ones. Numeric output keeps getfacl from needing accounts for the ids.
  return test_support::ShellOutput("getfacl --absolute-names --numeric " + quoted) +
         test_support::ShellOutput("getfattr --absolute-names --dump --match=- " + quoted);
}

struct AttributeCase {
  const char* name;
  const char* setup;  // a shell command; $f is the file, $d its folder
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of its pointers.
void PrintTo(const AttributeCase& value, std::ostream* out) { *out << value.name; }

class SafeFileAttributeTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(SafeFileAttributeTest, KeepsTheAclAndTheExtendedAttributes) {
  TempDir dir;
  const fs::path file = dir / "photo.png";
  WriteFileBytes(file, kOld);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // Sets the two shell variables ahead of the case's command; that command comes last, so its exit
  // status is the one the shell returns.
  const std::string setup =
      std::string("f='") + file.string() + "' d='" + dir.Path().string() + "'; " + GetParam().setup;
  if (std::system(setup.c_str()) != 0) GTEST_SKIP() << "this file system or user may not set: " << GetParam().setup;
  // Taken after the setup, so it holds what the case added and the save must carry over.
  const std::string before = AccessRecord(file);
  // After the case with a named user, a 0640 file reports 0660: setfacl widens the mask to rw to
  // cover the named entry. The mode is therefore compared with this reading and not with 0640.
  const mode_t modeBefore = ModeOf(file);  // an ACL's mask stands in the group bits

  ASSERT_EQ(Save(file), Ok);
  EXPECT_EQ(ReadFileBytes(file), kNew);
  EXPECT_EQ(AccessRecord(file), before);
  EXPECT_EQ(ModeOf(file), modeBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, SafeFileAttributeTest,
    testing::Values(
        // The named user and group keep their rights, and the mask its place in the group bits.
        AttributeCase{"AclWithANamedUser", "setfacl -m u:12345:rw,g:23456:r \"$f\""},
        AttributeCase{"UserAttributes",
                      "setfattr -n user.comment -v 'a trimmed photo' \"$f\" && setfattr -n user.rating -v 5 \"$f\""},
        AttributeCase{"SecurityLabel", "setfattr -n security.vorlane-test -v label \"$f\""},
        // Only root may read and set these.
        AttributeCase{"TrustedAttribute", "setfattr -n trusted.vorlane-test -v kept \"$f\""},
        // A file without an ACL in a folder with a default ACL: the new file
        // must not keep the ACL it inherits from the folder.
        AttributeCase{"NoAclInAFolderWithADefaultAcl", "setfacl -d -m u:12345:rwx \"$d\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileTest, ANewFileInAFolderWithADefaultAclInheritsIt) {
  TempDir dir;
  // The opposite of the case above: a file that did not exist has no access of its own to keep, so
  // here the folder's default entries must reach it.
  if (std::system(("setfacl -d -m u:12345:rw '" + dir.Path().string() + "'").c_str()) != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  ASSERT_EQ(Save(dir / "new.png"), Ok);
  EXPECT_NE(test_support::ShellOutput("getfacl --absolute-names --numeric '" + (dir / "new.png").string() + "'")
                .find("user:12345:rw-"),
            std::string::npos);
}

}  // namespace
