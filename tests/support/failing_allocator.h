// A replacement of the global operator new that can be told to fail: the
// library and the C++ runtime, linked dynamically, allocate through it too,
// and so does the library's pugixml, with the nothrow form (its only user).
#pragma once

#include <cstddef>

namespace orvel::testing {

// While alive, the `failing_at`-th allocation on this thread (1 = the next)
// fails: operator new throws std::bad_alloc, its nothrow form gives null.
// Later ones succeed again.
class FailingAllocation {
 public:
  explicit FailingAllocation(long failing_at);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the armed allocation was reached.
  bool failed() const;
};

// While alive, counts the blocks this thread takes and gives back: those of
// the library's pugixml, and those of exactly `watched_size` bytes.
class FreeWatch {
 public:
  explicit FreeWatch(std::size_t watched_size);
  ~FreeWatch();
  FreeWatch(const FreeWatch&) = delete;
  FreeWatch& operator=(const FreeWatch&) = delete;
  long pugixml_frees() const;
  long watched_frees() const;
};

}  // namespace orvel::testing
