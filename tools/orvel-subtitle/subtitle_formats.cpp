/*
 * Reads SRT or WebVTT text into cues and writes cues back as either. ParseCues splits the text
 * into lines and walks the blocks between blank lines: an optional identifier, a time line, then
 * text up to the next blank line. A missing or malformed time line ends the whole read with an
 * error that names the file and line; no cue is skipped. WriteCues goes the other way, and writes
 * placement for WebVTT only.
 */
#include "subtitle_formats.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "text_encoding.h"

namespace tool {
namespace {

// Splits at LF and drops one CR before it, so both line endings read alike. Empty lines within the
// text are kept, since they separate the blocks; an empty last piece is not.
std::vector<std::string> Lines(const std::u16string& text) {
  std::vector<std::string> lines;
  std::string utf8 = ToUtf8(text), line;
  for (char c : utf8) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// [HH:]MM:SS(,|.)mmm, hours of any size.
std::optional<std::int64_t> ParseTime(const std::string& text, bool hours_required) {
  std::vector<std::int64_t> fields;
  std::size_t i = 0;
  std::int64_t milliseconds = -1;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // A field needs at least one digit and at most 12. Even 999999999999 hours, about 3.6e18 ms,
    // then still fits the 64-bit result.
    if (i == start || i - start > 12) return std::nullopt;
    const std::int64_t value = std::stoll(text.substr(start, i - start));
    if (i < text.size() && text[i] == ':') {
      fields.push_back(value);
      ++i;
    } else if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
      fields.push_back(value);
      ++i;
      start = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      // Exactly three digits that end the text, so 00:00:01,5 is rejected.
      if (i - start != 3 || i != text.size()) return std::nullopt;
      milliseconds = std::stoll(text.substr(start, 3));
    } else {
      return std::nullopt;
    }
  }
  // milliseconds is still -1 when no separator was met, as in 00:01:02. The field count must be
  // checked before fields is indexed from its end below.
  if (milliseconds < 0 || fields.size() < (hours_required ? 3u : 2u) || fields.size() > 3) return std::nullopt;
  const std::int64_t hours = fields.size() == 3 ? fields[0] : 0;
  const std::int64_t minutes = fields[fields.size() - 2], seconds = fields.back();
  if (minutes > 59 || seconds > 59) return std::nullopt;
  // For example 01:02.500 gives (0 * 60 + 1) * 60 + 2 = 62 seconds, so 62500 ms.
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}

// Drops <...> markup and decodes the entities WebVTT uses.
std::string PlainText(const std::string& text, bool* dropped) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string::npos) {
        *dropped = true;
        // Lands on the '>' and lets the loop's own step move past it. A '<' with no '>' after it
        // on the line is kept as text.
        i = close;
        continue;
      }
    }
    if (text[i] == '&') {
      static const std::pair<const char*, const char*> kEntities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}, {"&lrm;", "\xE2\x80\x8E"},
          {"&rlm;", "\xE2\x80\x8F"}};
      bool decoded = false;
      for (const auto& [entity, character] : kEntities) {
        if (text.compare(i, std::string(entity).size(), entity) == 0) {
          plain += character;
          // The source is passed over once and decoded characters are not looked at again, so
          // &amp;lt; becomes &lt; and not '<'. The - 1 leaves room for the loop's step.
          i += std::string(entity).size() - 1;
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    plain += text[i];
  }
  return plain;
}

std::string FormatTime(std::int64_t ms, char separator) {
  // Negative times are written as zero, since the remainders below would otherwise carry minus
  // signs. 3723004 ms becomes 01:02:03,004, and hours take more than two digits when they need
  // them.
  if (ms < 0) ms = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld%c%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60), separator,
                static_cast<long long>(ms % 1000));
  return buffer;
}

// A WebVTT cue setting such as "line:90%" as a fraction, if it is a percentage.
std::optional<float> Percentage(const std::string& settings, const std::string& name) {
  std::size_t at = settings.find(name + ":");
  // The name must stand at the start or after a space or tab; a match inside a longer word is
  // passed over and the search goes on.
  while (at != std::string::npos && at > 0 && settings[at - 1] != ' ' && settings[at - 1] != '\t') {
    at = settings.find(name + ":", at + 1);
  }
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + name.size() + 1, percent = settings.find('%', start);
  if (percent == std::string::npos) return std::nullopt;
  // std::stof throws when there is no number to read, as in line:%, and such a setting counts as
  // absent instead of ending the read.
  try {
    return std::stof(settings.substr(start, percent - start)) / 100.0f;
  } catch (...) {
    return std::nullopt;
  }
}

// line is an index from 0, as ParseCues keeps it; the message counts from 1.
ToolError LineError(const std::string& file, std::size_t line, const std::string& message) {
  return WorkError(file + ":" + std::to_string(line + 1) + ": " + message);
}

}  // namespace

Format FormatNamed(const std::string& name) {
  if (name == "srt") return Format::kSrt;
  if (name == "vtt" || name == "webvtt") return Format::kWebVtt;
  throw UsageError("unknown format '" + name + "' (srt or vtt)");
}

Format FormatOfName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 0x7F can be where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Checked before FormatNamed so that another extension gets the message below, which names the
  // file and the options to use.
  if (extension == "srt" || extension == "vtt") return FormatNamed(extension);
  throw UsageError(path + ": no .srt or .vtt extension; name the format with --from or --to");
}

ParsedCues ParseCues(const std::u16string& text, Format format, const std::string& file) {
  const std::vector<std::string> lines = Lines(text);
  ParsedCues parsed;
  std::size_t i = 0;
  if (format == Format::kWebVtt) {
    if (lines.empty() || lines[0].rfind("WEBVTT", 0) != 0) throw LineError(file, 0, "a WebVTT file begins with WEBVTT");
    while (i < lines.size() && !Trim(lines[i]).empty()) ++i;  // the header
  }
  while (i < lines.size()) {
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i >= lines.size()) break;
    const std::size_t block = i;
    // Looked for only at the start of a block, so a line of cue text that begins with NOTE is
    // kept. These blocks hold no cue and are passed over whole.
    if (format == Format::kWebVtt && (lines[i].rfind("NOTE", 0) == 0 || lines[i].rfind("STYLE", 0) == 0 ||
                                      lines[i].rfind("REGION", 0) == 0)) {
      while (i < lines.size() && !Trim(lines[i]).empty()) ++i;
      continue;
    }
    Cue cue;
    // The cue's place counted from 1, used unless a numeric identifier replaces it below.
    cue.id = static_cast<std::int32_t>(parsed.cues.size() + 1);
    if (lines[i].find("-->") == std::string::npos) {  // a cue number or identifier
      const std::string id = Trim(lines[i]);
      // Only a plain number of up to nine digits, which fits an int, becomes the id. Other
      // identifiers are accepted, but their text is not kept.
      if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id.size() < 10) {
        cue.id = std::stoi(id);
      }
      ++i;
    }
    if (i >= lines.size() || lines[i].find("-->") == std::string::npos) {
      // When the file ends right after an identifier there is no line i to point at, so the error
      // names the block's first line.
      throw LineError(file, i < lines.size() ? i : block, "expected a time line such as 00:00:01,000 --> 00:00:02,000");
    }
    const std::string& timing = lines[i];
    const std::size_t arrow = timing.find("-->");
    const std::string start_text = Trim(timing.substr(0, arrow));
    std::string rest = Trim(timing.substr(arrow + 3));
    const std::size_t space = rest.find_first_of(" \t");
    // Without a space or tab find_first_of gives npos, and substr then takes the whole rest as the
    // end time.
    const std::string end_text = rest.substr(0, space);
    const std::string settings = space == std::string::npos ? "" : rest.substr(space + 1);
    const bool srt = format == Format::kSrt;
    const auto start = ParseTime(start_text, srt), end = ParseTime(end_text, srt);
    if (!start || !end) throw LineError(file, i, "malformed time '" + timing + "'");
    cue.start_ms = *start;
    cue.end_ms = *end;
    if (const auto x = Percentage(settings, "position")) cue.placement.x = *x;
    // A line percentage is measured from the top, so the row changes along with y; one without the
    // other would misplace the cue.
    if (const auto y = Percentage(settings, "line")) cue.placement.row = Row::kTop, cue.placement.y = *y;
    ++i;
    std::string body;
    bool dropped = false;
    for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
      if (!body.empty()) body += '\n';
      body += PlainText(lines[i], &dropped);
    }
    // Adds 0 or 1, so a cue with several tags counts once.
    parsed.markup_dropped += dropped;
    cue.text = FromUtf8(body);
    parsed.cues.push_back(std::move(cue));
  }
  return parsed;
}

std::string WriteCues(const Cues& cues, Format format) {
  std::string out = format == Format::kWebVtt ? "WEBVTT\n\n" : "";
  const char separator = format == Format::kWebVtt ? '.' : ',';
  for (const Cue& cue : cues) {
    if (&cue != &cues.front()) out += "\n";  // a blank line between cues
    out += std::to_string(cue.id) + "\n";
    out += FormatTime(cue.start_ms, separator) + " --> " + FormatTime(cue.end_ms, separator);
    // Settings are written only when both coordinates are set; a cue with one of them gets a bare
    // time line.
    if (format == Format::kWebVtt && cue.placement.x && cue.placement.y) {
      char settings[64];
      // Rounds to a tenth of a percent: 0.9052 becomes 905, then 90.5, and is written as 90.5%. %g
      // leaves out a trailing .0.
      std::snprintf(settings, sizeof settings, " position:%g%% line:%g%%", std::round(*cue.placement.x * 1000.0f) / 10.0,
                    std::round(*cue.placement.y * 1000.0f) / 10.0);
      out += settings;
    }
    out += "\n";
    std::string text = ToUtf8(cue.text);
    if (format == Format::kWebVtt) {
      std::string escaped;
      // '&' and '<' would be read as the start of an entity or a tag. PlainText turns both back
      // when the file is read again.
      for (char c : text) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
      text = escaped;
    }
    out += text + "\n";
  }
  return out;
}

}  // namespace tool
