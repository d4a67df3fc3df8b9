#include "Batch.h"

#include "FileRunner.h"
#include "Interruption.h"
#include "Messages.h"
#include "ProgressLine.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace vorlane_cli {
namespace {

// The shell's status for a command ended by a signal: 130 after Ctrl-C,
// 143 after SIGTERM.
constexpr int kExitSignalBase = 128;

int CoresAvailable() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

int JobCount(int requested, std::size_t files) {
  const int jobs = requested == 0 ? CoresAvailable() : requested;
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), files));
}

std::string SizeText(UINT width, UINT height) { return std::to_string(width) + "x" + std::to_string(height); }

// "1000x1600 -> 960x1480": the sizes as a viewer shows the picture; for a
// photo that its orientation turns, the stored sizes follow in parentheses.
std::string SizesText(const TrimSizes& sizes) {
  if (!sizes.turned) {
    return SizeText(sizes.oldWidth, sizes.oldHeight) + " -> " + SizeText(sizes.newWidth, sizes.newHeight);
  }
  return SizeText(sizes.oldHeight, sizes.oldWidth) + " -> " + SizeText(sizes.newHeight, sizes.newWidth) + " (stored " +
         SizeText(sizes.oldWidth, sizes.oldHeight) + " -> " + SizeText(sizes.newWidth, sizes.newHeight) + ")";
}

// Prints each file's lines once every file before it is done, and keeps
// the counts and the exit status.
class Reporter {
 public:
  Reporter(const std::vector<std::string>& files, const BatchOptions& options, ProgressLine& progress)
      : files_(files), options_(options), progress_(progress), results_(files.size()) {}

  void Add(FinishedFile finished) {
    results_[finished.index] = std::move(finished.result);
    while (next_ < results_.size() && results_[next_]) {
      Report(files_[next_], *results_[next_]);
      results_[next_].reset();
      ++next_;
    }
  }

  void PrintSummary() const {
    if (!options_.keepGoing || options_.quiet) return;
    Print(stderr, ProgramMessage(Counts()));
  }

  // Printed even when quiet: without it nobody could tell which files a
  // run cut short did not reach.
  void PrintInterruption(std::size_t notStarted) const {
    Print(stderr, ProgramMessage("interrupted: " + Counts() + ", not started " + std::to_string(notStarted)));
  }

  int ExitStatus() const { return exitStatus_; }

 private:
  std::string Counts() const {
    return (options_.dryRun ? "would trim " : "trimmed ") + std::to_string(done_) + ", failed " +
           std::to_string(failed_);
  }

  void Report(const std::string& file, const FileResult& result) {
    if (result.kind == FileResult::Kind::Done) {
      ++done_;
      if (options_.dryRun || options_.verbose) {
        progress_.Clear();
        Print(stdout, FileLine(file, SizesText(result.sizes)));
      }
      return;
    }
    ++failed_;
    // Without keepGoing only the first failure in list order is told.
    if (!options_.keepGoing && exitStatus_ != 0) return;
    exitStatus_ = std::max(exitStatus_, ExitStatusOf(result.kind));
    progress_.Clear();
    Print(stderr, FileMessage(file, FailureText(result)));
  }

  const std::vector<std::string>& files_;
  const BatchOptions& options_;
  ProgressLine& progress_;
  std::vector<std::optional<FileResult>> results_;
  std::size_t next_ = 0;
  int done_ = 0;
  int failed_ = 0;
  int exitStatus_ = 0;
};

}  // namespace

int RunBatch(const std::vector<std::string>& files, const BatchOptions& options) {
  const InterruptionWatch interruption;
  const int count = static_cast<int>(files.size());
  ProgressLine progress(stderr, ShouldShowProgress(stderr, options.quiet), options.dryRun ? "Checking" : "Trimming");
  Reporter reporter(files, options, progress);
  // Known before any file starts, so that the first of a name is the one written.
  const std::vector<OutputFile> outputs = OutputFiles(files, options.outputDir);
  FileWork work = [&files, &options, &outputs](std::size_t index) {
    return outputs.empty() ? ProcessFile(files[index], options.margins, options.dryRun)
                           : ProcessCopy(files[index], outputs[index], options.margins, options.dryRun);
  };
  const int jobs = JobCount(options.jobs, files.size());
  const std::unique_ptr<FileRunner> runner = jobs > 1
                                                 ? MakeWorkerProcesses(jobs, std::move(work), MachineMemoryPlan(files))
                                                 : MakeInProcessRunner(std::move(work));

  std::size_t next = 0;
  bool stopping = false;
  for (;;) {
    // After Ctrl-C or SIGTERM no file starts; those started finish.
    if (interruption.Signal() != 0) stopping = true;
    while (!stopping && next < files.size() && runner->HasRoom(next)) {
      progress.Show(static_cast<int>(next) + 1, count, files[next]);
      runner->Start(next++);
    }
    if (runner->Idle()) break;
    FinishedFile finished = runner->WaitForOne();
    // The first failure known ends the batch; files already started finish.
    if (finished.result.kind != FileResult::Kind::Done && !options.keepGoing) stopping = true;
    reporter.Add(std::move(finished));
  }
  progress.Clear();
  if (const int signal = interruption.Signal(); signal != 0) {
    reporter.PrintInterruption(files.size() - next);
    return kExitSignalBase + signal;
  }
  reporter.PrintSummary();
  return reporter.ExitStatus();
}

}  // namespace vorlane_cli
