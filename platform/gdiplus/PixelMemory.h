// Memory for pixels and for the other buffers of an image's size (a file
// read whole, a codec's rows).
//
// Fresh memory is dear: the kernel zeroes every page on its first touch,
// one fault a 4 KiB page, which costs more than decoding into it once the
// image has tens of megapixels. So large blocks are mapped straight from
// the kernel in 2 MiB units and offered to it as huge pages, and the last
// large block freed is kept for the next one that fits: in a batch of
// photographs each new bitmap lands in pages that are already there. The
// kept block is given back before a fresh one is mapped, so it never adds
// to the peak, and on ReleaseKeptPixelMemory.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>

namespace Gdiplus {

// What a new block holds: zeros, or whatever the caller will overwrite.
enum class PixelFill { Zero, Overwritten };

// One block; empty when the memory could not be had. Move-only.
class PixelMemory {
 public:
  PixelMemory() = default;
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(PixelMemory&& other) noexcept;
  PixelMemory(const PixelMemory&) = delete;
  PixelMemory& operator=(const PixelMemory&) = delete;
  ~PixelMemory();

  // Gives the block back to the system now, not to be kept for another.
  void GiveBack() noexcept;

  BYTE* get() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }

 private:
  friend PixelMemory AllocatePixelMemory(std::size_t bytes, PixelFill fill);
  PixelMemory(BYTE* data, std::size_t size, std::size_t mapped) noexcept : data_(data), size_(size), mapped_(mapped) {}

  BYTE* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes of the mapping; 0 for a block from the heap
};

// A block of bytes (at least 1), or an empty one when memory runs out.
PixelMemory AllocatePixelMemory(std::size_t bytes, PixelFill fill);

// Gives the kept block back to the kernel, for a phase whose own buffers
// (an encoder's) would otherwise sit beside it.
void ReleaseKeptPixelMemory();

// The smallest block that is mapped rather than taken from the heap.
inline constexpr std::size_t kMappedPixelBytes = std::size_t{2} << 20;

}  // namespace Gdiplus
