#include "text_layout.h"

#include <fribidi.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace kestrin {
namespace {

// A half-open range, so a run of one code point at 4 is [4, 5).
struct Run {
  std::size_t start, end;  // code points of the paragraph
  const Face* face;
  FriBidiLevel level;
};

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Spaces that may hang past the line's edge uncounted. The no-break space is among them, although
// being one gives no break opportunity.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

// Holds the fonts by reference and the text as a view, so both must outlive it.
class ParagraphLayout {
 public:
  ParagraphLayout(FontSet& fonts, std::u32string_view text, double aspect)
      : fonts_(fonts), text_(text), aspect_(aspect), levels_(text.size(), 0) {
    if (text_.empty()) return;
    std::vector<FriBidiCharType> types(text_.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text_.data());
    fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(text_.size()), types.data());
    // Leaves the base direction to the paragraph's first strong character.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels(types.data(), static_cast<FriBidiStrIndex>(text_.size()), &direction,
                                         levels_.data()) == 0) {
      std::fill(levels_.begin(), levels_.end(), 0);  // no bidi information: left to right
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const Face* face = fonts_.FaceFor(text_[i]);
      if (face == nullptr) face = fonts_.primary();  // drawn as the primary face's missing glyph
      // HarfBuzz shapes with one font and one direction at a time, so a change of either starts a
      // new run.
      if (runs_.empty() || runs_.back().face != face || runs_.back().level != levels_[i]) {
        runs_.push_back({i, i + 1, face, levels_[i]});
      } else {
        runs_.back().end = i + 1;
      }
    }
  }

  // Advance of every code point, in 1/64 pixel (a cluster's on its first).
  std::vector<std::int32_t> Advances() {
    std::vector<std::int32_t> advances(text_.size(), 0);
    for (const Run& run : runs_) {
      Shape(run.start, run.end, run, [&](const hb_glyph_info_t& info, const hb_glyph_position_t& position) {
        // Clusters are indices into the whole paragraph, even for a later run. Glyphs sharing a
        // cluster add up; if a ligature covers 3 and 4, its full advance goes to 3 and 4 keeps 0.
        advances[info.cluster] += Scaled(position.x_advance);
      });
    }
    return advances;
  }

  // The glyphs of [start, end) in visual order.
  Line MakeLine(std::size_t start, std::size_t end) {
    std::vector<Run> pieces;
    for (const Run& run : runs_) {
      // Clips the run to the line: run [2, 9) on line [5, 12) leaves [5, 9).
      const std::size_t from = std::max(start, run.start), to = std::min(end, run.end);
      if (from < to) pieces.push_back({from, to, run.face, run.level});
    }
    ReorderVisually(pieces);
    Line line;
    std::int32_t pen = 0;
    for (const Run& piece : pieces) {
      Shape(piece.start, piece.end, piece, [&](const hb_glyph_info_t& info, const hb_glyph_position_t& position) {
        // The offset moves this glyph alone, while the advance moves the pen for those after it.
        // The aspect leaves y untouched.
        line.glyphs.push_back({piece.face, info.codepoint, pen + Scaled(position.x_offset), position.y_offset});
        pen += Scaled(position.x_advance);
      });
    }
    line.width = pen;
    return line;
  }

 private:
  std::int32_t Scaled(hb_position_t value) const { return static_cast<std::int32_t>(std::lround(value * aspect_)); }

  template <typename Visit>
  void Shape(std::size_t start, std::size_t end, const Run& run, Visit visit) {
    if (run.face == nullptr) return;
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    // Passing the whole text with a range lets HarfBuzz see the neighbours as context, which
    // joined scripts need at the edges.
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const std::uint32_t*>(text_.data()),
                        static_cast<int>(text_.size()), static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_guess_segment_properties(buffer.get());
    // Set after the guess, so the direction follows the bidi level and not the script.
    // Right-to-left glyphs come back already in visual order, which is why only whole runs are
    // reordered later.
    hb_buffer_set_direction(buffer.get(), (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(run.face->hb, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    for (unsigned i = 0; i < count; ++i) visit(infos[i], positions[i]);
  }

  // Reverses every maximal sequence of runs at or above each odd-containing
  // level, highest first: the runs then stand left to right.
  static void ReorderVisually(std::vector<Run>& runs) {
    // With no odd level the lowest stays at 127 and the loop below does nothing.
    int highest = 0, lowest_odd = 127;
    for (const Run& run : runs) {
      highest = std::max<int>(highest, run.level);
      if (run.level & 1) lowest_odd = std::min<int>(lowest_odd, run.level);
    }
    // Runs A B C D E at levels 0 1 2 1 0: level 2 turns C alone, level 1 turns B C D, giving A D C
    // B E.
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
      for (std::size_t i = 0; i < runs.size();) {
        if (runs[i].level < level) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < runs.size() && runs[j].level >= level) ++j;
        std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
        i = j;
      }
    }
  }

  FontSet& fonts_;
  std::u32string_view text_;
  double aspect_;
  std::vector<FriBidiLevel> levels_;
  std::vector<Run> runs_;
};

// Empty text gives one empty paragraph, and a final line break gives an empty last one. "\r\n"
// counts as a single break.
std::vector<std::u32string_view> Paragraphs(std::u32string_view text) {
  std::vector<std::u32string_view> paragraphs;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      paragraphs.push_back(text.substr(start, i - start));
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return paragraphs;
}

// Where the lines of a paragraph end, from its advances and libunibreak's break opportunities.
struct LineBreaker {
  std::u32string_view paragraph;
  const std::vector<std::int32_t>& advances;
  const std::vector<char>& breaks;

  bool BreakBefore(std::size_t i) const { return i == 0 || breaks[i - 1] == LINEBREAK_ALLOWBREAK; }

  // Greedy: the last break opportunity after `start` whose line, trailing
  // spaces aside, fits; inside the word (setting `split`) when none does.
  std::size_t NextEnd(std::size_t start, std::int64_t max_width, bool& split) const {
    std::size_t fitting = 0;
    std::int64_t width = 0, trailing_spaces = 0;
    for (std::size_t i = start; i < paragraph.size(); ++i) {
      width += advances[i];
      trailing_spaces = IsSpace(paragraph[i]) ? trailing_spaces + advances[i] : 0;
      if (width - trailing_spaces > max_width && i > start) {
        split = split || fitting == 0;
        return fitting != 0 ? fitting : i;
      }
      if (breaks[i] == LINEBREAK_ALLOWBREAK) fitting = i + 1;
    }
    return paragraph.size();
  }

  // The same from the end: the earliest opportunity before `end` whose line fits.
  std::size_t PreviousStart(std::size_t end, std::int64_t max_width) const {
    std::size_t visible_end = end;
    while (visible_end > 0 && IsSpace(paragraph[visible_end - 1])) --visible_end;
    std::size_t fitting = end;
    std::int64_t width = 0;
    for (std::size_t i = visible_end; i-- > 0;) {
      width += advances[i];
      if (width > max_width) break;
      if (BreakBefore(i)) fitting = i;
    }
    return fitting;
  }

  std::size_t Count(std::int64_t max_width, bool& split) const {
    std::size_t lines = 0;
    for (std::size_t start = 0; lines == 0 || start < paragraph.size(); ++lines)
      start = NextEnd(start, max_width, split);
    return lines;
  }

  std::vector<std::size_t> Balanced(std::size_t lines, std::int64_t max_width) const {
    std::int64_t low = 0, high = max_width;  // `high` wraps into `lines` without a split, `low` does not
    while (high - low > 16) {
      const std::int64_t middle = low + (high - low) / 2;
      bool split = false;
      (Count(middle, split) <= lines && !split ? high : low) = middle;
    }
    std::vector<std::size_t> ends{paragraph.size()};
    for (std::size_t end = paragraph.size(); ends.size() < lines;) {
      end = PreviousStart(end, high);
      if (end == 0 || end == ends.back()) break;
      ends.push_back(end);
    }
    std::reverse(ends.begin(), ends.end());
    if (ends.size() == lines) return ends;
    // Should the lines from the end not come out as many, the greedy ones stand.
    std::vector<std::size_t> greedy;
    bool split = false;
    for (std::size_t start = 0; greedy.empty() || start < paragraph.size();) {
      start = NextEnd(start, high, split);
      greedy.push_back(start);
    }
    return greedy;
  }
};

}  // namespace

TextBlock LayOut(FontSet& fonts, std::u32string_view text, double aspect, std::int32_t max_width,
                 std::int32_t max_height) {
  TextBlock block;
  if (const Face* primary = fonts.primary()) {
    block.ascender = static_cast<std::int32_t>(primary->ft->size->metrics.ascender);
    block.line_height = static_cast<std::int32_t>(primary->ft->size->metrics.height);
    block.descender = static_cast<std::int32_t>(-primary->ft->size->metrics.descender);
  }
  // A block taller than the canvas shows from its top, so lines past these never show.
  const std::size_t max_lines =
      static_cast<std::size_t>(std::max<std::int64_t>(0, max_height)) * 64 / std::max(64, block.line_height) + 2;
  const std::size_t max_characters = max_lines * static_cast<std::size_t>(std::max(64, max_width) / 64);
  for (std::u32string_view paragraph : Paragraphs(text)) {
    if (block.lines.size() >= max_lines) {
      block.cut = true;
      break;
    }
    if (paragraph.size() > max_characters) block.cut = true;
    paragraph = paragraph.substr(0, max_characters);
    ParagraphLayout layout(fonts, paragraph, aspect);
    const std::vector<std::int32_t> advances = layout.Advances();
    std::vector<char> breaks(paragraph.size());
    if (!paragraph.empty()) {
      // libunibreak takes U+FFFF for the end of the text: it gets U+FFFD in its place.
      std::vector<char32_t> unbroken;
      std::u32string_view input = paragraph;
      if (input.find(U'\uFFFF') != std::u32string_view::npos) {
        unbroken.assign(paragraph.begin(), paragraph.end());
        std::replace(unbroken.begin(), unbroken.end(), U'\uFFFF', U'\uFFFD');
        input = std::u32string_view(unbroken.data(), unbroken.size());
      }
      set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(input.data()), input.size(), nullptr, breaks.data());
    }
    const LineBreaker breaker{paragraph, advances, breaks};
    std::vector<std::size_t> ends;
    bool split = false;
    for (std::size_t start = 0;
         block.lines.size() + ends.size() < max_lines && (ends.empty() || start < paragraph.size());) {
      start = breaker.NextEnd(start, max_width, split);
      ends.push_back(start);
    }
    if (ends.back() < paragraph.size()) block.cut = true;
    // A paragraph that wraps whole, without splitting a word, gets lines of even
    // widths: the narrowest width that needs no more lines, filled from the end,
    // so that a shorter line stands above a longer one.
    if (ends.size() > 1 && ends.back() == paragraph.size() && !split) ends = breaker.Balanced(ends.size(), max_width);
    std::size_t start = 0;
    for (const std::size_t end : ends) {
      std::size_t visible_end = end;
      while (visible_end > start && IsSpace(paragraph[visible_end - 1])) --visible_end;
      block.lines.push_back(layout.MakeLine(start, visible_end));
      start = end;
    }
  }
  return block;
}

}  // namespace kestrin
