// The safe in-place save: the target gets the new bytes whole or keeps its
// old ones, keeps its permissions and owner, and no temporary file stays.
#include "gdiplus/SafeFile.h"
#include "support/ScopedSaveFailure.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <set>

namespace {

using namespace Gdiplus;
namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;
using Bytes = std::vector<unsigned char>;

// The two contents differ in length and in their first byte, so a file that was only partly
// overwritten equals neither.
const Bytes kOld{'o', 'l', 'd'};
const Bytes kNew{'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};

Status Save(const fs::path& path, const Bytes& bytes = kNew) { return ReplaceFileContent(path.string(), bytes); }

// Lists one folder without descending. Comparing the full set of names reveals a leftover
// temporary file whatever it is called.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. stat
// follows links, so a link gives the mode of its target.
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

// Zero bytes are valid content: the file must end up empty, not be left alone.
TEST(SafeFileTest, EmptyContentIsWrittenToo) {
  TempDir dir;
  WriteFileBytes(dir / "a.bmp", kOld);
  ASSERT_EQ(Save(dir / "a.bmp", {}), Ok);
  EXPECT_TRUE(ReadFileBytes(dir / "a.bmp").empty());
}

TEST(SafeFileTest, AMissingFileIsCreatedWithTheUsualMode) {
  TempDir dir;
  // A new file gets 0666 without the umask bits: 0666 and 027 leave 0640. The umask belongs to the
  // whole process, so it is put back before an assertion can leave the test.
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
  fs::current_path(dir.Path());
  // The bare name has no folder part, so the save must work out the folder by itself. The working
  // folder is restored before the assertion, as later tests share it.
  const Status status = ReplaceFileContent("a.bmp", kNew);
  fs::current_path(before);
  ASSERT_EQ(status, Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.bmp"), kNew);
}

class SafeFileModeTest : public testing::TestWithParam<mode_t> {};

TEST_P(SafeFileModeTest, KeepsThePermissionBits) {
  // Of the modes below, 0444 is the one without the owner's write bit; an ordinary user is refused
  // there, which a later test covers.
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

// 02755 and 04711 carry setgid and setuid. A change of owner may clear those bits, so they show
// whether the mode survives the complete save.
INSTANTIATE_TEST_SUITE_P(Modes, SafeFileModeTest, testing::Values(0600, 0640, 0644, 0755, 0444, 02755, 04711));

// Saving as a user who may not write the file, in a folder that user may
// write: the rename alone would get through, so the file must be refused.
TEST(SafeFileTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
  TempDir dir;
  WriteFileBytes(dir / "a.png", kOld);
  ASSERT_EQ(chmod((dir / "a.png").c_str(), 0444), 0);
  // Root passes permission checks whatever the mode says, so the refusal can be seen only under
  // another user id.
  const bool root = geteuid() == 0;
  if (root) {
    // Become an ordinary user for this test's process; the folder lets it in.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    // Only the effective id changes; the real id stays root, which is what allows the switch back.
    ASSERT_EQ(seteuid(65534), 0);
  }
  const Status status = Save(dir / "a.png");
  if (root) {
    // Switched back before the checks, so that they and the removal of the folder run as the user
    // who created it.
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(status, AccessDenied);
  EXPECT_EQ(ReadFileBytes(dir / "a.png"), kOld);
  EXPECT_EQ(ModeOf(dir / "a.png"), 0444u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.png"}));
}

TEST(SafeFileTest, KeepsOwnerAndGroupWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TempDir dir;
  WriteFileBytes(dir / "a.jpg", kOld);
  // The ids need no matching accounts, and they differ from each other so that a swap of owner and
  // group would show.
  ASSERT_EQ(chown((dir / "a.jpg").c_str(), 1234, 5678), 0);
  ASSERT_EQ(Save(dir / "a.jpg"), Ok);
  struct stat info {};
  ASSERT_EQ(stat((dir / "a.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

TEST(SafeFileTest, ASymbolicLinkKeepsPointingAtItsReplacedTarget) {
  TempDir dir;
  fs::create_directory(dir / "real");
  WriteFileBytes(dir / "real" / "a.bmp", kOld);
  ASSERT_EQ(chmod((dir / "real" / "a.bmp").c_str(), 0640), 0);
  // A relative link counts from the folder of the link, not from the working folder, so the save
  // has to resolve it that way.
  fs::create_symlink("real/a.bmp", dir / "link.bmp");
  ASSERT_EQ(Save(dir / "link.bmp"), Ok);
  ASSERT_TRUE(fs::is_symlink(dir / "link.bmp"));
  EXPECT_EQ(fs::read_symlink(dir / "link.bmp"), fs::path("real/a.bmp"));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "a.bmp"), kNew);
  EXPECT_EQ(ModeOf(dir / "real" / "a.bmp"), 0640u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"link.bmp", "real"}));
  // Both folders are searched for leftovers, the one holding the link and the one holding the
  // target.
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"a.bmp"}));
}

TEST(SafeFileTest, AChainOfLinksAndADanglingLinkReachTheFinalFile) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // This link is absolute and the next one relative, so one save covers both kinds. final.gif does
  // not exist yet and has to be created at the end of the chain.
  fs::create_symlink((dir / "sub" / "final.gif").string(), dir / "sub" / "middle.gif");
  fs::create_symlink("sub/middle.gif", dir / "first.gif");
  ASSERT_EQ(Save(dir / "first.gif"), Ok);
  EXPECT_TRUE(fs::is_symlink(dir / "first.gif"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "middle.gif"));
  EXPECT_EQ(ReadFileBytes(dir / "sub" / "final.gif"), kNew);
}

// Each link leads to the other, so there is no final file. Any failure status will do, but both
// links must remain.
TEST(SafeFileTest, ALoopOfLinksFails) {
  TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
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
  // A count of 1 shows that a.bmp is now a separate file and that b.bmp alone still names the old
  // one.
  EXPECT_EQ(fs::hard_link_count(dir / "b.bmp"), 1u);
}

TEST(SafeFileTest, AFolderInTheWayFailsAndStaysEmpty) {
  TempDir dir;
  fs::create_directory(dir / "x.png");
  EXPECT_EQ(Save(dir / "x.png"), AccessDenied);
  EXPECT_TRUE(fs::is_directory(dir / "x.png"));
  EXPECT_TRUE(fs::is_empty(dir / "x.png"));
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"x.png"}));
}

// Following the link ends at a folder, which must be refused like a folder named directly, with
// nothing written inside it.
TEST(SafeFileTest, ALinkToAFolderFailsToo) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink("folder", dir / "x.png");
  EXPECT_EQ(Save(dir / "x.png"), AccessDenied);
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// Opening a pipe for writing normally waits for a reader, so a save that tried it could hang;
// renaming over it would turn the pipe into a plain file. The save must do neither.
TEST(SafeFileTest, APipeIsNotReplaced) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  EXPECT_EQ(Save(dir / "pipe.bmp"), AccessDenied);
  EXPECT_EQ(fs::status(dir / "pipe.bmp").type(), fs::file_type::fifo);
}

TEST(SafeFileTest, AMissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  // The save does not create missing folders; the parent has to be there already.
  EXPECT_EQ(Save(dir / "missing" / "a.bmp"), FileNotFound);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(SafeFileTest, AFileUsedAsAFolderFails) {
  TempDir dir;
  WriteFileBytes(dir / "plain", kOld);
  // A plain file in the middle of a path gets the same status as a missing folder, and must itself
  // stay untouched.
  EXPECT_EQ(Save(dir / "plain" / "a.bmp"), FileNotFound);
  EXPECT_EQ(ReadFileBytes(dir / "plain"), kOld);
}

TEST(SafeFileTest, AnEmptyPathIsRefused) { EXPECT_EQ(ReplaceFileContent("", kNew), InvalidParameter); }

// One forced failure: the step that fails, the errno value it reports, and a label that becomes
// part of the test name and so has no spaces.
struct StepFailure {
  SaveStep step;
  int error;
  const char* name;
};

class SafeFileFailureTest : public testing::TestWithParam<StepFailure> {
 protected:
  // As a fixture member it is in force before the test body starts and until after it ends. The
  // set-up in the body therefore relies on WriteFileBytes not being affected by it.
  const test_support::ScopedSaveFailure failure{GetParam().step, GetParam().error};
};

TEST_P(SafeFileFailureTest, LeavesTheOriginalAsItWasAndNoTemporaryFile) {
  TempDir dir;
  // Old and new content differ in both size and byte value, so a partial write or a truncated file
  // cannot pass for the original.
  const Bytes original(100000, 0x5A);
  WriteFileBytes(dir / "photo.jpg", original);
  // An uncommon mode, so that a file recreated with default permissions would be noticed.
  ASSERT_EQ(chmod((dir / "photo.jpg").c_str(), 0604), 0);
  // The status is the same for each failing step and errno value in the list below.
  EXPECT_EQ(Save(dir / "photo.jpg", Bytes(200000, 0x11)), Win32Error);
  EXPECT_EQ(ReadFileBytes(dir / "photo.jpg"), original);
  EXPECT_EQ(ModeOf(dir / "photo.jpg"), 0604u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"photo.jpg"}));
}

// With no earlier file to fall back on, a failed save must leave the folder empty, without a
// partial new.png.
TEST_P(SafeFileFailureTest, LeavesNoFileWhereThereWasNone) {
  TempDir dir;
  EXPECT_NE(Save(dir / "new.png"), Ok);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Steps, SafeFileFailureTest,
                         testing::Values(StepFailure{SaveStep::Write, ENOSPC, "DiskFullWhileWriting"},
                                         StepFailure{SaveStep::Write, EIO, "WriteError"},
                                         StepFailure{SaveStep::Flush, EIO, "FlushError"},
                                         StepFailure{SaveStep::Rename, EXDEV, "RenameError"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileFailureSeamTest, ClearingTheSeamRestoresSaving) {
  TempDir dir;
  WriteFileBytes(dir / "a.gif", kOld);
  {
    // The inner block ends the failure's lifetime, so the second save runs without it. This shows
    // that one test's forced failure does not reach the next.
    const test_support::ScopedSaveFailure failure(SaveStep::Write, ENOSPC);
    EXPECT_NE(Save(dir / "a.gif"), Ok);
  }
  EXPECT_EQ(Save(dir / "a.gif"), Ok);
  EXPECT_EQ(ReadFileBytes(dir / "a.gif"), kNew);
}

}  // namespace
