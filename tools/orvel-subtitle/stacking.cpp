#include "stacking.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "files.h"
#include "ordered_pool.h"
#include "orvel_kestrin_placement.h"
#include "orvel_title_engine.h"

namespace tool {
namespace {

bool SamePlace(const Shown& a, const Shown& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

DrawnBox BoxOf(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
               std::uint32_t background) {
  DrawnBox box{width, height, 0, 0};
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    std::int32_t first = 0, last = width - 1;
    while (first < width && row[first] == background) ++first;
    if (first == width) continue;
    while (row[last] == background) --last;
    box.left = std::min(box.left, first), box.right = std::max(box.right, last + 1);
    box.top = std::min(box.top, y), box.bottom = y + 1;
  }
  return box.empty() ? DrawnBox{} : box;
}

std::vector<bool> SharingTheScreen(const std::vector<Shown>& cues) {
  std::vector<std::size_t> order(cues.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cues[a].start_ms < cues[b].start_ms; });
  std::vector<bool> sharing(cues.size(), false);
  std::vector<std::size_t> showing;
  for (const std::size_t i : order) {
    const Shown& cue = cues[i];
    if (cue.end_ms <= cue.start_ms) continue;
    std::erase_if(showing, [&](std::size_t j) { return cues[j].end_ms <= cue.start_ms; });
    for (const std::size_t j : showing) {
      if (SamePlace(cues[j], cue)) sharing[i] = sharing[j] = true;
    }
    showing.push_back(i);
  }
  return sharing;
}

std::vector<std::int32_t> StackOffsets(const std::vector<Shown>& cues, const std::vector<DrawnBox>& boxes,
                                       std::int32_t gap) {
  std::vector<std::size_t> order(cues.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cues[a].start_ms < cues[b].start_ms; });
  std::vector<std::int32_t> offsets(cues.size(), 0);
  std::vector<std::size_t> showing;
  for (const std::size_t i : order) {
    const Shown& cue = cues[i];
    if (cue.end_ms <= cue.start_ms || boxes[i].empty()) continue;
    std::erase_if(showing, [&](std::size_t j) { return cues[j].end_ms <= cue.start_ms; });
    const bool up = kestrin::placement::AnchorOf(cue.y) == kestrin::placement::Anchor::kEnd;
    const DrawnBox& box = boxes[i];
    // Clear of every entry showing at this place, nearest first: at most one move for each.
    for (std::size_t moves = 0; moves <= showing.size(); ++moves) {
      const std::int32_t top = box.top + offsets[i], bottom = box.bottom + offsets[i];
      bool moved = false;
      for (const std::size_t j : showing) {
        if (!SamePlace(cues[j], cue)) continue;
        const DrawnBox& other = boxes[j];
        const std::int32_t other_top = other.top + offsets[j] - gap, other_bottom = other.bottom + offsets[j] + gap;
        if (other.empty() || bottom <= other_top || top >= other_bottom || box.right <= other.left ||
            box.left >= other.right) {
          continue;
        }
        offsets[i] += up ? other_top - bottom : other_bottom - top;
        moved = true;
        break;
      }
      if (!moved) break;
    }
    showing.push_back(i);
  }
  return offsets;
}

std::vector<std::int32_t> StackOffsetsOf(const SharedDocument& document, std::int32_t width, std::int32_t height,
                                         RenderColors colors, std::size_t jobs) {
  std::vector<Shown> shown;
  shown.reserve(document.entries.size());
  for (const orvel::reader::Entry& entry : document.entries) {
    shown.push_back({entry.start_time, entry.end_time, entry.position_x, entry.position_y});
  }
  const std::vector<bool> sharing = SharingTheScreen(shown);
  std::vector<std::int32_t> measured;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (sharing[i]) measured.push_back(static_cast<std::int32_t>(i));
  }
  if (measured.empty()) return std::vector<std::int32_t>(shown.size(), 0);
  std::vector<DrawnBox> boxes(shown.size());
  colors.background = 0;
  const ScratchDirectory scratch(true);
  RunInOrder<DrawnBox>(
      measured.size(), jobs,
      [&]() -> std::function<DrawnBox(std::size_t)> {
        auto host = std::make_shared<ReadingHost>(document, scratch.path(), width, height, colors);
        auto canvas = std::make_shared<std::vector<std::uint32_t>>();
        return [&, host, canvas](std::size_t n) {
          host->Render(measured[n], *canvas);
          return BoxOf(*canvas, width, height, 0);
        };
      },
      [&](std::size_t n, DrawnBox&& box) { boxes[static_cast<std::size_t>(measured[n])] = box; });
  // Stacked lines as far apart as the lines of one cue: the ink of a line
  // leaves about a third of an em of its line box free.
  const double em = static_cast<double>(document.style.font_height) * height / orvel::kReferenceCanvasHeight;
  return StackOffsets(shown, boxes, static_cast<std::int32_t>(std::lround(std::clamp(em / 3, 1.0, 1000.0))));
}

void MoveRows(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height, std::int32_t offset,
              std::uint32_t background) {
  if (offset == 0) return;
  const std::size_t row = static_cast<std::size_t>(width);
  const std::int32_t moved = std::clamp(offset, -height, height);
  if (moved < 0) {
    std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(-moved * row), pixels.end(), pixels.begin());
    std::fill(pixels.end() - static_cast<std::ptrdiff_t>(-moved * row), pixels.end(), background);
  } else {
    std::copy_backward(pixels.begin(), pixels.end() - static_cast<std::ptrdiff_t>(moved * row), pixels.end());
    std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(moved * row), background);
  }
}

}  // namespace tool
