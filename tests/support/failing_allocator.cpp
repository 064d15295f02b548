/*
 * Replaces the global operators new and delete, so that a test can make one chosen allocation fail
 * or count the frees of chosen blocks. FailingAllocation arms a countdown that the allocating
 * functions step down; FreeWatch has blocks remembered when allocated and counted when released.
 * All this state is per thread, so allocations on other threads neither fail nor count.
 */
#include "support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace orvel::testing {
namespace {

thread_local long countdown = 0;  // 0: nothing armed
thread_local bool reached = false;

// The blocks a FreeWatch follows, remembered by address, and their frees.
struct WatchedBlocks {
  // A fixed array, because storage from operator new would lead back into this code. Blocks beyond
  // 64 at a time are not followed.
  static constexpr int kCapacity = 64;
  void* blocks[kCapacity];
  int count = 0;
  long frees = 0;

  void Add(void* memory) {
    if (memory != nullptr && count < kCapacity) blocks[count++] = memory;
  }
  void Drop(void* memory) {
    for (int i = 0; i < count; ++i) {
      if (blocks[i] == memory) {
        // The last block fills the gap, as order does not matter. Forgetting the address keeps a
        // later block at the same place from being counted by mistake.
        blocks[i] = blocks[--count];
        ++frees;
        return;
      }
    }
  }
};
thread_local bool watching = false;
thread_local std::size_t watched_size = 0;
// The first follows blocks of the watched size from the throwing forms, the second blocks of any
// size from the nothrow forms.
thread_local WatchedBlocks sized_blocks, nothrow_blocks;

void Release(void* memory) {
  if (watching) {
    sized_blocks.Drop(memory);
    nothrow_blocks.Drop(memory);
  }
  std::free(memory);
}

void* Allocate(std::size_t size) noexcept {
  // Armed with 3, the count goes 2, 1, 0 and the third allocation fails. At 0 it is disarmed, so
  // later ones succeed again.
  if (countdown > 0 && --countdown == 0) {
    reached = true;
    return nullptr;
  }
  // malloc may return null for size 0, which the callers would take for a failure.
  return std::malloc(size != 0 ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (countdown > 0 && --countdown == 0) {
    reached = true;
    return nullptr;
  }
  const auto align = static_cast<std::size_t>(alignment);
  // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at alignment 16
  // become 32.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* AllocateThrowing(std::size_t size) {
  void* const memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  if (watching && size == watched_size) sized_blocks.Add(memory);
  return memory;
}

void* AllocateNothrow(std::size_t size) noexcept {
  void* const memory = Allocate(size);
  if (watching) nothrow_blocks.Add(memory);
  return memory;
}

}  // namespace

// Clears the mark of an earlier failure, so failed() speaks for this object. The state is shared
// within the thread, so only one may be in use at a time.
FailingAllocation::FailingAllocation(long failing_at) {
  countdown = failing_at;
  reached = false;
}

FailingAllocation::~FailingAllocation() { countdown = 0; }

bool FailingAllocation::failed() const { return reached; }

// Starts from empty lists: blocks allocated earlier are not followed, and their frees do not
// count.
FreeWatch::FreeWatch(std::size_t size) {
  watched_size = size;
  sized_blocks = {};
  nothrow_blocks = {};
  watching = true;
}

FreeWatch::~FreeWatch() { watching = false; }

long FreeWatch::pugixml_frees() const { return nothrow_blocks.frees; }
long FreeWatch::watched_frees() const { return sized_blocks.frees; }

}  // namespace orvel::testing

using orvel::testing::AllocateAligned;
using orvel::testing::AllocateNothrow;
using orvel::testing::AllocateThrowing;
using orvel::testing::Release;

void* operator new(std::size_t size) { return AllocateThrowing(size); }
void* operator new[](std::size_t size) { return AllocateThrowing(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNothrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNothrow(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = AllocateAligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
// Goes through the single-object form, so it takes one countdown step, not two.
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
// Aligned blocks are never added to a watch list, so these forms free them directly without
// looking there.
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
