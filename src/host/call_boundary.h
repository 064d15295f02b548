// Where an exception meets the library's edge. Callers of the Windows DLL are
// built with other toolchains (MSVC hosts, plain C, other languages) and
// cannot catch its exceptions, so there every exported operation turns one
// into a result code. On Linux they reach the caller, who shares the runtime.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "orvel_subtitle.h"

namespace orvel {

// Chosen by the build for the platform: 1 on Windows, 0 elsewhere.
inline constexpr bool kCatchAtBoundary = ORVEL_CATCH_AT_BOUNDARY != 0;

// The result code for an exception that reached the boundary.
inline HRESULT ResultOfException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_INVALIDARG;  // a list room that cannot be reserved
  } catch (const OrvelResultError& error) {
    return error.code();
  } catch (...) {
    return E_FAIL;
  }
}

// Runs `operation`; where exceptions must stay inside, one that escapes it
// gives `on_exception(code)` instead.
template <typename Operation, typename OnException>
auto AtBoundary(Operation&& operation, OnException&& on_exception) -> decltype(operation()) {
  if constexpr (kCatchAtBoundary) {
    try {
      return operation();
    } catch (...) {
      return on_exception(ResultOfException());
    }
  } else {
    return operation();
  }
}

template <typename Operation>
HRESULT AtBoundary(Operation&& operation) {
  return AtBoundary(std::forward<Operation>(operation), [](HRESULT code) { return code; });
}

}  // namespace orvel
