#include "support/call_log.h"

#include <mutex>
#include <utility>

#include "engines/call_record.h"

namespace orvel::testing {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Call>& Log() {
  static std::vector<Call> calls;
  return calls;
}

std::function<void(const Call&)>& Observer() {
  static std::function<void(const Call&)> observer;
  return observer;
}

}  // namespace

std::vector<Call> TakeCalls() {
  std::lock_guard lock(LogMutex());
  return std::exchange(Log(), {});
}

void ObserveCalls(std::function<void(const Call&)> observer) {
  std::lock_guard lock(LogMutex());
  Observer() = std::move(observer);
}

std::vector<std::string> TakeCallNames() {
  std::vector<std::string> names;
  for (const Call& call : TakeCalls()) names.push_back(call.name);
  return names;
}

}  // namespace orvel::testing

// Found by the stand-in engines among the program's exports.
ORVEL_ENGINE_EXPORT void OrvelRecordCall(const OrvelCallRecord* in) {
  orvel::testing::Call call;
  call.engine = in->engine;
  call.position = in->position;
  call.name = in->name;
  call.arguments[0] = in->arguments[0];
  call.arguments[1] = in->arguments[1];
  const auto* bytes = static_cast<const unsigned char*>(in->record);
  if (bytes != nullptr) call.record.assign(bytes, bytes + in->record_size);
  if (in->text != nullptr) call.text = in->text;
  call.pixels = in->pixels;
  call.scale = in->scale;
  std::lock_guard lock(orvel::testing::LogMutex());
  if (orvel::testing::Observer()) orvel::testing::Observer()(call);
  orvel::testing::Log().push_back(std::move(call));
}
