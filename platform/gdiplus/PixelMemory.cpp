#include "gdiplus/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace Gdiplus {
namespace {

constexpr std::size_t kHugePage = kMappedPixelBytes;

std::size_t RoundUpToHugePages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A mapping of mapped bytes that starts on a huge-page boundary: a little
// more is mapped and the ends cut off, since only aligned 2 MiB ranges can
// become huge pages.
BYTE* MapAligned(std::size_t mapped) {
  const std::size_t wider = mapped + kHugePage;
  void* raw = ::mmap(nullptr, wider, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::size_t tail = start + wider - (aligned + mapped);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + mapped), tail);
  auto* block = reinterpret_cast<BYTE*>(aligned);
  // Only a hint: without huge pages the block works all the same.
  ::madvise(block, mapped, MADV_HUGEPAGE);
  return block;
}

// The last large block freed, kept for the next one that fits. Engine
// threads may free blocks too, so it has a lock.
struct KeptBlock {
  std::mutex lock;
  BYTE* data = nullptr;
  std::size_t mapped = 0;
};

KeptBlock& Kept() {
  static KeptBlock kept;
  return kept;
}

// Takes the kept block when it holds mapped bytes; else unmaps it, so
// that the fresh block the caller maps next does not sit beside it.
BYTE* TakeKept(std::size_t mapped) {
  KeptBlock& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  BYTE* data = std::exchange(kept.data, nullptr);
  const std::size_t keptBytes = std::exchange(kept.mapped, 0);
  if (data == nullptr) return nullptr;
  if (keptBytes < mapped) {
    ::munmap(data, keptBytes);
    return nullptr;
  }
  // The part beyond this block goes back to the kernel.
  if (keptBytes > mapped) ::munmap(data + mapped, keptBytes - mapped);
  return data;
}

// Keeps the larger of this block and the kept one; unmaps the other.
void Keep(BYTE* data, std::size_t mapped) {
  KeptBlock& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.data != nullptr && kept.mapped >= mapped) {
    ::munmap(data, mapped);
    return;
  }
  if (kept.data != nullptr) ::munmap(kept.data, kept.mapped);
  kept.data = data;
  kept.mapped = mapped;
}

}  // namespace

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  if (this != &other) {
    PixelMemory gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

PixelMemory::~PixelMemory() {
  if (data_ == nullptr) return;
  if (mapped_ == 0) {
    std::free(data_);
  } else {
    Keep(data_, mapped_);
  }
}

void PixelMemory::GiveBack() noexcept {
  if (mapped_ == 0) {
    std::free(data_);
  } else if (data_ != nullptr) {
    ::munmap(data_, mapped_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

PixelMemory AllocatePixelMemory(std::size_t bytes, PixelFill fill) {
  if (bytes == 0) bytes = 1;
  if (bytes < kMappedPixelBytes) {
    void* data = fill == PixelFill::Zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    return PixelMemory(static_cast<BYTE*>(data), data == nullptr ? 0 : bytes, 0);
  }
  if (bytes > SIZE_MAX - 2 * kHugePage) return PixelMemory();
  const std::size_t mapped = RoundUpToHugePages(bytes);
  if (BYTE* reused = TakeKept(mapped)) {
    if (fill == PixelFill::Zero) std::memset(reused, 0, bytes);
    return PixelMemory(reused, bytes, mapped);
  }
  BYTE* data = MapAligned(mapped);  // fresh pages read as zero
  return PixelMemory(data, data == nullptr ? 0 : bytes, data == nullptr ? 0 : mapped);
}

void ReleaseKeptPixelMemory() {
  KeptBlock& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.data != nullptr) ::munmap(kept.data, kept.mapped);
  kept.data = nullptr;
  kept.mapped = 0;
}

}  // namespace Gdiplus
