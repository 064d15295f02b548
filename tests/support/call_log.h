// The test program's side of the stand-in engines: every call they report.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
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

// The last call of that name among `calls`; a test failure, and an empty
// call, when there is none.
const Call& LastCall(const std::vector<Call>& calls, const std::string& name);
// The record of the last call of that name, as `Record`.
template <typename Record>
Record LastRecord(const std::vector<Call>& calls, const std::string& name) {
  const Call& call = LastCall(calls, name);
  return call.record.size() >= sizeof(Record) ? call.As<Record>() : Record{};
}
std::vector<std::string> CallNames(const std::vector<Call>& calls);

// The calls of one style transfer to the engine, in order.
inline const std::vector<std::string> kStyleTransferCalls = {
    "GetFontInfo",   "SetFontInfo",   "GetFaceInfo",   "SetFaceInfo",      "GetBorderInfo",
    "SetBorderInfo", "GetShadowInfo", "SetShadowInfo", "GetParagraphInfo", "SetParagraphInfo",
    "GetCanvasInfo", "SetCanvasInfo", "GetAspectInfo", "SetAspectInfo"};

// Calls from all threads since the last take, oldest first.
std::vector<Call> TakeCalls();
std::vector<std::string> TakeCallNames();
// Runs `observer` on each call as it arrives, on the caller's thread, until
// called again with an empty function.
void ObserveCalls(std::function<void(const Call&)> observer);
}  // namespace orvel::testing
