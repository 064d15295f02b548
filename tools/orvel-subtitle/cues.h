// A timed text as subtitle files hold it, and the errors of the tool.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tool {

struct Cue {
  std::int32_t id = 0;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::u16string text;  // lines separated by LF
  bool positioned = false;
  float x = 0.5f, y = 0.9f;  // on the 0..1 reference canvas
};

using Cues = std::vector<Cue>;

// A failure the program reports and exits with: 1 for the work, 2 for usage.
struct ToolError : std::runtime_error {
  ToolError(int exit_code, const std::string& message) : std::runtime_error(message), exit_code(exit_code) {}
  int exit_code;
};

inline ToolError WorkError(const std::string& message) { return ToolError(1, message); }
inline ToolError UsageError(const std::string& message) { return ToolError(2, message); }

}  // namespace tool
