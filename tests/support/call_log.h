// The test program's side of the stand-in engines: every call they report,
// and the quit requests a host posted on this thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orvel_subtitle.h"

namespace orvel::testing {

struct Call {
  const void* engine = nullptr;
  int position = -1;
  std::string name;
  std::intptr_t arguments[2] = {0, 0};
  std::vector<unsigned char> record;
  std::basic_string<OrvelWideChar> text;
  const std::uint32_t* pixels = nullptr;
  float scale = 0.0f;

  template <typename Record>
  Record As() const {
    Record value;
    std::memcpy(&value, record.data(), sizeof value);
    return value;
  }
};

// Calls from all threads since the last take, oldest first.
std::vector<Call> TakeCalls();
std::vector<std::string> TakeCallNames();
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

// True where documents go through the library's own pugixml backend (Linux),
// false where the platform's COM DOM reads them (Windows).
bool UsesPortableDom();

}  // namespace orvel::testing
