/*
 * Answers the tests' platform questions on Windows: quit requests come off the thread's message
 * queue, an apartment is a COM initialisation with its matching release, and Wine is recognised by
 * an extra ntdll export.
 */
#include <objbase.h>
#include <windows.h>

#include "support/test_platform.h"

namespace orvel::testing {

std::vector<int> TakeQuitRequests() {
  std::vector<int> codes;
  MSG message;
  // PM_REMOVE takes the request off the queue, so the next take starts empty.
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    codes.push_back(static_cast<int>(message.wParam));
  }
  return codes;
}

ThreadApartment::ThreadApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
ThreadApartment::~ThreadApartment() { CoUninitialize(); }

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool ExceptionsReachCaller() { return false; }

bool UsesPortableDom() { return false; }

}  // namespace orvel::testing
