/*
 * Collects the calls that engines report into one log for the whole process. OrvelRecordCall
 * copies each report into a Call, shows it to the observer if one is set, and then appends it;
 * TakeCalls hands the log over and leaves it empty. One mutex guards both the log and the
 * observer.
 */
#include "support/call_log.h"

#include <gtest/gtest.h>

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

// Waits for a running observer, since that runs under the same mutex. After clearing it, a test
// may let go of what the observer captured.
void ObserveCalls(std::function<void(const Call&)> observer) {
  std::lock_guard lock(LogMutex());
  Observer() = std::move(observer);
}

// The result points into the given vector, which must outlive it. The search runs from the end, so
// the latest call wins.
const Call& LastCall(const std::vector<Call>& calls, const std::string& name) {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->name == name) return *it;
  }
  ADD_FAILURE() << "no call " << name;
  // Static, because a reference to it is returned.
  static const Call none;
  return none;
}

std::vector<std::string> CallNames(const std::vector<Call>& calls) {
  std::vector<std::string> names;
  for (const Call& call : calls) names.push_back(call.name);
  return names;
}

std::vector<std::string> TakeCallNames() { return CallNames(TakeCalls()); }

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
  // Runs with the mutex held, so an observer must not call TakeCalls or ObserveCalls. The call is
  // not in the log yet at this point.
  if (orvel::testing::Observer()) orvel::testing::Observer()(call);
  orvel::testing::Log().push_back(std::move(call));
}
