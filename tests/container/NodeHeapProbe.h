// Replaces the list node heap while it lives: counts the nodes that are
// alive and refuses every allocation after the first `allowed` ones.
#pragma once

#include "Container/List"

#include <climits>
#include <cstddef>

namespace test_support {

class NodeHeapProbe {
 public:
  explicit NodeHeapProbe(int allowed = INT_MAX)
      : previous_(Container_ns::SetNodeHeap(Container_ns::NodeHeap_cl{&Allocate, &Release})) {
    allowed_ = allowed;
    made_ = 0;
    live_ = 0;
  }
  ~NodeHeapProbe() { Container_ns::SetNodeHeap(previous_); }
  NodeHeapProbe(const NodeHeapProbe&) = delete;
  NodeHeapProbe& operator=(const NodeHeapProbe&) = delete;

  static int LiveNodes() { return live_; }

 private:
  static void* Allocate(std::size_t bytes) noexcept {
    if (made_ >= allowed_) return nullptr;
    void* const block = Container_ns::DefaultNodeHeap().allocate(bytes);
    if (block != nullptr) {
      ++made_;
      ++live_;
    }
    return block;
  }
  static void Release(void* block) noexcept {
    if (block != nullptr) --live_;
    Container_ns::DefaultNodeHeap().release(block);
  }

  static inline int allowed_ = 0;
  static inline int made_ = 0;
  static inline int live_ = 0;
  Container_ns::NodeHeap_cl previous_;
};

}  // namespace test_support
