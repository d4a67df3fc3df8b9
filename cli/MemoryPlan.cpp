/*
 * Supplies the memory figures that limit how many trims run at once, read from /proc and, for each
 * image, through TrimMemoryBytes; they are fetched anew at each call.
 */
#include "MemoryPlan.h"

#include "app/trim/TrimImages.h"
#include "posix/PathText.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vorlane_cli {

std::optional<std::uint64_t> ReadAvailableMemory(const std::string& meminfoPath) {
  std::ifstream meminfo(meminfoPath);
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t kib = 0;
    std::string unit;
    if (fields >> name >> kib && name == "MemAvailable:") {
      fields >> unit;
      // "2048 kB" gives 2097152; a number without that unit is taken as bytes.
      return unit == "kB" ? kib * 1024 : kib;
    }
  }
  return std::nullopt;
}

std::uint64_t ReadResidentMemory(int pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // statm counts in pages: 1000 of them at 4096 bytes make 4096000.
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

MemoryPlan MachineMemoryPlan(const std::vector<std::string>& files) {
  // Holds files by reference, so the vector must outlive the plan.
  return MemoryPlan{[&files](std::size_t index) {
                      const Base_ns::String_cl path(posix::PathBytesToWide(files[index]));
                      return TrimMemoryBytes(path);
                    },
                    [] { return ReadAvailableMemory("/proc/meminfo"); }, ReadResidentMemory};
}

}  // namespace vorlane_cli
