// Worker processes for a batch: each file is trimmed in a process forked
// for it, which sends its result back through a pipe and ends. Only this
// process prints, so that messages come out whole and in list order.
// Workers pay no heed to Ctrl-C and SIGTERM: the batch process decides
// (see Interruption.h), and the files they trim finish.
#include "FileRunner.h"
#include "Interruption.h"
#include "posix/FileDescriptor.h"
#include "posix/WholeIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vorlane_cli {
namespace {

using posix::FileDescriptor;

// Exit statuses of a worker.
constexpr int kWorkerSent = 0;
constexpr int kWorkerFailed = 1;

FileResult Failure(std::string message) {
  FileResult result;
  result.kind = FileResult::Kind::Failed;
  result.message = std::move(message);
  return result;
}

// What a worker that ended with this wait status and these bytes did.
FileResult Outcome(int status, const std::string& received) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return Failure("the worker process was killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) +
                   ")");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kWorkerSent) {
    if (std::optional<FileResult> result = DecodeResult(received)) return std::move(*result);
  }
  return Failure("the worker process ended without a result");
}

class WorkerProcesses final : public FileRunner {
 public:
  WorkerProcesses(int jobs, FileWork work, MemoryPlan plan)
      : jobs_(static_cast<std::size_t>(jobs)), work_(std::move(work)), plan_(std::move(plan)) {}

  // Workers still running are let finish: stopping one part-way through a
  // save would leave its temporary file behind.
  ~WorkerProcesses() override {
    for (Worker& worker : running_) {
      worker.pipe.Close();
      WaitFor(worker.pid);
    }
  }

  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;

  // A finished file not yet handed back comes first: it may be the failure
  // that ends the batch.
  bool HasRoom(std::size_t next) override {
    if (running_.size() >= jobs_ || !finished_.empty()) return false;
    return running_.empty() || FitsInMemory(next);
  }

  bool Idle() const override { return running_.empty() && finished_.empty(); }

  void Start(std::size_t index) override {
    const std::uint64_t expected = ExpectedBytes(index);
    for (;;) {
      const int error = TryStart(index, expected);
      if (error == 0) return;
      if (running_.empty()) {
        finished_.push_back({index, Failure(std::string("cannot start a worker process: ") + std::strerror(error))});
        return;
      }
      // Out of processes for now: wait for a running one to end.
      CollectOne();
    }
  }

  FinishedFile WaitForOne() override {
    if (finished_.empty()) CollectOne();
    FinishedFile finished = std::move(finished_.front());
    finished_.pop_front();
    return finished;
  }

 private:
  struct Worker {
    pid_t pid;
    FileDescriptor pipe;  // the read end
    std::size_t index;
    std::uint64_t expectedBytes;
    std::string received;
  };

  // The file's expected peak, asked of the plan once a file.
  std::uint64_t ExpectedBytes(std::size_t index) {
    if (!plan_.expectedBytes) return 0;
    if (!expected_ || expected_->first != index) expected_ = {index, plan_.expectedBytes(index)};
    return expected_->second;
  }

  // What the running files may still take before their peaks, and this
  // one's peak, together within the memory available now (which no longer
  // holds what the running files hold already).
  bool FitsInMemory(std::size_t next) {
    if (!plan_.availableBytes) return true;
    const std::optional<std::uint64_t> available = plan_.availableBytes();
    if (!available) return true;
    std::uint64_t toCome = 0;
    for (const Worker& worker : running_) {
      const std::uint64_t held = plan_.heldBytes ? plan_.heldBytes(worker.pid) : 0;
      toCome += worker.expectedBytes > held ? worker.expectedBytes - held : 0;
    }
    return toCome + ExpectedBytes(next) <= *available;
  }

  // 0 when the worker runs, else the errno that stopped it.
  int TryStart(std::size_t index, std::uint64_t expected) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    // Nothing buffered may be written twice, by this process and the worker.
    std::fflush(nullptr);
    const pid_t batchProcess = ::getpid();
    const InterruptionBlock block;
    const pid_t pid = ::fork();
    if (pid < 0) return errno;
    if (pid == 0) {
      if (!DetachFromInterruption(batchProcess)) ::_exit(kWorkerFailed);
      block.RestoreInWorker();
      RunWorker(writeEnd.Get(), index);
    }
    running_.push_back(Worker{pid, std::move(readEnd), index, expected, {}});
    return 0;
  }

  // In the worker: trims the file, sends the result and ends, without
  // running anything that belongs to the parent (exit handlers, buffers).
  [[noreturn]] void RunWorker(int pipe, std::size_t index) noexcept {
    int status = kWorkerFailed;
    try {
      const std::string result = EncodeResult(work_(index));
      if (posix::WriteAll(pipe, std::as_bytes(std::span(result))) == 0) status = kWorkerSent;
    } catch (...) {
    }
    ::_exit(status);
  }

  // Reads from the running workers until one of them ends, and moves it to
  // the finished files.
  void CollectOne() {
    std::vector<pollfd> ready(running_.size());
    for (;;) {
      for (std::size_t i = 0; i < running_.size(); ++i) ready[i] = pollfd{running_[i].pipe.Get(), POLLIN, 0};
      if (::poll(ready.data(), ready.size(), -1) < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "poll");
      }
      for (std::size_t i = 0; i < running_.size(); ++i) {
        if (ready[i].revents != 0 && ReadSome(running_[i])) {
          Finish(i);
          return;
        }
      }
    }
  }

  // Appends what the worker sent; true once it has sent everything.
  static bool ReadSome(Worker& worker) {
    char buffer[4096];
    const ssize_t count = ::read(worker.pipe.Get(), buffer, sizeof buffer);
    if (count > 0) {
      worker.received.append(buffer, static_cast<std::size_t>(count));
      return false;
    }
    return count == 0 || (errno != EINTR && errno != EAGAIN);
  }

  void Finish(std::size_t at) {
    Worker worker = std::move(running_[at]);
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(at));
    worker.pipe.Close();
    finished_.push_back({worker.index, Outcome(WaitFor(worker.pid), worker.received)});
  }

  static int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  std::size_t jobs_;
  FileWork work_;
  MemoryPlan plan_;
  std::optional<std::pair<std::size_t, std::uint64_t>> expected_;  // the last file asked about
  std::vector<Worker> running_;
  std::deque<FinishedFile> finished_;
};

}  // namespace

std::unique_ptr<FileRunner> MakeWorkerProcesses(int jobs, FileWork work, MemoryPlan plan) {
  return std::make_unique<WorkerProcesses>(jobs, std::move(work), std::move(plan));
}

}  // namespace vorlane_cli
