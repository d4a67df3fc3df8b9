#include "posix/WholeIo.h"

#include "posix/FileDescriptor.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using posix::FileDescriptor;

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

std::vector<std::byte> Pattern(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i * 7 + i / 251);
  return bytes;
}

// A handler for SIGUSR1 that interrupts the call it arrives in: without
// SA_RESTART a blocked read or write returns EINTR.
std::atomic<int> interruptions{0};

class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { ++interruptions; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous_);
    interruptions = 0;
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

// Waits until the thread sleeps in the kernel, which a thread that only
// makes one blocking call does in that call.
void WaitUntilAsleep(pid_t thread) {
  const std::string statPath = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (;;) {
    std::ifstream stat(statPath);
    if (!stat) return;  // the thread has ended
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t afterName = text.rfind(')');
    if (afterName != std::string::npos && text.compare(afterName + 1, 3, " S ") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Fills the pipe to the brim, so that the next write blocks.
void Fill(const Pipe& pipe, std::vector<std::byte>& written) {
  const int flags = fcntl(pipe.writeEnd.Get(), F_GETFL);
  fcntl(pipe.writeEnd.Get(), F_SETFL, flags | O_NONBLOCK);
  const std::vector<std::byte> chunk = Pattern(4096);
  for (ssize_t count; (count = write(pipe.writeEnd.Get(), chunk.data(), chunk.size())) > 0;) {
    written.insert(written.end(), chunk.begin(), chunk.begin() + count);
  }
  fcntl(pipe.writeEnd.Get(), F_SETFL, flags);
}

// More than a pipe holds: the writer is held up and the reader gets the
// bytes in many short reads, which both carry on until all have passed.
TEST(WholeIo, MovesMoreThanAPipeHoldsThroughShortTransfers) {
  Pipe pipe = MakePipe();
  const std::vector<std::byte> sent = Pattern(3 << 20);
  int writeError = -1;
  std::thread writer([&, end = std::move(pipe.writeEnd)] { writeError = posix::WriteAll(end.Get(), sent); });
  std::vector<std::byte> received(sent.size() + 1);
  const posix::ReadResult got = posix::ReadAll(pipe.readEnd.Get(), received);
  writer.join();

  EXPECT_EQ(writeError, 0);
  EXPECT_EQ(got.error, 0);
  ASSERT_EQ(got.count, sent.size());  // short of the buffer: the writer closed its end
  received.resize(got.count);
  EXPECT_EQ(received, sent);
}

// A full buffer ends the read without waiting for more.
TEST(WholeIo, ReadStopsWhenTheBufferIsFull) {
  Pipe pipe = MakePipe();
  const std::vector<std::byte> sent = Pattern(100);
  ASSERT_EQ(posix::WriteAll(pipe.writeEnd.Get(), sent), 0);
  std::vector<std::byte> received(60);
  const posix::ReadResult got = posix::ReadAll(pipe.readEnd.Get(), received);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.count, received.size());
  EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin()));
}

TEST(WholeIo, ReadRetriesAfterASignalInterruptsIt) {
  const InterruptingSignal signal;
  Pipe pipe = MakePipe();
  std::atomic<pid_t> readerId{0};
  posix::ReadResult got;
  std::vector<std::byte> received(10);
  std::thread reader([&] {
    readerId = gettid();
    got = posix::ReadAll(pipe.readEnd.Get(), received);
  });
  while (readerId == 0) std::this_thread::yield();
  WaitUntilAsleep(readerId);
  pthread_kill(reader.native_handle(), SIGUSR1);
  while (interruptions == 0) std::this_thread::yield();
  const std::vector<std::byte> sent = Pattern(received.size());
  ASSERT_EQ(posix::WriteAll(pipe.writeEnd.Get(), sent), 0);
  reader.join();

  EXPECT_EQ(interruptions, 1);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.count, sent.size());
  EXPECT_EQ(received, sent);
}

TEST(WholeIo, WriteRetriesAfterASignalInterruptsIt) {
  const InterruptingSignal signal;
  Pipe pipe = MakePipe();
  std::vector<std::byte> expected;
  Fill(pipe, expected);
  const std::vector<std::byte> sent = Pattern(1000);
  expected.insert(expected.end(), sent.begin(), sent.end());
  std::atomic<pid_t> writerId{0};
  int writeError = -1;
  std::thread writer([&, end = std::move(pipe.writeEnd)] {
    writerId = gettid();
    writeError = posix::WriteAll(end.Get(), sent);
  });
  while (writerId == 0) std::this_thread::yield();
  WaitUntilAsleep(writerId);
  pthread_kill(writer.native_handle(), SIGUSR1);
  while (interruptions == 0) std::this_thread::yield();
  std::vector<std::byte> received(expected.size() + 1);
  const posix::ReadResult got = posix::ReadAll(pipe.readEnd.Get(), received);
  writer.join();

  EXPECT_EQ(interruptions, 1);
  EXPECT_EQ(writeError, 0);
  EXPECT_EQ(got.error, 0);
  ASSERT_EQ(got.count, expected.size());
  received.resize(got.count);
  EXPECT_EQ(received, expected);
}

// The error of the call that failed comes back as it is.
TEST(WholeIo, ReportsTheErrorOfTheFailingCall) {
  const Pipe pipe = MakePipe();
  std::vector<std::byte> bytes = Pattern(8);
  EXPECT_EQ(posix::WriteAll(pipe.readEnd.Get(), bytes), EBADF);
  EXPECT_EQ(posix::ReadAll(pipe.writeEnd.Get(), bytes).error, EBADF);
}

}  // namespace
