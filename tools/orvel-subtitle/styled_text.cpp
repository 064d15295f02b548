#include "styled_text.h"

#include <cctype>
#include <cstdio>

#include "format_support.h"

namespace tool {

void StyledTextBuilder::Append(std::string_view utf8) {
  if (utf8.empty()) return;
  if (style != last_) {
    if (!changes_.empty() && changes_.back().at == plain_.size()) {
      changes_.back().style = style;
    } else {
      changes_.push_back({plain_.size(), style});
    }
    last_ = style;
  }
  plain_ += utf8;
}

void StyledTextBuilder::TrimTrailing(std::string_view chars) {
  while (!plain_.empty() && chars.find(plain_.back()) != std::string_view::npos) plain_.pop_back();
  while (!changes_.empty() && changes_.back().at >= plain_.size()) changes_.pop_back();
  last_ = changes_.empty() ? TextStyle() : changes_.back().style;
}

std::vector<StyledRun> StyledTextBuilder::TakeRuns() {
  std::vector<StyledRun> runs;
  bool styled = false;
  for (const Change& change : changes_) styled = styled || change.style != TextStyle();
  if (!styled) return runs;
  std::size_t start = 0;
  TextStyle current;
  const auto add = [&](std::size_t end) {
    if (end <= start) return;
    if (!runs.empty() && runs.back().style == current) {
      runs.back().text.append(plain_, start, end - start);
    } else {
      runs.push_back({plain_.substr(start, end - start), current});
    }
  };
  for (const Change& change : changes_) {
    add(change.at);
    start = change.at;
    current = change.style;
  }
  add(plain_.size());
  changes_.clear();
  return runs;
}

namespace {

// The value of attribute `name` in `attributes` (`color="#FF0000"`, `color=red`), empty when absent.
std::string_view AttributeValue(std::string_view attributes, std::string_view name) {
  for (std::size_t at = 0; at < attributes.size();) {
    while (at < attributes.size() && !std::isalpha(static_cast<unsigned char>(attributes[at]))) ++at;
    const std::size_t start = at;
    while (at < attributes.size() &&
           (std::isalnum(static_cast<unsigned char>(attributes[at])) || attributes[at] == '-'))
      ++at;
    const std::string_view found = attributes.substr(start, at - start);
    while (at < attributes.size() && attributes[at] == ' ') ++at;
    if (at >= attributes.size() || attributes[at] != '=') continue;
    ++at;
    while (at < attributes.size() && attributes[at] == ' ') ++at;
    std::size_t end;
    if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
      end = attributes.find(attributes[at], at + 1);
      if (end == std::string_view::npos) end = attributes.size();
      ++at;
    } else {
      end = std::min(attributes.find_first_of(" \t>", at), attributes.size());
    }
    if (EqualsIgnoringCase(found, name)) return attributes.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

}  // namespace

bool HtmlStyleTags::Apply(std::string_view name, bool closing, std::string_view attributes, TextStyle& style) {
  if (EqualsIgnoringCase(name, "i")) {
    style.italic = !closing;
  } else if (EqualsIgnoringCase(name, "b")) {
    style.bold = !closing;
  } else if (EqualsIgnoringCase(name, "u")) {
    style.underline = !closing;
  } else if (EqualsIgnoringCase(name, "font")) {
    if (closing) {
      if (!colors_.empty()) style.color = colors_.back(), colors_.pop_back();
    } else {
      colors_.push_back(style.color);
      if (const auto color = ParseCssColor(AttributeValue(attributes, "color"))) style.color = color;
    }
  } else {
    return false;
  }
  return true;
}

std::string TaggedText(const std::vector<StyledRun>& runs, const Tags& tags) {
  static constexpr char kKinds[] = {'i', 'b', 'u', 'c'};
  const auto has = [](const TextStyle& style, char kind) {
    return kind == 'i'   ? style.italic
           : kind == 'b' ? style.bold
           : kind == 'u' ? style.underline
                         : style.color.has_value();
  };
  std::string out;
  std::vector<char> open;
  TextStyle current;
  const auto close_all_from = [&](std::size_t depth) {
    while (open.size() > depth) {
      out += tags.close(open.back());
      open.pop_back();
    }
  };
  for (const StyledRun& run : runs) {
    // The open tags kept are those below the first the new style ends.
    std::size_t keep = 0;
    while (keep < open.size() && has(run.style, open[keep]) &&
           (open[keep] != 'c' || run.style.color == current.color)) {
      ++keep;
    }
    close_all_from(keep);
    for (char kind : kKinds) {
      if (!has(run.style, kind)) continue;
      bool is_open = false;
      for (char k : open) is_open = is_open || k == kind;
      if (is_open) continue;
      out += tags.open(kind, run.style);
      open.push_back(kind);
    }
    current = run.style;
    std::size_t start = 0;
    for (std::size_t at; (at = run.text.find('\n', start)) != std::string::npos; start = at + 1) {
      out += tags.text(std::string_view(run.text).substr(start, at - start)) + tags.line_break;
    }
    out += tags.text(std::string_view(run.text).substr(start));
  }
  close_all_from(0);
  return out;
}

std::optional<std::uint32_t> ParseCssColor(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '#') {
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 3) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      const int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * 16 + static_cast<std::uint32_t>(digit);
      if (text.size() == 3) value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  }
  // The named colours subtitle files use: HTML 4's sixteen and WebVTT's class names.
  static const std::pair<const char*, std::uint32_t> kNamed[] = {
      {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},    {"white", 0xFFFFFF},
      {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},
      {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},  {"navy", 0x000080},
      {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},   {"cyan", 0x00FFFF},    {"orange", 0xFFA500}};
  for (const auto& [name, value] : kNamed) {
    if (EqualsIgnoringCase(text, name)) return value;
  }
  return std::nullopt;
}

std::string HexColor(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

}  // namespace tool
