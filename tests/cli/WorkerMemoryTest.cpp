// Worker processes under a memory plan: files start beside others only
// while their expected peaks fit in the memory available, one file alone
// always starts, and MemAvailable is read from a file laid out as
// /proc/meminfo.
#include "FileRunner.h"
#include "MemoryPlan.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vorlane_cli::FileResult;

// The most workers seen running at once. Each worker marks itself in the
// folder while it runs and reports how many marks it saw; the first two
// wait a while for a second mark, so that two that may run together do.
std::size_t MostAtOnce(std::size_t files, std::size_t jobs, std::uint64_t expected, std::uint64_t available,
                       std::uint64_t held = 0) {
  const test_support::TempDir folder;
  const fs::path marks = folder.Path();
  vorlane_cli::FileWork work = [&marks](std::size_t index) {
    const fs::path mine = marks / ("running-" + std::to_string(index));
    std::ofstream(mine).put('x');
    const auto count = [&marks] {
      return static_cast<UINT>(std::distance(fs::directory_iterator(marks), fs::directory_iterator()));
    };
    UINT seen = count();
    for (int wait = 0; index < 2 && seen < 2 && wait < 50; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = std::max(seen, count());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = std::max(seen, count());
    fs::remove(mine);
    FileResult result;
    result.kind = FileResult::Kind::Done;
    result.sizes.oldWidth = seen;
    return result;
  };
  vorlane_cli::MemoryPlan plan{[expected](std::size_t) { return expected; }, [available] { return available; },
                               [held](int) { return held; }};
  const auto runner = vorlane_cli::MakeWorkerProcesses(static_cast<int>(jobs), std::move(work), std::move(plan));
  std::size_t next = 0;
  std::size_t most = 0;
  std::size_t done = 0;
  while (done < files) {
    while (next < files && runner->HasRoom(next)) runner->Start(next++);
    const vorlane_cli::FinishedFile finished = runner->WaitForOne();
    EXPECT_EQ(finished.result.kind, FileResult::Kind::Done) << finished.result.message;
    most = std::max<std::size_t>(most, finished.result.sizes.oldWidth);
    ++done;
  }
  EXPECT_TRUE(runner->Idle());
  return most;
}

TEST(WorkerMemory, FilesStartOnlyWhileTheirPeaksFitTogether) {
  // Four jobs, but room for two files of three units in seven.
  EXPECT_EQ(MostAtOnce(6, 4, 3, 7), 2u);
}

// What a running worker holds is gone from what is available already, and
// no longer to come of its peak: workers at their peak leave room for the
// next whole peak.
TEST(WorkerMemory, WhatRunningFilesHoldCountsOnce) {
  EXPECT_EQ(MostAtOnce(4, 4, 3, 4), 1u);
  EXPECT_EQ(MostAtOnce(4, 2, 3, 4, 3), 2u);
}

TEST(WorkerMemory, AFileLargerThanTheMemoryStillRunsAlone) { EXPECT_EQ(MostAtOnce(3, 4, 10, 7), 1u); }

TEST(WorkerMemory, MemAvailableIsReadInBytes) {
  const test_support::TempDir folder;
  const fs::path meminfo = folder / "meminfo";
  std::ofstream(meminfo) << "MemTotal:       24000000 kB\nMemFree:        1000 kB\nMemAvailable:   21155068 kB\n";
  EXPECT_EQ(vorlane_cli::ReadAvailableMemory(meminfo.string()), std::uint64_t{21155068} * 1024);
  std::ofstream(meminfo) << "MemTotal:       24000000 kB\n";
  EXPECT_EQ(vorlane_cli::ReadAvailableMemory(meminfo.string()), std::nullopt);
  EXPECT_EQ(vorlane_cli::ReadAvailableMemory((folder / "missing").string()), std::nullopt);
}

}  // namespace
