#include "call_record.h"

#include <dlfcn.h>

void OrvelSendCallRecord(const OrvelCallRecord& record) {
  auto sink = reinterpret_cast<OrvelRecordCallFunction>(dlsym(RTLD_DEFAULT, "OrvelRecordCall"));
  if (sink != nullptr) sink(&record);
}

void OrvelSendEvent(const char* name, const void* engine) {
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
