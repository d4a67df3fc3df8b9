// A buffer of a size known only at run time: on the stack up to kStackBytes,
// else from the heap, and released when it goes out of scope.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace Draw_ns {

template <std::size_t kStackBytes>
class ScratchBuffer {
 public:
  ScratchBuffer() = default;
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  // Room for bytes; false when the heap has none. Data() is then null.
  bool Allocate(std::size_t bytes) noexcept {
    heap_.reset();
    if (bytes <= kStackBytes) {
      data_ = stack_;
    } else {
      heap_.reset(new (std::nothrow) std::byte[bytes]);
      data_ = heap_.get();
    }
    return data_ != nullptr;
  }

  void* Data() const noexcept { return data_; }
  bool IsOnHeap() const noexcept { return heap_ != nullptr; }

 private:
  alignas(std::max_align_t) std::byte stack_[kStackBytes];
  std::unique_ptr<std::byte[]> heap_;
  std::byte* data_ = nullptr;
};

}  // namespace Draw_ns
