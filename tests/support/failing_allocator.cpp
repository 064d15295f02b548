#include "support/failing_allocator.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <new>

namespace orvel::testing {
namespace {

thread_local long countdown = 0;  // 0: nothing armed
thread_local bool reached = false;

// The watch of FreeWatch: a few blocks of one size, remembered by address.
constexpr int kWatchedBlocks = 64;
thread_local std::size_t watched_size = 0;  // 0: nothing watched
thread_local void* watched_blocks[kWatchedBlocks];
thread_local int watched_count = 0;
thread_local long watched_free_count = 0;
thread_local long pugixml_free_count = 0;

void Watch(void* memory, std::size_t size) {
  if (watched_size != 0 && size == watched_size && memory != nullptr && watched_count < kWatchedBlocks) {
    watched_blocks[watched_count++] = memory;
  }
}

void Release(void* memory) {
  for (int i = 0; i < watched_count; ++i) {
    if (watched_blocks[i] == memory) {
      watched_blocks[i] = watched_blocks[--watched_count];
      ++watched_free_count;
      break;
    }
  }
  std::free(memory);
}

void* Allocate(std::size_t size) noexcept {
  if (countdown > 0 && --countdown == 0) {
    reached = true;
    return nullptr;
  }
  return std::malloc(size != 0 ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (countdown > 0 && --countdown == 0) {
    reached = true;
    return nullptr;
  }
  const auto align = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

}  // namespace

namespace {

void Free(void* memory) {
  ++pugixml_free_count;
  std::free(memory);
}

// pugixml's memory functions are process-wide; memory it took from its
// defaults (malloc) is given back by the same free either way.
void* AllocateForPugixml(std::size_t size) { return Allocate(size); }

}  // namespace

FailingAllocation::FailingAllocation(long failing_at) {
  countdown = failing_at;
  reached = false;
  pugi::set_memory_management_functions(AllocateForPugixml, Free);
}

FailingAllocation::~FailingAllocation() {
  countdown = 0;
  pugi::set_memory_management_functions(std::malloc, std::free);
}

bool FailingAllocation::failed() const { return reached; }

FreeWatch::FreeWatch(std::size_t size) {
  watched_size = size;
  watched_count = 0;
  watched_free_count = pugixml_free_count = 0;
  pugi::set_memory_management_functions(std::malloc, Free);
}

FreeWatch::~FreeWatch() {
  watched_size = 0;
  watched_count = 0;
  pugi::set_memory_management_functions(std::malloc, std::free);
}

long FreeWatch::pugixml_frees() const { return pugixml_free_count; }
long FreeWatch::watched_frees() const { return watched_free_count; }

}  // namespace orvel::testing

using orvel::testing::Allocate;
using orvel::testing::AllocateAligned;
using orvel::testing::Release;
using orvel::testing::Watch;

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) {
    Watch(memory, size);
    return memory;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = AllocateAligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
