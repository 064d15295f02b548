/*
 * Collects what a reader skipped or dropped and turns it into warning lines. Skips keep their text
 * up to a limit and are only counted beyond it; losses are grouped by kind. Warnings puts notes
 * first, then skips, then losses.
 */
#include "read_report.h"

#include "cues.h"

namespace tool {

void ReadReport::Skip(std::size_t line, const std::string& why) {
  const std::string where = file_name_ + ":" + std::to_string(line) + ": ";
  if (strict_) throw WorkError(where + why);
  if (skipped_.size() < kSkipsShown) {
    skipped_.push_back(where + why + "; skipped");
  } else {
    ++more_skipped_;
  }
}

void ReadReport::Drop(std::size_t line, const std::string& what) {
  for (Loss& loss : losses_) {
    if (loss.what == what) {
      ++loss.cues;
      return;
    }
  }
  // Later drops of this kind only raise the count, so the line stays that of the first one
  // reported.
  losses_.push_back({what, 1, line});
}

std::vector<std::string> ReadReport::Warnings() const {
  std::vector<std::string> warnings;
  for (const std::string& note : notes_) warnings.push_back(file_name_ + ": " + note);
  warnings.insert(warnings.end(), skipped_.begin(), skipped_.end());
  if (more_skipped_ > 0) {
    warnings.push_back(file_name_ + ": and " + std::to_string(more_skipped_) + " more malformed cues skipped");
  }
  for (const Loss& loss : losses_) {
    warnings.push_back(file_name_ + ":" + std::to_string(loss.first_line) + ": " + loss.what + " dropped from " +
                       std::to_string(loss.cues) + (loss.cues == 1 ? " cue" : " cues"));
  }
  return warnings;
}

}  // namespace tool
