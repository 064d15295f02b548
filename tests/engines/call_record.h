// What the stand-in engines tell the test program about every call they get.
// The test program exports "OrvelRecordCall"; an engine loaded into a process
// without it records nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvel_subtitle.h"

struct OrvelCallRecord {
  const void* engine;          // the engine object, or null for library events
  int position;                // virtual-table slot, or -1 for library events
  const char* name;            // "GetFontInfo", "GetTitleHost", "LibraryUnloaded", ...
  std::intptr_t arguments[2];  // the leading zero arguments, where the call has them
  const void* record;          // record bytes as the call saw them (after a get, at a set)
  std::size_t record_size;
  const OrvelWideChar* text;    // SetTitleText
  const std::uint32_t* pixels;  // RenderToBuffer
  float scale;                  // RenderToBuffer
};

using OrvelRecordCallFunction = void (*)(const OrvelCallRecord*);

#if defined(_WIN32)
#define ORVEL_ENGINE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVEL_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Finds the test program's sink at every call; cheap enough for tests.
void OrvelSendCallRecord(const OrvelCallRecord& record);

// A call with no arguments to report: an entry point or a library event.
void OrvelSendEvent(const char* name, const void* engine = nullptr);
