// vorlane-trim stopped by Ctrl-C or SIGTERM part-way through a batch: the
// files started finish, every finished file is reported in list order, a
// summary gives the counts, and a second signal ends it at once with every
// file whole.
#include "cli/CommandFixture.h"
#include "cli/RunningCommand.h"
#include "support/OpenWatch.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace cli_test {
namespace {

using namespace std::chrono_literals;

// Large enough that a trim takes a while, so that the signal falls
// mid-batch: 1200 x 1200, about 4 MB.
constexpr int kSide = 1200;
constexpr auto kLimit = 60s;

class InterruptTest : public CommandTest {
 protected:
  // 16 copies of one image, the bytes of the image before and after a
  // trim made by an uninterrupted run, and the files' names.
  void WriteBatch() {
    WriteImage("reference.bmp", kSide, kSide);
    original_ = BytesOf("reference.bmp");
    for (int i = 1; i <= 16; ++i) {
      names_.push_back(std::to_string(i) + ".bmp");
      test_support::WriteFileBytes(File(names_.back()), original_);
    }
    const ChildResult reference = Run(WithMargins({"reference.bmp"}));
    ASSERT_EQ(reference.exitStatus, 0) << reference.standardError;
    trimmed_ = BytesOf("reference.bmp");
    std::filesystem::remove(File("reference.bmp"));
  }

  Arguments BatchArguments(Arguments options) const {
    Arguments arguments = WithMargins(options);
    arguments.insert(arguments.end(), names_.begin(), names_.end());
    return arguments;
  }

  // The files that hold the trimmed image, in list order; every other file
  // but the one left out must hold the old one.
  std::vector<std::string> TrimmedFiles(const std::string& leftOut = {}) const {
    std::vector<std::string> trimmed;
    for (const std::string& name : names_) {
      if (name == leftOut) continue;
      const std::vector<unsigned char> bytes = BytesOf(name);
      if (bytes == trimmed_) {
        trimmed.push_back(name);
      } else {
        EXPECT_EQ(bytes, original_) << name << " is neither the old image nor the trimmed one";
      }
    }
    return trimmed;
  }

  std::vector<std::string> names_;
  std::vector<unsigned char> original_;
  std::vector<unsigned char> trimmed_;
};

struct InterruptCase {
  const char* name;
  const char* jobs;
  int signal;
  Arguments options;  // besides -v and -j
};

void PrintTo(const InterruptCase& interrupt, std::ostream* out) { *out << interrupt.name; }

class FirstSignalTest : public InterruptTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(FirstSignalTest, FinishesTheStartedFilesAndReportsEachOne) {
  const InterruptCase& interrupt = GetParam();
  WriteBatch();
  Arguments options = {"-v", "-j", interrupt.jobs};
  options.insert(options.end(), interrupt.options.begin(), interrupt.options.end());
  RunningCommand command(Program(), BatchArguments(options), Files());

  ASSERT_TRUE(command.WaitForFirstLine(kLimit));
  command.SignalGroup(interrupt.signal);
  const EndedCommand ended = command.Finish(kLimit);

  ASSERT_TRUE(WIFEXITED(ended.waitStatus)) << "ended by signal " << WTERMSIG(ended.waitStatus);
  EXPECT_EQ(WEXITSTATUS(ended.waitStatus), 128 + interrupt.signal) << ended.standardError;
  // Files start in list order and those started finish: the trimmed ones
  // are the first ones, each with its line.
  const std::vector<std::string> trimmed = TrimmedFiles();
  ASSERT_FALSE(trimmed.empty());
  EXPECT_LT(trimmed.size(), names_.size()) << "the signal came after the batch";
  std::string lines;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    EXPECT_EQ(trimmed[i], names_[i]);
    lines += trimmed[i] + ": 1200x1200 -> 1180x1170\n";
  }
  EXPECT_EQ(ended.standardOutput, lines);
  EXPECT_EQ(ended.standardError, "vorlane-trim: interrupted: trimmed " + std::to_string(trimmed.size()) +
                                     ", failed 0, not started " + std::to_string(names_.size() - trimmed.size()) +
                                     "\n");
  EXPECT_EQ(FolderListing().size(), names_.size());  // no temporary file left behind
}

// The interruption's summary comes without --keep-going and with --quiet.
INSTANTIATE_TEST_SUITE_P(Batches, FirstSignalTest,
                         testing::Values(InterruptCase{"CtrlCOneJob", "1", SIGINT, {}},
                                         InterruptCase{"TermOneJob", "1", SIGTERM, {"-q"}},
                                         InterruptCase{"CtrlCThreeJobs", "3", SIGINT, {"-k"}},
                                         InterruptCase{"TermThreeJobs", "3", SIGTERM, {"-q"}}),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// The jobs, and a file that starts only once the first files are done.
struct SecondSignalCase {
  const char* jobs;
  const char* laterFile;
};

void PrintTo(const SecondSignalCase& second, std::ostream* out) { *out << "-j " << second.jobs; }

class SecondSignalTest : public InterruptTest, public testing::WithParamInterface<SecondSignalCase> {};

TEST_P(SecondSignalTest, EndsEveryProcessAtOnceAndLeavesEachFileWhole) {
  WriteBatch();
  // A large image, about 19 MB, whose trim is well under way when the
  // signals come, and is given up.
  const std::string laterFile = GetParam().laterFile;
  WriteImage(laterFile, 2500, 2500);
  const std::vector<unsigned char> laterBytes = BytesOf(laterFile);
  test_support::OpenWatch laterOpens(File(laterFile));
  RunningCommand command(Program(), BatchArguments({"-v", "-j", GetParam().jobs}), Files());

  // Both signals while that file is being trimmed; two different ones, as
  // a second Ctrl-C sent before the first is taken would be lost in it.
  ASSERT_TRUE(laterOpens.WaitForOpen(kLimit));
  command.SignalGroup(SIGINT);
  command.SignalGroup(SIGTERM);
  // The outputs end once the batch process and every worker have ended.
  const EndedCommand ended = command.Finish(kLimit);

  ASSERT_TRUE(WIFSIGNALED(ended.waitStatus)) << ended.standardError;
  const int signal = WTERMSIG(ended.waitStatus);
  EXPECT_TRUE(signal == SIGINT || signal == SIGTERM) << "ended by signal " << signal;
  EXPECT_EQ(ended.standardError, "");
  EXPECT_EQ(BytesOf(laterFile), laterBytes) << "the trim went on after the second signal";
  EXPECT_LT(TrimmedFiles(laterFile).size(), names_.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Jobs, SecondSignalTest,
                         testing::Values(SecondSignalCase{"1", "2.bmp"}, SecondSignalCase{"3", "4.bmp"}),
                         [](const testing::TestParamInfo<SecondSignalCase>& info) {
                           return std::string("Jobs") + info.param.jobs;
                         });

// The batch process killed alone, as a process manager may kill it: its
// workers end with it rather than trim on, and every file stays whole.
TEST_F(InterruptTest, WorkersEndWhenTheBatchProcessIsKilledAlone) {
  WriteBatch();
  const std::string laterFile = "4.bmp";
  WriteImage(laterFile, 2500, 2500);
  const std::vector<unsigned char> laterBytes = BytesOf(laterFile);
  test_support::OpenWatch laterOpens(File(laterFile));
  RunningCommand command(Program(), BatchArguments({"-v", "-j", "3"}), Files());

  ASSERT_TRUE(laterOpens.WaitForOpen(kLimit));
  command.SignalCommand(SIGKILL);
  // The outputs end once every worker has ended too.
  const EndedCommand ended = command.Finish(kLimit);

  ASSERT_TRUE(WIFSIGNALED(ended.waitStatus) && WTERMSIG(ended.waitStatus) == SIGKILL);
  EXPECT_EQ(BytesOf(laterFile), laterBytes) << "a worker went on trimming after the batch process was gone";
  TrimmedFiles(laterFile);
  EXPECT_EQ(FolderListing().size(), names_.size());
}

}  // namespace
}  // namespace cli_test
