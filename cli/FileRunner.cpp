/*
 * Runs one file at a time in the calling thread: Start only notes the number, and the work itself
 * happens in WaitForOne, which must follow a Start.
 */
#include "FileRunner.h"

#include <optional>
#include <utility>

namespace vorlane_cli {
namespace {

class InProcessRunner final : public FileRunner {
 public:
  explicit InProcessRunner(FileWork work) : work_(std::move(work)) {}

  bool HasRoom(std::size_t /*next*/) override { return !started_; }
  void Start(std::size_t index) override { started_ = index; }
  bool Idle() const override { return !started_; }

  FinishedFile WaitForOne() override {
    const std::size_t index = *started_;
    // Cleared before the work runs, so the runner is idle again even if the work throws.
    started_.reset();
    return FinishedFile{index, work_(index)};
  }

 private:
  FileWork work_;
  std::optional<std::size_t> started_;
};

}  // namespace

std::unique_ptr<FileRunner> MakeInProcessRunner(FileWork work) {
  return std::make_unique<InProcessRunner>(std::move(work));
}

}  // namespace vorlane_cli
