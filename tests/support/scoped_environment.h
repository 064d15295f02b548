// Sets an environment variable for one test (POSIX) and restores it afterwards;
// an empty value leaves it unset.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace orvel::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* earlier = std::getenv(name)) saved_ = earlier;
    Set(*value != '\0' ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnvironment() { Set(saved_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace orvel::testing
