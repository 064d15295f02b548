// The reference engine's font report (KestrinDescribeFonts): the face of each
// run of a text, and the characters no installed font covers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "orvel_kestrin_report.h"
#include "orvel_subtitle.h"
#include "orvel_title_engine.h"

namespace tool {

class FontReport {
 public:
  // Finds the engine the library loads; throws a WorkError without one.
  FontReport();
  ~FontReport();
  FontReport(const FontReport&) = delete;
  FontReport& operator=(const FontReport&) = delete;

  using RunHandler = std::function<void(const KestrinFontRun&)>;
  using MissingHandler = std::function<void(std::uint32_t code_point, std::int32_t index)>;
  // Reports the runs of `text` in `font`; returns the number of uncovered characters.
  std::int32_t Describe(const orvel::TitleFontInfo& font, const std::u16string& text, const RunHandler& on_run,
                        const MissingHandler& on_missing) const;

 private:
  OrvelParserHost host_;  // holds the engine library loaded while the report is in use
  void* engine_library_ = nullptr;
  KestrinDescribeFontsFunction describe_ = nullptr;
};

}  // namespace tool
