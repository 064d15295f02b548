/*
 * Converts between the system's ANSI code page and UTF-16. Each direction calls the system twice,
 * first without a buffer to learn the length, then to fill a string of exactly that size. Failures
 * leave as OrvelResultError.
 */
#include "platform/narrow_text.h"

#include <windows.h>

#include <climits>

namespace orvel::platform {
namespace {

// A failed conversion is the exception that carries the system's error.
[[noreturn]] void ThrowLastError() {
  const DWORD error = GetLastError();
  throw OrvelResultError(error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? E_OUTOFMEMORY
                                                                                        : HRESULT_FROM_WIN32(error));
}

// The system's calls take lengths as int; a longer text is refused rather than cut by the cast.
int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw OrvelResultError(E_INVALIDARG);
  return static_cast<int>(size);
}

}  // namespace

WideString NarrowToWide(std::string_view narrow) {
  // The system treats a length of zero as an error, so empty text returns early.
  if (narrow.empty()) return WideString();
  const int length = CheckedLength(narrow.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  if (needed <= 0) ThrowLastError();
  WideString wide(static_cast<std::size_t>(needed), L'\0');
  // The explicit length means no terminating null is counted or written.
  if (MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, wide.data(), needed) != needed) {
    ThrowLastError();
  }
  return wide;
}

std::string WideToNarrow(WideStringView wide) {
  if (wide.empty()) return std::string();
  const int length = CheckedLength(wide.size());
  // No default character given: the code page's own ("?") stands in.
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) ThrowLastError();
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), length, narrow.data(), needed, nullptr, nullptr) != needed) {
    ThrowLastError();
  }
  return narrow;
}

}  // namespace orvel::platform
