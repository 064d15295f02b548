// MicroDVD: one cue a line, "{start}{end}text" in video frames, "|" between
// the lines of a text. A first cue "{1}{1}23.976" names the frame rate.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "format_support.h"
#include "styled_text.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

constexpr double kDefaultFps = 24000.0 / 1001.0;

// "{digits}" at `at`, advancing past it; empty braces give no value but count.
bool TakeFrame(std::string_view line, std::size_t& at, std::optional<std::int64_t>& frame) {
  if (at >= line.size() || line[at] != '{') return false;
  std::size_t i = at + 1;
  frame.reset();
  if (i < line.size() && line[i] != '}') {
    frame = TakeDigits(line, i, 10);
    if (!frame) return false;
  }
  if (i >= line.size() || line[i] != '}') return false;
  at = i + 1;
  return true;
}

// "{y:i}", "{C:$0000FF}", "{P:0}" and the like: a letter, a colon, up to the brace.
std::size_t ControlCodeLength(std::string_view text, std::size_t at) {
  if (at + 3 >= text.size() || text[at] != '{' || text[at + 2] != ':') return 0;
  const char kind = static_cast<char>(text[at + 1] | 0x20);
  if (kind < 'a' || kind > 'z') return 0;
  const std::size_t close = text.find('}', at);
  return close == std::string_view::npos ? 0 : close + 1 - at;
}

// A {y:...} or {c:$BBGGRR} code applied to a style; false for codes that set none ({P:...}, {f:...}, {y:s}).
bool ApplyCode(std::string_view code, TextStyle& style) {
  const char kind = static_cast<char>(code[1] | 0x20);
  const std::string_view value = code.substr(3, code.size() - 4);
  if (kind == 'y') {
    bool known = true;
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      const std::string_view flag = Trim(value.substr(at, comma - at));
      if (EqualsIgnoringCase(flag, "i")) {
        style.italic = true;
      } else if (EqualsIgnoringCase(flag, "b")) {
        style.bold = true;
      } else if (EqualsIgnoringCase(flag, "u")) {
        style.underline = true;
      } else {
        known = false;
      }
      at = comma + 1;
    }
    return known;
  }
  if (kind == 'c' && value.size() == 7 && value[0] == '$') {
    const auto bgr = ParseCssColor("#" + std::string(value.substr(1)));
    if (!bgr) return false;
    style.color = RedBlueSwapped(*bgr);
    return true;
  }
  return false;
}

struct CodesFound {
  bool styles = false, other = false;
};

// Codes in lower case ({y:i}) hold for their line, in upper case ({Y:i}) for the whole cue.
void CueText(std::string_view text, CodesFound& found, StyledTextBuilder& out) {
  TextStyle cue_style;
  bool line_start = true;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = ControlCodeLength(text, i)) {
      const std::string_view code = text.substr(i, length);
      const bool whole_cue = code[1] >= 'A' && code[1] <= 'Z';
      if (ApplyCode(code, out.style)) {
        found.styles = true;
        if (whole_cue) ApplyCode(code, cue_style);
      } else {
        found.other = true;
      }
      i += length;
    } else if (text[i] == '|') {
      out.style = cue_style;
      out.Append('\n');
      line_start = true;
      ++i;
      continue;
    } else if (line_start && text[i] == '/') {  // an italic line, as players read it
      found.styles = true;
      out.style.italic = true;
      ++i;
    } else {
      out.Append(text[i++]);
    }
    line_start = false;
  }
}

// The codes that set a line's style.
std::string Codes(const TextStyle& style) {
  std::string flags;
  for (const auto& [on, flag] : {std::pair{style.italic, "i"}, {style.bold, "b"}, {style.underline, "u"}}) {
    if (on) flags += (flags.empty() ? "" : ",") + std::string(flag);
  }
  std::string out = flags.empty() ? "" : "{y:" + flags + "}";
  if (style.color) {
    const std::uint32_t rgb = *style.color;
    out += "{c:$" + HexColor(RedBlueSwapped(rgb)).substr(1) + "}";
  }
  return out;
}

// A frame rate as files and --fps write it; the NTSC rates by their exact fractions.
std::optional<double> ParseFps(std::string_view text) {
  const std::string copy(Trim(text));
  if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (*end != '\0' || !(value >= 1 && value <= 1000)) return std::nullopt;
  for (const double ntsc : {24.0, 30.0, 60.0, 120.0}) {
    if (std::fabs(value - ntsc * 1000 / 1001) < 0.006) return ntsc * 1000 / 1001;
  }
  return value;
}

std::int64_t MsOfFrame(std::int64_t frame, double fps) { return std::llround(static_cast<double>(frame) * 1000 / fps); }

}  // namespace

std::optional<double> FrameRateOf(std::string_view text) { return ParseFps(text); }

ReadResult ReadMicroDvdAt(std::string_view input, double fps, ReadReport& report) {
  const std::vector<std::string_view> lines = SplitLines(input);
  ReadResult result;
  double rate = fps > 0 ? fps : kDefaultFps;
  std::vector<std::size_t> open_ended;  // cues without an end frame, ended by the next cue
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (IsBlank(line)) continue;
    std::size_t at = 0;
    std::optional<std::int64_t> start, end;
    if (!TakeFrame(line, at, start) || !start || !TakeFrame(line, at, end)) {
      report.Skip(k + 1, "not a MicroDVD line '{start}{end}text'");
      continue;
    }
    const std::string_view text = line.substr(at);
    // The frame-rate line, which players read instead of showing it.
    if (result.cues.empty() && open_ended.empty() && (*start == 0 || *start == 1) && end == start) {
      if (const auto named = ParseFps(text)) {
        if (fps > 0) {
          report.Note("the file's frame rate " + std::string(Trim(text)) + " overridden by --fps");
        } else {
          rate = *named;
        }
        continue;
      }
    }
    if (end && *end < *start) {
      report.Skip(k + 1, "impossible frames: the end before the start");
      continue;
    }
    Cue cue;
    cue.id = static_cast<std::int32_t>(result.cues.size() + 1);
    cue.start_ms = MsOfFrame(*start, rate);
    cue.end_ms = end ? MsOfFrame(*end, rate) : -1;
    CodesFound found;
    StyledTextBuilder styled;
    CueText(text, found, styled);
    cue.text = orvel::reader::Utf8ToUtf16(styled.plain());
    cue.runs = styled.TakeRuns();
    if (found.other) {
      report.Drop(k + 1, "control codes such as {y:i}");
    } else if (found.styles) {
      report.Markup(k + 1, "control codes such as {y:i}");
    }
    for (std::size_t open : open_ended) result.cues[open].end_ms = std::max(cue.start_ms, result.cues[open].start_ms);
    open_ended.clear();
    if (!end) open_ended.push_back(result.cues.size());
    result.cues.push_back(std::move(cue));
  }
  // A last cue without an end stays as long as players keep such a cue.
  for (std::size_t open : open_ended) result.cues[open].end_ms = result.cues[open].start_ms + 3000;
  return result;
}

ReadResult ReadMicroDvd(std::string_view text, ReadReport& report) { return ReadMicroDvdAt(text, 0, report); }

std::string WriteMicroDvdAt(const Cues& cues, const orvel::reader::Style&, double fps) {
  const double rate = fps > 0 ? fps : kDefaultFps;
  const auto frame = [&](std::int64_t ms) {
    return std::to_string(std::llround(std::max<std::int64_t>(ms, 0) * rate / 1000));
  };
  std::string out = "{1}{1}" + FormatDecimal(rate, 3) + "\n";
  for (const Cue& cue : cues) {
    out += "{" + frame(cue.start_ms) + "}{" + frame(cue.end_ms) + "}";
    // A line takes the style of its first run: MicroDVD styles whole lines.
    std::vector<std::pair<std::string, TextStyle>> lines(1);
    const std::vector<StyledRun> plain = {{orvel::reader::Utf16ToUtf8(cue.text), {}}};
    bool styled_yet = false;
    for (const StyledRun& run : cue.runs.empty() ? plain : cue.runs) {
      for (char c : run.text) {
        if (c == '\n') {
          lines.emplace_back();
          styled_yet = false;
          continue;
        }
        if (!styled_yet) lines.back().second = run.style, styled_yet = true;
        lines.back().first += c;
      }
    }
    bool first = true;
    for (auto& [line, line_style] : lines) {
      if (!first) out += '|';
      first = false;
      // "|" ends a line and a leading "/" makes one italic: neither can be text here.
      std::replace(line.begin(), line.end(), '|', '/');
      if (!line.empty() && line[0] == '/') line.insert(0, " ");
      out += Codes(line_style) + line;
    }
    out += '\n';
  }
  return out;
}

std::string WriteMicroDvd(const Cues& cues, const orvel::reader::Style& style) {
  return WriteMicroDvdAt(cues, style, 0);
}

}  // namespace tool
