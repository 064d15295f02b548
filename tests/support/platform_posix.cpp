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

bool RunningUnderWine() { return false; }

bool ExceptionsReachCaller() { return true; }

bool UsesPortableDom() { return true; }

}  // namespace orvel::testing

// Linux has no thread message queue; the library hands a quit request to the
// process's PostQuitMessage, which here keeps it for the posting thread.
ORVEL_ENGINE_EXPORT void PostQuitMessage(int exit_code) { orvel::testing::quit_requests.push_back(exit_code); }
