#include <objbase.h>
#include <windows.h>

#include <new>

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

GuardedPixels::GuardedPixels(std::size_t count) : count_(count) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  const std::size_t room = (count * sizeof(std::uint32_t) + page - 1) / page * page;
  mapped_bytes_ = room + page;
  mapping_ = VirtualAlloc(nullptr, mapped_bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD old_protection;
  if (mapping_ == nullptr ||
      !VirtualProtect(static_cast<char*>(mapping_) + room, page, PAGE_NOACCESS, &old_protection)) {
    throw std::bad_alloc();
  }
  pixels_ = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping_) + room) - count;
}

GuardedPixels::~GuardedPixels() { VirtualFree(mapping_, 0, MEM_RELEASE); }

bool FilePermissionsApply() { return true; }

const OrvelWideChar* NullDeviceName() { return L"NUL"; }

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool ExceptionsReachCaller() { return false; }

bool UsesPortableDom() { return false; }

}  // namespace orvel::testing
