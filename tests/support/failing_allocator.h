// A replacement of the global operator new that can be told to fail: the
// library and the C++ runtime, linked dynamically, allocate through it too.
// Allocations that do not go through operator new (pugixml's, which use
// malloc) are not counted.
#pragma once

namespace orvel::testing {

// While alive, the `failing_at`-th allocation on this thread (1 = the next)
// throws std::bad_alloc; later ones succeed again.
class FailingAllocation {
 public:
  explicit FailingAllocation(long failing_at);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the armed allocation was reached.
  bool failed() const;
};

}  // namespace orvel::testing
