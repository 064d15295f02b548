#include "canvas_memory.h"

#include <algorithm>
#include <cstring>

#include "blend.h"

namespace kestrin {
namespace {

// Unchanged pixels between two changed ones that a change takes along: a
// copy of a few more pixels costs less than another stretch.
constexpr std::int32_t kLongestGap = 16;

}  // namespace

void CanvasMemory::Draw(const std::vector<Span>& spans, const std::uint32_t* source, std::uint32_t* canvas) {
  if (!valid_) {
    offsets_.assign(1, 0);
    for (const Span& span : spans) offsets_.push_back(offsets_.back() + static_cast<std::size_t>(span.count));
    under_.resize(offsets_.back());
    over_.resize(offsets_.back());
  }
  bool changed = !valid_;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (valid_ && one_colour_) {
      i = RecallSpans(spans.data(), spans.size(), i, colour_, changes_.data(), first_change_.data(), changed_.data(),
                      canvas);
      if (i == spans.size()) break;
    }
    std::uint32_t* const target = canvas + spans[i].canvas_at;
    std::uint32_t *const under = under_.data() + offsets_[i], *const over = over_.data() + offsets_[i];
    const std::size_t bytes = static_cast<std::size_t>(spans[i].count) * sizeof *target;
    if (valid_ && !one_colour_ && std::memcmp(target, under, bytes) == 0) {
      std::memcpy(target, over, bytes);
      continue;
    }
    std::memcpy(under, target, bytes);
    OverPixels(target, source + spans[i].source_at, spans[i].count);
    std::memcpy(over, target, bytes);
    changed = true;
  }
  valid_ = true;
  if (changed) FindChanges(spans);
}

void CanvasMemory::FindChanges(const std::vector<Span>& spans) {
  changes_.clear();
  changed_.clear();
  first_change_.clear();
  one_colour_ = !under_.empty() &&
                std::all_of(under_.begin(), under_.end(), [&](std::uint32_t pixel) { return pixel == under_[0]; });
  if (!one_colour_) return;
  colour_ = under_[0];
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span& span = spans[i];
    first_change_.push_back(changes_.size());
    const std::uint32_t* const over = over_.data() + offsets_[i];
    for (std::int32_t x = 0; x < span.count;) {
      while (x < span.count && over[x] == colour_) ++x;
      if (x == span.count) break;
      const std::int32_t begin = x;
      // The change ends where kLongestGap pixels in a row, or the span, are unchanged.
      std::int32_t end = x + 1;
      for (x = end; x < span.count && x - end < kLongestGap; ++x) {
        if (over[x] != colour_) end = x + 1;
      }
      changes_.push_back({span.canvas_at + static_cast<std::size_t>(begin), changed_.size(), end - begin});
      changed_.insert(changed_.end(), over + begin, over + end);
      x = end;
    }
  }
  first_change_.push_back(changes_.size());
}

}  // namespace kestrin
