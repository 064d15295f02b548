// SubViewer 2 and YouTube's SBV: a time line "H:MM:SS.ff,H:MM:SS.ff" and the
// cue's lines up to an empty line. SubViewer starts with an [INFORMATION]
// header and joins lines with [br]; SBV has no header, milliseconds, and
// lines of their own.
#include "format_support.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

// H:MM:SS.fraction, the fraction a decimal one of one to three digits.
std::optional<std::int64_t> ParseTime(std::string_view text) {
  text = Trim(text);
  std::size_t at = 0;
  std::int64_t fields[3];
  for (int k = 0; k < 3; ++k) {
    const auto value = TakeDigits(text, at, k == 0 ? 9 : 2);
    if (!value || at >= text.size() || text[at] != (k < 2 ? ':' : '.')) return std::nullopt;
    fields[k] = *value;
    ++at;
  }
  std::size_t digits = 0;
  const auto fraction = TakeDigits(text, at, 3, &digits);
  if (!fraction || at != text.size() || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  const std::int64_t ms = digits == 1 ? *fraction * 100 : digits == 2 ? *fraction * 10 : *fraction;
  return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000 + ms;
}

bool LooksLikeTimeLine(std::string_view line) {
  line = Trim(line);
  const std::size_t comma = line.find(',');
  return comma != std::string_view::npos && comma > 0 && IsDigit(line[0]) && line.find(':') < comma;
}

// "[br]" in any case, as SubViewer 2 writes a line break.
std::string Lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '[' && EqualsIgnoringCase(text.substr(i, 4), "[br]")) {
      out += '\n';
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string Clock(std::int64_t ms, bool centiseconds) {
  // SubViewer's hours take one digit or more, as SBV's do.
  return FormatClock(ms, '.', centiseconds ? 2 : 1, centiseconds ? 2 : 3);
}

}  // namespace

bool IsSubViewerText(std::string_view text) {
  for (std::string_view line : SplitLines(text)) {
    line = Trim(line);
    if (line.empty()) continue;
    return StartsWith(line, "[") ? EqualsIgnoringCase(line.substr(0, 13), "[INFORMATION]") ||
                                       EqualsIgnoringCase(line.substr(0, 10), "[SUBTITLE]")
                                 : LooksLikeTimeLine(line);
  }
  return false;
}

ReadResult ReadSubViewer(std::string_view input, ReadReport& report) {
  const std::vector<std::string_view> lines = SplitLines(input);
  const std::size_t n = lines.size();
  ReadResult result;
  bool in_header = false, seen_cue = false;
  for (std::size_t i = 0; i < n;) {
    const std::string_view line = Trim(lines[i]);
    if (line.empty()) {
      ++i;
      continue;
    }
    if (!seen_cue && StartsWith(line, "[")) {
      // [INFORMATION] ... [END INFORMATION], then [SUBTITLE] and the style line.
      if (EqualsIgnoringCase(line.substr(0, 13), "[INFORMATION]")) in_header = true;
      if (EqualsIgnoringCase(line.substr(0, 17), "[END INFORMATION]")) in_header = false;
      ++i;
      continue;
    }
    if (in_header) {
      ++i;
      continue;
    }
    const std::size_t time_line = i++;
    const std::size_t text_start = i;
    while (i < n && !IsBlank(lines[i])) ++i;
    if (!LooksLikeTimeLine(line)) {
      report.Skip(time_line + 1, "text without a time line");
      continue;
    }
    const std::size_t comma = line.find(',');
    const auto start = ParseTime(line.substr(0, comma)), end = ParseTime(line.substr(comma + 1));
    if (!start || !end || *end < *start) {
      report.Skip(time_line + 1,
                  std::string(!start || !end ? "malformed" : "impossible") + " time '" + std::string(line) + "'");
      continue;
    }
    seen_cue = true;
    std::string text;
    for (std::size_t k = text_start; k < i; ++k) text += (k > text_start ? "\n" : "") + Lines(lines[k]);
    Cue cue;
    cue.id = static_cast<std::int32_t>(result.cues.size() + 1);
    cue.start_ms = *start;
    cue.end_ms = *end;
    cue.text = orvel::reader::Utf8ToUtf16(text);
    result.cues.push_back(std::move(cue));
  }
  return result;
}

std::string WriteSubViewer(const Cues& cues, const orvel::reader::Style&) {
  std::string out =
      "[INFORMATION]\n[TITLE]\n[AUTHOR]\n[SOURCE]\n[PRG]\n[FILEPATH]\n[DELAY]0\n[CD TRACK]0\n[COMMENT]\n"
      "[END INFORMATION]\n[SUBTITLE]\n[COLF]&HFFFFFF,[STYLE]no,[SIZE]18,[FONT]Arial\n";
  for (const Cue& cue : cues) {
    out += Clock(cue.start_ms, true) + "," + Clock(cue.end_ms, true) + "\n";
    const std::string text = orvel::reader::Utf16ToUtf8(cue.text);
    std::string joined;
    for (std::string_view line : SplitLines(text)) joined += (joined.empty() ? "" : "[br]") + std::string(line);
    out += joined + "\n\n";
  }
  return out;
}

std::string WriteSbv(const Cues& cues, const orvel::reader::Style&) {
  std::string out;
  for (const Cue& cue : cues) {
    if (!out.empty()) out += "\n";
    out += Clock(cue.start_ms, false) + "," + Clock(cue.end_ms, false) + "\n";
    // An empty line would end the cue.
    const std::string text = orvel::reader::Utf16ToUtf8(cue.text);
    for (std::string_view line : SplitLines(text)) {
      if (!IsBlank(line)) out.append(line).append("\n");
    }
  }
  return out;
}

}  // namespace tool
