// The room a decoder has for the metadata it keeps of one file
// (EngineLimits::maxMetadataBytes): each item kept takes its size from it,
// and one that no longer fits is dropped whole, never cut.
#pragma once

#include <cstddef>

namespace Gdiplus::codecs {

class MetadataBudget {
 public:
  // What keeping an entry of a list costs besides its bytes: its place in
  // the list and in the engine's record of it, so that millions of empty
  // entries cannot pass as free.
  static constexpr std::size_t kEntryBytes = 32;

  explicit MetadataBudget(std::size_t bytes) : left_(bytes) {}

  // True, and the room taken, when bytes fit in what is left.
  bool Take(std::size_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  std::size_t Left() const { return left_; }

 private:
  std::size_t left_;
};

}  // namespace Gdiplus::codecs
