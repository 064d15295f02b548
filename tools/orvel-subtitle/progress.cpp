/*
 * Draws a progress bar by rewriting one line of standard error; the destructor ends that line only
 * if a bar was shown.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace tool {

Progress::Progress(std::int32_t total, std::string label)
    : total_(total), label_(std::move(label)), terminal_(isatty(2) != 0) {}

Progress::~Progress() {
  if (shown_) std::fprintf(stderr, "\n");
}

void Progress::Step(std::int32_t done) {
  if (!terminal_ || std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(300)) return;
  shown_ = true;
  // 5 of 20 fills 30 * 5 / 20 = 7 cells; a total of zero counts as full.
  const int filled = total_ > 0 ? static_cast<int>(30L * done / total_) : 30;
  std::fprintf(stderr, "\r%s %d/%d [%s%s]", label_.c_str(), done, total_, std::string(filled, '#').c_str(),
               std::string(30 - filled, ' ').c_str());
}

}  // namespace tool
