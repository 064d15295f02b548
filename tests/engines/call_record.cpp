/*
 * Passes call records to a function the host process exports as OrvelRecordCall, found by name at
 * each send, so an engine needs no link to the test program. Where the name is not found, the
 * record is dropped.
 */
#include "call_record.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

OrvelRecordCallFunction FindSink() {
#if defined(_WIN32)
  return reinterpret_cast<OrvelRecordCallFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "OrvelRecordCall")));
#else
  return reinterpret_cast<OrvelRecordCallFunction>(dlsym(RTLD_DEFAULT, "OrvelRecordCall"));
#endif
}

}  // namespace

void OrvelSendCallRecord(const OrvelCallRecord& record) {
  if (OrvelRecordCallFunction sink = FindSink()) sink(&record);
}

void OrvelSendEvent(const char* name, const void* engine) {
  // Empty braces zero the fields not set below, so the sink sees null pointers there.
  OrvelCallRecord record{};
  record.engine = engine;
  record.position = -1;
  record.name = name;
  OrvelSendCallRecord(record);
}

namespace {

// Every stand-in engine reports when the host's loader brings it in and drops it.
__attribute__((constructor)) void OnLoad() { OrvelSendEvent("LibraryLoaded"); }
__attribute__((destructor)) void OnUnload() { OrvelSendEvent("LibraryUnloaded"); }

}  // namespace
