// Runs the files of a batch, one by one in this process or several at once
// in worker processes. A runner is handed file numbers in list order and
// hands back each file's result when it is done.
#pragma once

#include "FileResult.h"
#include "MemoryPlan.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace vorlane_cli {

// The work for one file, by its number in the list.
using FileWork = std::function<FileResult(std::size_t index)>;

struct FinishedFile {
  std::size_t index;
  FileResult result;
};

class FileRunner {
 public:
  virtual ~FileRunner() = default;

  // The file with this number, the next in the list, can be started now.
  virtual bool HasRoom(std::size_t next) = 0;
  virtual void Start(std::size_t index) = 0;
  // No file is running and none is waiting to be handed back.
  virtual bool Idle() const = 0;
  // Waits until a started file is done. Only when not idle.
  virtual FinishedFile WaitForOne() = 0;
};

// One file at a time, in this process: the dialog's own order and
// behaviour. The work runs in WaitForOne.
std::unique_ptr<FileRunner> MakeInProcessRunner(FileWork work);

// Up to jobs files at once, each in a worker process of its own: the
// imaging engine keeps process-wide state (its start-up count) and is not
// made to be shared between threads. A file starts beside others only
// while the expected peaks of the running files and its own fit in the
// memory the plan finds available; one file alone always starts.
std::unique_ptr<FileRunner> MakeWorkerProcesses(int jobs, FileWork work, MemoryPlan plan);

}  // namespace vorlane_cli
