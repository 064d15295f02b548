// A progress bar on standard error, only for a terminal and only once the
// work has taken more than a moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tool {

class Progress {
 public:
  Progress(std::int32_t total, std::string label = "rendering");
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Step(std::int32_t done);

 private:
  std::int32_t total_;
  std::string label_;
  bool terminal_, shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tool
