// vorlane-trim --output-dir: trimmed copies in another folder, the files
// themselves left byte for byte and time for time as they were, and the
// refusals that keep a copy from landing on a file of the run.
#include "cli/CommandFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// A file's bytes and modification time.
struct FileState {
  std::vector<unsigned char> bytes;
  fs::file_time_type modified;
  friend bool operator==(const FileState&, const FileState&) = default;
};

class OutputDirCommandTest : public CommandTest {
 protected:
  OutputDirCommandTest() { fs::create_directory(File("out")); }

  FileState StateOf(const std::string& name) const { return FileState{BytesOf(name), fs::last_write_time(File(name))}; }

  std::vector<std::string> OutListing() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(File("out"))) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// One job and several: the copies, a file of that name in the folder
// replaced, and the files as they were.
class OutputDirJobsTest : public OutputDirCommandTest, public testing::WithParamInterface<const char*> {};

TEST_P(OutputDirJobsTest, WritesTrimmedCopiesAndLeavesTheFilesAsTheyWere) {
  fs::create_directory(File("sub"));
  WriteImage("a.bmp", 100, 80);
  WriteImage("sub/照片.bmp", 60, 50);
  WriteImage("\xff.bmp", 30, 31);
  WriteJunk("out/a.bmp");  // replaced
  const std::vector<std::string> names = {"a.bmp", "sub/照片.bmp", "\xff.bmp"};
  std::vector<FileState> before;
  for (const std::string& name : names) before.push_back(StateOf(name));

  const ChildResult result = Run(WithMargins({"-j", GetParam(), "-o", "out", "a.bmp", "sub/照片.bmp", "\xff.bmp"}));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(SizeOf("out/a.bmp"), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf("out/照片.bmp"), (PixelSize{40, 20}));
  EXPECT_EQ(SizeOf("out/\xff.bmp"), (PixelSize{10, 1}));
  EXPECT_EQ(OutListing(), (std::vector<std::string>{"a.bmp", "照片.bmp", "\xff.bmp"}));  // no temporary left
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(StateOf(names[i]), before[i]) << names[i];
}

INSTANTIATE_TEST_SUITE_P(Jobs, OutputDirJobsTest, testing::Values("1", "3"));

TEST_F(OutputDirCommandTest, AnOutputThatIsTheFileItselfIsRefusedAndNothingIsWritten) {
  WriteImage("a.bmp", 100, 80);
  fs::create_symlink("../a.bmp", File("out/a.bmp"));
  fs::create_directory_symlink(".", File("here"));
  const FileState before = StateOf("a.bmp");
  // The file's own folder (by its name, by another path, through a link to
  // the folder) and a link in the output folder to the file.
  for (const char* folder : {".", "./", "here", "out"}) {
    for (const char* dryRun : {"--verbose", "--dry-run"}) {
      const ChildResult result = Run(WithMargins({dryRun, "-o", folder, "a.bmp"}));
      EXPECT_EQ(result.exitStatus, 1) << folder;
      EXPECT_EQ(result.standardError, "vorlane-trim: a.bmp: output would overwrite the source\n") << folder;
      EXPECT_EQ(result.standardOutput, "") << folder;
    }
  }
  EXPECT_EQ(StateOf("a.bmp"), before);
  EXPECT_TRUE(fs::is_symlink(File("out/a.bmp")));
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"a.bmp", "here", "out"}));
}

TEST_F(OutputDirCommandTest, ASecondFileOfTheSameNameIsRefusedAndTheFirstIsWritten) {
  fs::create_directory(File("one"));
  fs::create_directory(File("two"));
  WriteImage("one/x.bmp", 100, 80);
  WriteImage("two/x.bmp", 60, 50);
  WriteImage("y.bmp", 40, 40);
  const FileState second = StateOf("two/x.bmp");

  const ChildResult result = Run(WithMargins({"-k", "-o", "out", "one/x.bmp", "two/x.bmp", "y.bmp"}));

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "vorlane-trim: two/x.bmp: same name as an earlier file in this run\n"
            "vorlane-trim: trimmed 2, failed 1\n");
  EXPECT_EQ(SizeOf("out/x.bmp"), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf("out/y.bmp"), (PixelSize{20, 10}));
  EXPECT_EQ(StateOf("two/x.bmp"), second);
}

// A copy into the folder of a later file of the same name would replace
// that file before its own refusal came.
TEST_F(OutputDirCommandTest, ACopyOverAnotherFileOfTheRunIsRefused) {
  WriteImage("x.bmp", 100, 80);
  WriteImage("out/x.bmp", 60, 50);
  const FileState inOut = StateOf("out/x.bmp");

  const ChildResult result = Run(WithMargins({"-k", "-o", "out", "x.bmp", "out/x.bmp"}));

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "vorlane-trim: x.bmp: output would overwrite another file of this run\n"
            "vorlane-trim: out/x.bmp: same name as an earlier file in this run\n"
            "vorlane-trim: trimmed 0, failed 2\n");
  EXPECT_EQ(StateOf("out/x.bmp"), inOut);
}

TEST_F(OutputDirCommandTest, ADryRunWritesNoCopy) {
  WriteImage("a.bmp", 100, 80);
  const FileState before = StateOf("a.bmp");
  const ChildResult result = Run(WithMargins({"-n", "-o", "out", "a.bmp"}));
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "a.bmp: 100x80 -> 80x50\n");
  EXPECT_EQ(OutListing(), std::vector<std::string>{});
  EXPECT_EQ(StateOf("a.bmp"), before);
}

// Margins that cut nothing leave a file in place untouched, but a copy is
// still asked for: the folder gets the picture at its own size.
TEST_F(OutputDirCommandTest, NoMarginsStillWriteTheCopy) {
  WriteImage("a.bmp", 33, 17);
  const FileState before = StateOf("a.bmp");
  const ChildResult result = Run({"-o", "out", "a.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(SizeOf("out/a.bmp"), (PixelSize{33, 17}));
  EXPECT_EQ(StateOf("a.bmp"), before);
}

TEST_F(OutputDirCommandTest, AnOutputFolderThatIsNoneIsAUserError) {
  WriteImage("a.bmp", 100, 80);
  const FileState before = StateOf("a.bmp");
  const ChildResult missing = Run(WithMargins({"-o", "nowhere", "a.bmp"}));
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardError, "vorlane-trim: nowhere: no such folder\n");
  const ChildResult file = Run(WithMargins({"--output-dir=a.bmp", "a.bmp"}));
  EXPECT_EQ(file.exitStatus, 1);
  EXPECT_EQ(file.standardError, "vorlane-trim: a.bmp: not a folder\n");
  EXPECT_EQ(StateOf("a.bmp"), before);
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"a.bmp", "out"}));
}

}  // namespace
}  // namespace cli_test
