// How many trims may run at once for the memory the machine has: each file's
// expected peak, told from its header, and what the machine has free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane_cli {

struct MemoryPlan {
  // The most memory the trim of the file with this number takes.
  std::function<std::uint64_t(std::size_t index)> expectedBytes;
  // The memory the machine has for new work now; nothing when unknown.
  std::function<std::optional<std::uint64_t>()> availableBytes;
  // The memory a running worker holds now (no longer available, and no
  // longer to come of its peak); none: nothing known.
  std::function<std::uint64_t(int pid)> heldBytes;
};

// The resident memory of a process as /proc/PID/statm gives it, in bytes;
// 0 when it cannot be read.
std::uint64_t ReadResidentMemory(int pid);

// MemAvailable of a file laid out as /proc/meminfo, in bytes; nothing when
// the file cannot be read or has no such line.
std::optional<std::uint64_t> ReadAvailableMemory(const std::string& meminfoPath);

// The plan for these files (path bytes): their headers and /proc/meminfo.
MemoryPlan MachineMemoryPlan(const std::vector<std::string>& files);

}  // namespace vorlane_cli
