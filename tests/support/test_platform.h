// What the test programs need of the platform they run on; one
// implementation per platform (platform_posix.cpp, platform_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvel_subtitle.h"

namespace orvel::testing {

// Quit requests posted on the calling thread since the last take.
std::vector<int> TakeQuitRequests();

// Whatever a thread that uses hosts needs (COM on Windows), for its lifetime.
class ThreadApartment {
 public:
  ThreadApartment();
  ~ThreadApartment();
  ThreadApartment(const ThreadApartment&) = delete;
  ThreadApartment& operator=(const ThreadApartment&) = delete;
};

// Room for `count` pixels that ends where a page begins that may not be
// touched: a write one pixel past the room faults at once.
class GuardedPixels {
 public:
  explicit GuardedPixels(std::size_t count);
  ~GuardedPixels();
  GuardedPixels(const GuardedPixels&) = delete;
  GuardedPixels& operator=(const GuardedPixels&) = delete;

  std::uint32_t* data() const { return pixels_; }
  std::size_t size() const { return count_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  std::uint32_t* pixels_ = nullptr;
  std::size_t count_ = 0;
};

// False where the tests may write every file whatever its permissions (as root on Linux).
bool FilePermissionsApply();

// The null device by a name a save may be given, where a save that replaced
// it could harm nothing (NUL on Windows); null on Linux, whose tests make a
// device node of their own.
const OrvelWideChar* NullDeviceName();

// True when the tests run under Wine rather than on Windows or Linux.
bool RunningUnderWine();

// True where the library's exceptions reach its caller (Linux); false where
// every operation reports them as result codes instead (Windows).
bool ExceptionsReachCaller();

// True where documents go through the library's own pugixml backend (Linux),
// false where the platform's COM DOM reads them (Windows).
bool UsesPortableDom();

}  // namespace orvel::testing
