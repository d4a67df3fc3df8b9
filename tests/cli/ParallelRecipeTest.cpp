// The README's recipes for many files: GNU parallel hands chunks of a
// find -print0 list to several vorlane-trim processes. Each file must come
// out trimmed exactly once, whole, whatever its name, and failures must
// show in each chunk's summary, the job log and parallel's exit status.
#include "cli/CommandFixture.h"
#include "posix/FileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// Every recipe cuts these margins: top 1, bottom 2, left 3, right 4.
constexpr const char* kMargins = "-t 1 -b 2 -l 3 -r 4";
constexpr int kCutWidth = 7;
constexpr int kCutHeight = 3;
constexpr int kFileCount = 200;

// Names that a list of lines or of words would break: spaces, line feeds,
// quotes, shell characters, bytes that are not UTF-8.
constexpr const char* kOddNames[] = {
    "two  spaces.bmp",         "line\nfeed.bmp",
    "it's \"quoted\".bmp",     "$HOME `x` *.bmp",
    "back\\slash.bmp",         "\xff\xfe not utf-8.bmp",
    "-starts with a dash.bmp", "sub folder/\xe7\x85\xa7\xe7\x89\x87 \x80.bmp",
};

// Runs a shell script in folder with vorlane-trim (the copy under test) first
// on PATH; the whole process group is stopped after 25 s.
ChildResult RunScript(const CommandTest& test, const std::string& script, const fs::path& folder) {
  ChildSetup setup;
  const char* path = std::getenv("PATH");
  setup.environment["PATH"] = test.ProgramFolder().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  // parallel's own settings and caches stay in the test's folder.
  setup.environment["PARALLEL_HOME"] = (test.temp_ / "parallel-home").string();
  return RunChild("/usr/bin/timeout", {"-k", "5", "25", "/bin/sh", "-c", script}, folder, setup);
}

// The size and whether each file decodes, by Pillow, for the NUL-ended names
// in the list: "W H" a line, or the error.
std::vector<std::string> PillowSizes(const CommandTest& test, const std::vector<std::string>& names) {
  ChildSetup setup;
  for (const std::string& name : names) setup.standardInput += name + '\0';
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "for name in sys.stdin.buffer.read().split(b'\\0')[:-1]:\n"
      "    with Image.open(name) as image:\n"
      "        image.load()\n"
      "        print(image.width, image.height)\n";
  const ChildResult result = RunChild("/usr/bin/python3", {"-c", script}, test.Files(), setup);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return Lines(result.standardOutput);
}

class ParallelRecipeTest : public CommandTest {
 protected:
  void SetUp() override {
    const ChildResult version = RunScript(*this, "parallel --version", Files());
    ASSERT_TRUE(version.exitStatus == 0 && version.standardOutput.starts_with("GNU parallel"))
        << "GNU parallel must be on PATH (Debian package parallel, installed by scripts/install-deps tests); "
           "`parallel --version` gave:\n"
        << version.standardOutput << version.standardError;
  }

  // kFileCount images of distinct sizes, some under odd names; name -> size.
  void WriteImages() {
    fs::create_directory(File("sub folder"));
    for (int i = 0; i < kFileCount; ++i) {
      const std::string name =
          i < static_cast<int>(std::size(kOddNames)) ? kOddNames[i] : "scan " + std::to_string(i) + ".bmp";
      const PixelSize size{20 + i % 40, 12 + i / 40};
      WriteImage(name, size.width, size.height);
      sizes_[name] = size;
    }
  }

  // Each image is its old size less the margins, once, and decodes whole;
  // nothing else is left in the folder.
  void ExpectEachTrimmedOnce() {
    std::vector<std::string> names;
    std::vector<std::string> expected;
    for (const auto& [name, size] : sizes_) {
      names.push_back(name);
      expected.push_back(std::to_string(size.width - kCutWidth) + " " + std::to_string(size.height - kCutHeight));
    }
    const std::vector<std::string> decoded = PillowSizes(*this, names);
    ASSERT_EQ(decoded.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(decoded[i], expected[i]) << names[i];
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Files())) files += entry.is_regular_file();
    EXPECT_EQ(files, sizes_.size() + extraFiles_);
  }

  std::map<std::string, PixelSize> sizes_;
  std::size_t extraFiles_ = 0;
};

struct RecipeCase {
  const char* name;
  std::string script;
  std::string standardError;
};

void PrintTo(const RecipeCase& recipe, std::ostream* out) { *out << recipe.name; }

class RecipeTest : public ParallelRecipeTest, public testing::WithParamInterface<RecipeCase> {};

TEST_P(RecipeTest, TrimsEveryFileExactlyOnce) {
  WriteImages();
  const ChildResult result = RunScript(*this, GetParam().script, Files());
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, GetParam().standardError);
  ExpectEachTrimmedOnce();
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeTest,
    testing::Values(
        // Names as arguments, spread evenly over four processes.
        RecipeCase{"NamesAsArguments",
                   std::string("find . -name '*.bmp' -print0 | parallel --will-cite -0 -X -j 4 vorlane-trim -q -k ") +
                       kMargins,
                   ""},
        // Chunks of 50 NUL-ended names, each read by one process from its
        // standard input; each chunk ends with its summary.
        RecipeCase{"ChunksThroughFilesFrom",
                   std::string("find . -name '*.bmp' -print0 | parallel --will-cite --pipe --recend '\\0' -N 50 -j 4 "
                               "vorlane-trim -k -0 --files-from - ") +
                       kMargins,
                   "vorlane-trim: trimmed 50, failed 0\n"
                   "vorlane-trim: trimmed 50, failed 0\n"
                   "vorlane-trim: trimmed 50, failed 0\n"
                   "vorlane-trim: trimmed 50, failed 0\n"}),
    [](const testing::TestParamInfo<RecipeCase>& info) { return std::string(info.param.name); });

// A bad file fails its own chunk only: the chunk goes on past it, its
// summary counts it, the job log holds that chunk's exit status and
// parallel's exit status is the number of failed chunks.
TEST_F(ParallelRecipeTest, FailuresShowInTheSummariesTheJobLogAndTheExitStatus) {
  WriteImages();
  WriteJunk("bad one.bmp");
  WriteJunk("bad two.bmp");
  extraFiles_ = 2;
  const ChildResult result = RunScript(
      *this,
      std::string("find . -name '*.bmp' -print0 | parallel --will-cite --joblog ../jobs --pipe --recend '\\0' "
                  "-N 101 -j 2 vorlane-trim -k -0 --files-from - ") +
          kMargins,
      Files());

  const std::regex summary("vorlane-trim: trimmed ([0-9]+), failed ([0-9]+)");
  int trimmed = 0;
  int failed = 0;
  int failedChunks = 0;
  for (const std::string& line : Lines(result.standardError)) {
    std::smatch match;
    if (std::regex_match(line, match, summary)) {
      trimmed += std::stoi(match[1]);
      failed += std::stoi(match[2]);
      failedChunks += match[2] != "0";
    } else {
      EXPECT_TRUE(
          line == "vorlane-trim: ./bad one.bmp: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)" ||
          line == "vorlane-trim: ./bad two.bmp: Unexpected image file format. (not a BMP, GIF, JPEG or PNG file)")
          << line;
    }
  }
  EXPECT_EQ(trimmed, kFileCount);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(result.exitStatus, failedChunks) << result.standardError;

  // The job log: a header, then one line for each of the two chunks, its
  // exit status in the seventh column.
  const std::vector<unsigned char> logBytes = test_support::ReadFileBytes(temp_ / "jobs");
  const std::vector<std::string> log = Lines(std::string(logBytes.begin(), logBytes.end()));
  ASSERT_EQ(log.size(), 3u);
  int loggedFailures = 0;
  for (std::size_t i = 1; i < log.size(); ++i) {
    std::size_t at = 0;
    for (int column = 0; column < 6; ++column) at = log[i].find('\t', at) + 1;
    const std::string exitValue = log[i].substr(at, log[i].find('\t', at) - at);
    EXPECT_TRUE(exitValue == "0" || exitValue == "1") << log[i];
    loggedFailures += exitValue == "1";
  }
  EXPECT_EQ(loggedFailures, failedChunks);
  ExpectEachTrimmedOnce();
}

// A vorlane-trim process of this test that has its new file open in the
// files' folder: it has read the image and passed the save's first check.
bool IsSaving(const CommandTest& test, const fs::path& process) {
  std::error_code error;
  if (fs::read_symlink(process / "exe", error) != test.Program() || error) return false;
  const std::string folder = test.Files().string() + "/";
  const std::string image = test.File("shared.bmp").string();
  for (const fs::directory_entry& fd : fs::directory_iterator(process / "fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    if (!error && target.starts_with(folder) && target != image) return true;
  }
  return false;
}

int CountSavingProcesses(const CommandTest& test) {
  int count = 0;
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    count += IsSaving(test, process.path());
  }
  return count;
}

// One file named twice, given to two processes at once. The test holds the
// lock that saves of one file take turns on until both processes have read
// the file, so that both saves are due together: the first one wins, the
// other finds the file changed and writes nothing.
TEST_F(ParallelRecipeTest, AFileNamedTwiceIsTrimmedOnceAndTheOtherSaveFails) {
  WriteImage("shared.bmp", 100, 80);
  posix::FileDescriptor held(open(File("shared.bmp").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held.IsOpen());
  ASSERT_EQ(flock(held.Get(), LOCK_EX), 0);
  std::future<ChildResult> run = std::async(std::launch::async, [this] {
    return RunScript(
        *this,
        std::string("printf 'shared.bmp\\0shared.bmp\\0' | parallel --will-cite -0 -j 2 vorlane-trim ") + kMargins,
        Files());
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool bothSaving = false;
  while (!bothSaving && std::chrono::steady_clock::now() < deadline) {
    bothSaving = CountSavingProcesses(*this) == 2;
    if (!bothSaving) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  held.Close();
  const ChildResult result = run.get();

  EXPECT_TRUE(bothSaving) << "the two processes did not reach their saves together";
  EXPECT_EQ(result.exitStatus, 1) << result.standardError;  // one failed job
  EXPECT_EQ(result.standardError, "vorlane-trim: shared.bmp: Fail to save file. (file changed since it was read)\n");
  EXPECT_EQ(SizeOf("shared.bmp"), (PixelSize{100 - kCutWidth, 80 - kCutHeight}));
  EXPECT_EQ(FolderListing(), std::vector<std::string>{"shared.bmp"});
}

}  // namespace
}  // namespace cli_test
