// WebVTT by the standard's file-parsing algorithm: the signature line, an
// optional header, then blocks separated by empty lines, where a block is a
// cue when its first or second line holds "-->" and its timings parse.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "format_support.h"
#include "html_references.h"
#include "placement.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

constexpr std::string_view kArrow = "-->";
constexpr std::string_view kWhitespace = " \t\n\f\r";  // ASCII whitespace

// The word must end the line or be followed by a space or tab: "WEBVTT - Title" passes, "WEBVTTX"
// does not.
bool IsSignature(std::string_view line) {
  return StartsWith(line, "WEBVTT") && (line.size() == 6 || line[6] == ' ' || line[6] == '\t');
}

void SkipWhitespace(std::string_view text, std::size_t& at) {
  while (at < text.size() && kWhitespace.find(text[at]) != std::string_view::npos) ++at;
}

// [hours:]MM:SS.mmm: a first field of other than two digits, or above 59,
// is hours; minutes and seconds have exactly two digits, milliseconds three.
std::optional<std::int64_t> CollectTimestamp(std::string_view text, std::size_t& at) {
  bool hours_first = false;
  std::size_t digits = 0;
  const auto value1 = TakeDigits(text, at, 12, &digits);
  if (!value1) return std::nullopt;
  if (digits != 2 || *value1 > 59) hours_first = true;
  if (at >= text.size() || text[at] != ':') return std::nullopt;
  ++at;
  const auto value2 = TakeDigits(text, at, 2, &digits);
  if (!value2 || digits != 2) return std::nullopt;
  // Read as MM:SS for now; a third field below shifts all three values.
  std::int64_t hours = 0, minutes = *value1, seconds = *value2;
  // Once the first field can only be hours, a third field is required: "100:00.000" fails here,
  // since a point follows where the second colon must be.
  if (hours_first || (at < text.size() && text[at] == ':')) {
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    ++at;
    const auto value3 = TakeDigits(text, at, 2, &digits);
    if (!value3 || digits != 2) return std::nullopt;
    hours = *value1, minutes = *value2, seconds = *value3;
  }
  if (at >= text.size() || text[at] != '.') return std::nullopt;
  ++at;
  const auto milliseconds = TakeDigits(text, at, 3, &digits);
  if (!milliseconds || digits != 3) return std::nullopt;
  if (minutes > 59 || seconds > 59) return std::nullopt;
  // "01:02:03.500" gives (62 * 60 + 3) * 1000 + 500 = 3723500. Even hours of 12 digits stay near
  // 3.6e18, within 64 bits.
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + *milliseconds;
}

// One or more digits, optionally a point and one or more digits, then "%";
// 0 to 100.
std::optional<double> ParsePercentage(std::string_view text) {
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  const std::string_view number = text.substr(0, text.size() - 1);
  std::size_t at = 0;
  if (!TakeDigits(number, at, number.size())) return std::nullopt;
  if (at < number.size()) {
    if (number[at] != '.') return std::nullopt;
    ++at;
    // The fraction must run up to the "%", so that trailing characters such as in "50.5x%" void
    // the value.
    if (!TakeDigits(number, at, number.size()) || at != number.size()) return std::nullopt;
  }
  const double value = std::strtod(std::string(number).c_str(), nullptr);
  if (value < 0 || value > 100) return std::nullopt;
  return value;
}

// A line number: digits with an optional leading "-" and at most one point
// between digits.
std::optional<double> ParseLineNumber(std::string_view text) {
  if (text.find_first_not_of("-0123456789.") != std::string_view::npos) return std::nullopt;
  // The search starts at the second character, so "-1" passes while "1-" and "--1" fail.
  if (text.find('-', 1) != std::string_view::npos) return std::nullopt;
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) {
    if (text.find('.', point + 1) != std::string_view::npos) return std::nullopt;
    // Refuses ".5", "5." and "-.5", where the point lacks a digit on one side.
    if (point == 0 || point + 1 >= text.size() || !IsDigit(text[point - 1]) || !IsDigit(text[point + 1])) {
      return std::nullopt;
    }
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

void ParseSettings(std::string_view remainder, Placement& placement) {
  bool position_aligned = false;
  for (std::size_t at = 0; at < remainder.size();) {
    SkipWhitespace(remainder, at);
    const std::size_t end = std::min(remainder.find_first_of(kWhitespace, at), remainder.size());
    const std::string_view setting = remainder.substr(at, end - at);
    at = end;
    const std::size_t colon = setting.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == setting.size()) continue;
    const std::string_view name = setting.substr(0, colon), value = setting.substr(colon + 1);
    const std::size_t comma = value.find(',');
    const std::string_view first = value.substr(0, comma);
    const bool aligned = comma != std::string_view::npos;
    const std::string_view alignment = aligned ? value.substr(comma + 1) : std::string_view();
    if (name == "line") {
      if (first.find_first_of("0123456789") == std::string_view::npos) continue;
      const bool percentage = first.back() == '%';
      const auto number = percentage ? ParsePercentage(first) : ParseLineNumber(first);
      if (!number) continue;
      if (aligned && alignment != "start" && alignment != "center" && alignment != "end") continue;
      if (percentage) {
        placement.y = static_cast<float>(*number / 100.0);
        placement.row = !aligned || alignment == "start" ? Row::kTop
                        : alignment == "center"          ? Row::kMiddle
                                                         : Row::kBottom;
      } else {
        // Line numbers count from the top from 0, from the bottom from -1.
        placement.y.reset();
        placement.row = *number >= 0 ? Row::kTop : Row::kBottom;
      }
    } else if (name == "position") {
      const auto number = ParsePercentage(first);
      if (!number) continue;
      if (aligned && alignment != "line-left" && alignment != "center" && alignment != "line-right") continue;
      placement.x = static_cast<float>(*number / 100.0);
      // The point of the box the position places; without one, the text alignment's.
      if (aligned) {
        placement.column = alignment == "line-left"    ? Column::kLeft
                           : alignment == "line-right" ? Column::kRight
                                                       : Column::kCenter;
        position_aligned = true;
      }
    } else if (name == "align" && !position_aligned) {
      if (value == "start" || value == "left") placement.column = Column::kLeft;
      if (value == "end" || value == "right") placement.column = Column::kRight;
      if (value == "center") placement.column = Column::kCenter;
    }
  }
}

// Reads "start --> end settings", each step moving `at` on past what it took. The cue is touched
// only after both timestamps have parsed, so a false return leaves it as it was.
bool CollectTimingsAndSettings(std::string_view line, Cue& cue) {
  std::size_t at = 0;
  SkipWhitespace(line, at);
  const auto start = CollectTimestamp(line, at);
  if (!start) return false;
  SkipWhitespace(line, at);
  if (line.substr(at, kArrow.size()) != kArrow) return false;
  at += kArrow.size();
  SkipWhitespace(line, at);
  const auto end = CollectTimestamp(line, at);
  if (!end) return false;
  cue.start_ms = *start;
  cue.end_ms = *end;
  ParseSettings(line.substr(at), cue.placement);
  return true;
}

// WebVTT's colour classes.
constexpr std::pair<const char*, std::uint32_t> kColorClasses[] = {
    {"white", 0xFFFFFF},  {"lime", 0x00FF00},    {"cyan", 0x00FFFF}, {"red", 0xFF0000},
    {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}, {"blue", 0x0000FF}, {"black", 0x000000}};

std::optional<std::uint32_t> ClassColor(std::string_view name) {
  for (const auto& [known, rgb] : kColorClasses) {
    if (name == known) return rgb;
  }
  return std::nullopt;
}

struct TextMarkup {
  bool markup = false, other = false;  // any tag; one that sets no style (<v>, <ruby>, a timestamp)
};

// Cue text without its tags (<i>, <c.name>, <v Speaker>, <00:01.000>, ...),
// character references decoded; <i>, <b>, <u> and colour classes kept as styles.
void CueText(std::string_view text, TextMarkup& found, StyledTextBuilder& out) {
  std::string reference;
  struct Open {
    std::string name;
    TextStyle before;
  };
  std::vector<Open> open;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      const std::string_view tag = text.substr(i + 1, (close == std::string_view::npos ? text.size() : close) - i - 1);
      i = close == std::string_view::npos ? text.size() : close + 1;
      found.markup = true;
      if (!tag.empty() && tag[0] == '/') {
        if (!open.empty() && open.back().name == tag.substr(1)) {
          out.style = open.back().before;
          open.pop_back();
        }
        continue;
      }
      const std::size_t name_end = std::min(tag.find_first_of(". \t\n"), tag.size());
      const std::string name(tag.substr(0, name_end));
      if (name.empty() || IsDigit(name[0])) {  // a timestamp
        found.other = true;
        continue;
      }
      open.push_back({name, out.style});
      const std::string_view classes =
          tag.substr(name_end, std::min(tag.find_first_of(" \t\n", name_end), tag.size()) - name_end);
      bool styled = name == "i" || name == "b" || name == "u";
      if (name == "i") out.style.italic = true;
      if (name == "b") out.style.bold = true;
      if (name == "u") out.style.underline = true;
      for (std::size_t dot = classes.find('.'); dot != std::string_view::npos;) {
        const std::size_t next = classes.find('.', dot + 1);
        if (const auto rgb =
                ClassColor(classes.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1))) {
          out.style.color = rgb;
          styled = true;
        }
        dot = next;
      }
      if (!styled) found.other = true;
    } else if (const std::size_t length = text[i] == '&' ? HtmlCharacterReference(text, i, reference) : 0) {
      out.Append(reference);
      i += length;
    } else {
      out.Append(text[i++]);
    }
  }
}

// The word must stand alone, so a line beginning "NOTES" is not taken for a NOTE comment.
bool StartsWithWord(std::string_view line, std::string_view word) {
  return StartsWith(line, word) &&
         (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

class Parser {
 public:
  Parser(std::string_view input, ReadReport& report) : lines_(SplitLines(input)), report_(report) {}

  Cues Run() {
    if (lines_.empty() || !IsSignature(lines_[0])) {
      report_.Skip(1, "not a WebVTT file: the first line is not WEBVTT (--from srt reads cues without it)");
      return {};
    }
    at_ = 1;
    if (at_ < lines_.size() && !lines_[at_].empty()) CollectBlock(true);
    SkipEmptyLines();
    while (at_ < lines_.size()) {
      CollectBlock(false);
      SkipEmptyLines();
    }
    return std::move(cues_);
  }

 private:
  // Any number of line terminators stands between the header and the
  // blocks, and between blocks.
  void SkipEmptyLines() {
    while (at_ < lines_.size() && lines_[at_].empty()) ++at_;
  }

  void CollectBlock(bool in_header) {
    const std::size_t first_line = at_;
    std::size_t line_count = 0, previous = at_, timing_line = 0;
    std::string buffer;
    bool seen_arrow = false, have_cue = false;
    Cue cue;
    while (at_ < lines_.size()) {
      const std::string_view line = lines_[at_++];
      ++line_count;
      if (line.find(kArrow) != std::string_view::npos) {
        if (in_header || !(line_count == 1 || (line_count == 2 && !seen_arrow))) {
          at_ = previous;
          break;
        }
        seen_arrow = true;
        previous = at_;
        timing_line = at_;
        have_cue = CollectTimingsAndSettings(line, cue);
        if (have_cue) {
          cue.id = Identifier(buffer);
          buffer.clear();
        }
      } else if (line.empty()) {
        break;
      } else {
        if (!buffer.empty()) buffer += '\n';
        buffer += line;
        previous = at_;
      }
    }
    if (in_header) return;
    if (seen_arrow && !have_cue) {
      report_.Skip(timing_line, "malformed cue timing '" + std::string(lines_[timing_line - 1]) + "'");
    } else if (!seen_arrow) {
      const std::string_view first = lines_[first_line];
      if (!StartsWithWord(first, "NOTE") && !StartsWithWord(first, "STYLE") && !StartsWithWord(first, "REGION")) {
        report_.Skip(first_line + 1, "block without a cue timing");
      }
    } else {
      TextMarkup found;
      StyledTextBuilder text;
      CueText(buffer, found, text);
      cue.text = orvel::reader::Utf8ToUtf16(text.plain());
      cue.runs = text.TakeRuns();
      if (found.markup) report_.Markup(timing_line, "markup such as <i>");
      if (found.other && report_.keeps_markup())
        report_.Drop(timing_line, "voices, ruby and timestamps (<v>, <ruby>, <00:01.000>)");
      previous_id_ = cue.id;
      cues_.push_back(std::move(cue));
    }
  }

  // A number identifier is the cue's id; others number the cue after the last.
  std::int32_t Identifier(std::string_view identifier) const {
    // Nine digits at most, so that stoi cannot overflow: 999999999 still fits 32 bits. After a cue
    // "7", one named "intro" gets 8.
    if (!identifier.empty() && identifier.size() <= 9 && std::all_of(identifier.begin(), identifier.end(), IsDigit)) {
      return std::stoi(std::string(identifier));
    }
    return previous_id_ + 1;
  }

  std::vector<std::string_view> lines_;
  ReadReport& report_;
  std::size_t at_ = 0;
  std::int32_t previous_id_ = 0;
  Cues cues_;
};

// Clamped because a percentage outside 0 to 100 is refused on reading, as ParsePercentage above
// does.
std::string Percent(float fraction) { return FormatDecimal(std::clamp(fraction * 100.0, 0.0, 100.0), 2) + "%"; }

// Settings that a renderer following the standard draws where the document
// places the cue: the line's edge by the row (the box's bottom at `line` for a
// bottom cue), the position's edge by the column, with the text aligned to
// that edge so that the box reaches from it to the far side of the video.
std::string CueSettings(const Cue& cue, const orvel::reader::Style& style) {
  const auto [x, y] = DocumentPosition(cue, style.font_height);
  if (!std::isfinite(x) || !std::isfinite(y)) return "";
  const Placement place = PlacementOfPosition(x, y);
  std::string settings;
  if (place.column == Column::kLeft) {
    settings += " position:" + Percent(x) + ",line-left align:left";
  } else if (place.column == Column::kRight) {
    settings += " position:" + Percent(x) + ",line-right align:right";
  } else if (x != kDefaultPosition.first) {
    settings += " position:" + Percent(x) + ",center";
  }
  const char* edge = place.row == Row::kTop ? ",start" : place.row == Row::kMiddle ? ",center" : ",end";
  settings += " line:" + Percent(y) + edge;
  // Without a size the box may reach the video's edges; the engine wraps inside the safe area.
  const float widest = place.column == Column::kLeft    ? 1 - x
                       : place.column == Column::kRight ? x
                                                        : 2 * std::min(x, 1 - x);
  const float room = kestrin::placement::Room(x);
  if (room < widest - 0.005f) settings += " size:" + Percent(room);
  return settings;
}

std::string Escaped(std::string_view line) {
  std::string out;
  for (char c : line) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

// The class of the colour nearest `rgb`: a STYLE block could name any colour,
// but common readers drop the whole file at one.
std::string ColorClass(std::uint32_t rgb) {
  const char* nearest = "white";
  long best = -1;
  for (const auto& [name, known] : kColorClasses) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((known >> shift) & 0xFF);
      distance += d * d;
    }
    if (best < 0 || distance < best) best = distance, nearest = name;
  }
  return nearest;
}

const Tags kWebVttTags = {[](char kind, const TextStyle& style) {
                            return kind == 'c' ? "<c." + ColorClass(*style.color) + ">" : std::string("<") + kind + ">";
                          },
                          [](char kind) { return std::string("</") + kind + ">"; },
                          [](std::string_view text) { return Escaped(text); }, "\n"};

}  // namespace

ReadResult ReadWebVtt(std::string_view text, ReadReport& report) { return {Parser(text, report).Run(), {}, {}}; }

std::string WriteWebVtt(const Cues& cues, const orvel::reader::Style& style) {
  std::string out = "WEBVTT\n";
  // Cues in start order, as the standard asks; cues that start together keep theirs.
  std::vector<const Cue*> ordered;
  ordered.reserve(cues.size());
  for (const Cue& cue : cues) ordered.push_back(&cue);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Cue* a, const Cue* b) { return a->start_ms < b->start_ms; });
  for (const Cue* cue : ordered) {
    out += "\n" + std::to_string(cue->id) + "\n";
    out += FormatClock(cue->start_ms, '.', 2, 3) + " --> " + FormatClock(cue->end_ms, '.', 2, 3);
    out += CueSettings(*cue, style) + "\n";
    // An empty line would end the cue; "-->" cannot survive either, once ">" is escaped.
    const std::string text =
        cue->runs.empty() ? Escaped(orvel::reader::Utf16ToUtf8(cue->text)) : TaggedText(cue->runs, kWebVttTags);
    for (std::string_view line : SplitLines(text)) {
      if (!line.empty()) out.append(line).append("\n");
    }
  }
  return out;
}

}  // namespace tool
