#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>
#include <vector>

#include "engines/call_record.h"
#include "support/test_platform.h"

namespace orvel::testing {
namespace {

thread_local std::vector<int> quit_requests;

}  // namespace

std::vector<int> TakeQuitRequests() { return std::exchange(quit_requests, {}); }

ThreadApartment::ThreadApartment() = default;
ThreadApartment::~ThreadApartment() = default;

GuardedPixels::GuardedPixels(std::size_t count) : count_(count) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t room = (count * sizeof(std::uint32_t) + page - 1) / page * page;
  mapped_bytes_ = room + page;
  mapping_ = mmap(nullptr, mapped_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED || mprotect(static_cast<char*>(mapping_) + room, page, PROT_NONE) != 0) {
    throw std::bad_alloc();
  }
  pixels_ = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping_) + room) - count;
}

GuardedPixels::~GuardedPixels() { munmap(mapping_, mapped_bytes_); }

bool FilePermissionsApply() { return geteuid() != 0; }

const OrvelWideChar* NullDeviceName() { return nullptr; }

bool RunningUnderWine() { return false; }

bool ExceptionsReachCaller() { return true; }

bool UsesPortableDom() { return true; }

}  // namespace orvel::testing

// Linux has no thread message queue; the library hands a quit request to the
// process's PostQuitMessage, which here keeps it for the posting thread.
ORVEL_ENGINE_EXPORT void PostQuitMessage(int exit_code) { orvel::testing::quit_requests.push_back(exit_code); }
