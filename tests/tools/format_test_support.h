// Cues as one line each, so that tables of cases compare whole readings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "placement.h"
#include "text/utf8.h"
#include "text_formats.h"

namespace orvel::testing {

// "ID START-END TEXT" per cue, "|" between cues; a placement other than the
// default follows as " @numpad", and a point of its own as " @(x,y)".
inline std::string Describe(const tool::Cues& cues) {
  std::string out;
  for (const tool::Cue& cue : cues) {
    if (!out.empty()) out += "|";
    std::string text = Utf16ToUtf8(cue.text);
    out += std::to_string(cue.id) + " " + std::to_string(cue.start_ms) + "-" + std::to_string(cue.end_ms) + " " + text;
    const tool::Placement& p = cue.placement;
    if (p.row != tool::Row::kBottom || p.column != tool::Column::kCenter) {
      out += " @" + std::to_string(tool::NumpadOf(p.row, p.column));
    }
    if (p.x || p.y) {
      const auto number = [](const std::optional<float>& v) {
        return v ? std::to_string(*v).substr(0, 4) : std::string("-");
      };
      out += " @(" + number(p.x) + "," + number(p.y) + ")";
    }
  }
  return out;
}

// What a reader made of a text, as tables of cases compare it.
struct Reading {
  std::string cues;  // as Describe puts them
  std::vector<std::string> warnings;
};

inline Reading ReadWith(tool::ReadResult (*read)(std::string_view, tool::ReadReport&), const std::string& file,
                        const std::string& text) {
  tool::ReadReport report(file, false);
  const tool::ReadResult result = read(text, report);
  return {Describe(result.cues), report.Warnings()};
}

}  // namespace orvel::testing
