// What the test programs need of the platform they run on; one
// implementation per platform (platform_posix.cpp, platform_win32.cpp).
#pragma once

#include <vector>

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

// True when the tests run under Wine rather than on Windows or Linux.
bool RunningUnderWine();

// True where the library's exceptions reach its caller (Linux); false where
// every operation reports them as result codes instead (Windows).
bool ExceptionsReachCaller();

// True where documents go through the library's own pugixml backend (Linux),
// false where the platform's COM DOM reads them (Windows).
bool UsesPortableDom();

}  // namespace orvel::testing
