// SRT as players read it: numbered blocks of a time line and text, where a
// time line starts a cue even without the blank line before it.
#include <algorithm>
#include <cctype>

#include "format_support.h"
#include "placement.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

constexpr std::string_view kArrow = "-->";

bool IsTimeLine(std::string_view line) { return line.find(kArrow) != std::string_view::npos; }

// Nine digits at most, so that std::stoi in ReadSrt cannot overflow an int: the largest number is
// 999999999.
bool IsCueNumber(std::string_view line) {
  line = Trim(line);
  return !line.empty() && line.size() <= 9 && std::all_of(line.begin(), line.end(), IsDigit);
}

// Both kinds make ReadSrt skip the cue; they differ only in the wording of the report. kMalformed
// is text that does not have the form of a time, kImpossible a well-formed one with values out of
// range or an end before its start.
enum class TimeProblem { kNone, kMalformed, kImpossible };

// [H:]M:S followed by , or . and the milliseconds: hours of up to 9 digits,
// minutes and seconds below 60, milliseconds below 1000. A field may have
// more digits than it needs ("00:00:0006,878"), as players read it.
std::optional<std::int64_t> ParseTime(std::string_view text, TimeProblem& problem) {
  std::size_t at = 0;
  std::int64_t fields[3];
  int count = 0;
  while (true) {
    const auto value = TakeDigits(text, at, 9);
    if (!value || count == 3) return problem = TimeProblem::kMalformed, std::nullopt;
    fields[count++] = *value;
    if (at < text.size() && text[at] == ':') {
      ++at;
      continue;
    }
    break;
  }
  if (count < 2 || at >= text.size() || (text[at] != ',' && text[at] != '.')) {
    return problem = TimeProblem::kMalformed, std::nullopt;
  }
  ++at;
  const auto milliseconds = TakeDigits(text, at, 9);
  if (!milliseconds || at != text.size()) return problem = TimeProblem::kMalformed, std::nullopt;
  const std::int64_t hours = count == 3 ? fields[0] : 0;
  const std::int64_t minutes = fields[count - 2], seconds = fields[count - 1];
  if ((count == 3 && minutes > 59) || seconds > 59 || *milliseconds > 999) {
    return problem = TimeProblem::kImpossible, std::nullopt;
  }
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + *milliseconds;
}

enum class Tag { kNone, kMarkup, kLineBreak, kHidden };

// The tags SRT writers use (<i> <b> <u> <s> <font ...>, their closings, <i/>),
// <br> for a line break, and anything else shaped like a tag (<invalid_tag>,
// <v Bob>), which players hide. "<" before a space, a digit or nothing is text.
struct TagParts {
  std::string_view name, attributes;
  bool closing = false, self_closing = false;
};

std::size_t TagLength(std::string_view text, std::size_t at, Tag& tag, TagParts& parts) {
  std::size_t i = at + 1;
  const bool closing = i < text.size() && text[i] == '/';
  if (closing) ++i;
  const std::size_t name_start = i;
  if (i >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i]))) return 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-'))
    ++i;
  const std::string_view name = text.substr(name_start, i - name_start);
  std::size_t end = 0;
  if (i < text.size() && text[i] == '>') {
    end = i + 1;
  } else if (text.substr(i, 2) == "/>") {
    end = i + 2;
  } else if (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) return 0;
    end = close + 1;
  } else {
    return 0;
  }
  const bool known = EqualsIgnoringCase(name, "i") || EqualsIgnoringCase(name, "b") || EqualsIgnoringCase(name, "u") ||
                     EqualsIgnoringCase(name, "s") || EqualsIgnoringCase(name, "font");
  tag = EqualsIgnoringCase(name, "br") ? Tag::kLineBreak : known ? Tag::kMarkup : Tag::kHidden;
  parts = {name, text.substr(i, end - i), closing, text.substr(end - 2, 2) == "/>"};
  return end - at;
}

// An override block such as {\an8}: its length, and the numpad code it names.
std::size_t OverrideBlockLength(std::string_view text, std::size_t at, int& numpad, bool& other_tags) {
  if (text.substr(at, 2) != "{\\") return 0;
  const std::size_t close = text.find('}', at);
  if (close == std::string_view::npos) return 0;
  const std::string_view block = text.substr(at + 1, close - at - 1);
  // Each round handles one tag, from its backslash to the next one: {\an8\b1} gives the names an8
  // and b1. The first sets numpad, the second sets other_tags.
  for (std::size_t tag = block.find('\\'); tag != std::string_view::npos;) {
    const std::size_t next = block.find('\\', tag + 1);
    const std::string_view name = block.substr(tag + 1, next == std::string_view::npos ? next : next - tag - 1);
    // What follows the first letter, for the older \a form. The min keeps substr from throwing
    // when the name is empty, and the two-digit limit below keeps std::stoi in range.
    const std::string_view code = name.substr(std::min<std::size_t>(name.size(), 1));
    const bool numeric = !code.empty() && code.size() <= 2 && std::all_of(code.begin(), code.end(), IsDigit);
    if (StartsWith(name, "an") && name.size() == 3 && name[2] >= '1' && name[2] <= '9') {
      // The first alignment wins, across all blocks of a cue, because CueText passes the same
      // numpad for each of its lines; 0 means none seen yet.
      if (numpad == 0) numpad = name[2] - '0';
    } else if (!name.empty() && name[0] == 'a' && numeric && NumpadOfLegacy(std::stoi(std::string(code))) != 0) {
      if (numpad == 0) numpad = NumpadOfLegacy(std::stoi(std::string(code)));
    } else {
      other_tags = true;
    }
    tag = next;
  }
  return close + 1 - at;
}

struct CueMarkup {
  bool markup = false, hidden = false, struck = false;
};

void CueText(const std::vector<std::string_view>& lines, std::size_t first, std::size_t end, int& numpad,
             CueMarkup& found, StyledTextBuilder& text) {
  HtmlStyleTags styles;
  for (std::size_t k = first; k < end; ++k) {
    if (k > first) text.Append('\n');
    const std::string_view line = lines[k];
    for (std::size_t i = 0; i < line.size();) {
      std::size_t skip = 0;
      Tag tag = Tag::kNone;
      TagParts parts;
      if (line[i] == '<' && (skip = TagLength(line, i, tag, parts)) > 0) {
        if (tag == Tag::kLineBreak) text.Append('\n');
        if (tag == Tag::kMarkup) {
          found.markup = true;
          // <i/> opens and closes nothing.
          if (!parts.self_closing && !styles.Apply(parts.name, parts.closing, parts.attributes, text.style)) {
            found.struck = true;
          }
        }
        found.hidden = found.hidden || tag == Tag::kHidden;
      } else if (line[i] == '{' && (skip = OverrideBlockLength(line, i, numpad, found.struck)) > 0) {
        found.markup = found.markup || found.struck;
      } else if (line.substr(i, 2) == "\\h") {  // the codes of files converted from ASS
        text.Append("\xC2\xA0");                // U+00A0
        skip = 2;
      } else if (line.substr(i, 2) == "\\N") {
        text.Append('\n');
        skip = 2;
      } else {
        text.Append(line[i]);
        skip = 1;
      }
      i += skip;
    }
  }
}

const Tags kSrtTags = {[](char kind, const TextStyle& style) {
                         return kind == 'c' ? "<font color=\"" + HexColor(*style.color) + "\">"
                                            : std::string("<") + kind + ">";
                       },
                       [](char kind) { return kind == 'c' ? std::string("</font>") : std::string("</") + kind + ">"; },
                       [](std::string_view text) { return std::string(text); }, "\n"};

}  // namespace

ReadResult ReadSrt(std::string_view input, ReadReport& report) {
  const std::vector<std::string_view> lines = SplitLines(input);
  const std::size_t n = lines.size();
  const auto starts_cue = [&](std::size_t k) {
    return IsTimeLine(lines[k]) || (k + 1 < n && IsCueNumber(lines[k]) && IsTimeLine(lines[k + 1]));
  };
  ReadResult result;
  std::int32_t previous_id = 0;
  for (std::size_t i = 0; i < n;) {
    if (IsBlank(lines[i])) {
      ++i;
      continue;
    }
    std::optional<std::int32_t> number;
    if (!IsTimeLine(lines[i]) && starts_cue(i)) number = std::stoi(std::string(Trim(lines[i++])));
    if (!IsTimeLine(lines[i])) {
      report.Skip(i + 1, "text without a time line");
      while (i < n && !IsBlank(lines[i]) && !starts_cue(i)) ++i;
      continue;
    }
    const std::size_t time_line = i++;
    const std::size_t text_start = i;
    while (i < n && !IsBlank(lines[i]) && !starts_cue(i)) ++i;

    const std::string_view timing = lines[time_line];
    const std::size_t arrow = timing.find(kArrow);
    const std::string_view after = Trim(timing.substr(arrow + kArrow.size()));
    TimeProblem problem = TimeProblem::kNone;
    const auto start = ParseTime(Trim(timing.substr(0, arrow)), problem);
    const auto end = ParseTime(after.substr(0, after.find_first_of(" \t")), problem);
    if (problem == TimeProblem::kNone && *end < *start) problem = TimeProblem::kImpossible;
    if (problem != TimeProblem::kNone) {
      report.Skip(time_line + 1, std::string(problem == TimeProblem::kMalformed ? "malformed" : "impossible") +
                                     " time '" + std::string(timing) + "'");
      continue;
    }
    Cue cue;
    cue.id = number ? *number : previous_id + 1;
    previous_id = cue.id;
    cue.start_ms = *start;
    cue.end_ms = *end;
    int numpad = 0;
    CueMarkup found;
    StyledTextBuilder text;
    CueText(lines, text_start, i, numpad, found, text);
    cue.text = orvel::reader::Utf8ToUtf16(text.plain());
    cue.runs = text.TakeRuns();
    if (found.markup) report.Markup(time_line + 1, "markup such as <i>");
    if (found.struck && report.keeps_markup()) report.Drop(time_line + 1, "strike-through (<s>) and {\\...} blocks");
    if (found.hidden) report.Drop(time_line + 1, "tags that are no SRT markup (such as <invalid_tag>)");
    if (numpad != 0) cue.placement = PlacementOfNumpad(numpad);
    result.cues.push_back(std::move(cue));
  }
  return result;
}

std::string WriteSrt(const Cues& cues, const orvel::reader::Style& style) {
  std::string out;
  for (const Cue& cue : cues) {
    if (!out.empty()) out += "\n";  // a blank line between cues
    out += std::to_string(cue.id) + "\n";
    out += FormatClock(cue.start_ms, ',', 2, 3) + " --> " + FormatClock(cue.end_ms, ',', 2, 3) + "\n";
    const auto [x, y] = DocumentPosition(cue, style.font_height);
    const Placement place = PlacementOfPosition(x, y);
    const int numpad = NumpadOf(place.row, place.column);
    if (numpad != 2) out += "{\\an" + std::to_string(numpad) + "}";
    // A blank line would end the cue: empty lines of a text are left out.
    const std::string text = cue.runs.empty() ? orvel::reader::Utf16ToUtf8(cue.text) : TaggedText(cue.runs, kSrtTags);
    for (std::string_view line : SplitLines(text)) {
      if (!IsBlank(line)) out.append(line).append("\n");
    }
  }
  return out;
}

}  // namespace tool
