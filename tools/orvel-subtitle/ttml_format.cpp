// TTML as the IMSC1 text profile and older DFXP files use it: the <p>
// elements of the body are the cues, timed in clock time, frames (by
// ttp:frameRate) or ticks (by ttp:tickRate), relative to their timed
// ancestors; their region places them. Parsed by libxml2, without network
// access or entity expansion.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include "format_support.h"
#include "placement.h"
#include "styled_text.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

struct XmlDocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

bool Is(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(node->name) == name;
}

// An attribute by its local name, in no namespace or, for `any_namespace`, in
// whichever namespace the file binds (TTML's, or DFXP's older ones).
std::optional<std::string> Attribute(const xmlNode* node, std::string_view name, bool any_namespace) {
  for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (reinterpret_cast<const char*>(attribute->name) != name) continue;
    if ((attribute->ns == nullptr) == any_namespace && !(any_namespace && name == "id")) continue;
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> Timing(const xmlNode* node, std::string_view name) { return Attribute(node, name, false); }
std::optional<std::string> Styling(const xmlNode* node, std::string_view name) { return Attribute(node, name, true); }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<double> Number(std::string_view text) {
  const std::string copy(text);
  if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  return *end == '\0' && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

struct Rates {
  double frame_rate = 30;  // frames a second, multiplier applied
  double sub_frame_rate = 1;
  double tick_rate = 1;
};

Rates RatesOf(const xmlNode* root, ReadReport& report) {
  Rates rates;
  const auto frame_rate = Styling(root, "frameRate");
  if (frame_rate) {
    const auto value = Number(*frame_rate);
    if (value && *value > 0) {
      rates.frame_rate = *value;
    } else {
      report.Note("ttp:frameRate '" + *frame_rate + "' is no frame rate; 30 assumed");
    }
  }
  if (const auto multiplier = Styling(root, "frameRateMultiplier")) {
    const std::vector<std::string> words = Words(*multiplier);
    const auto numerator = words.size() == 2 ? Number(words[0]) : std::nullopt;
    const auto denominator = words.size() == 2 ? Number(words[1]) : std::nullopt;
    if (numerator && denominator && *numerator > 0 && *denominator > 0) rates.frame_rate *= *numerator / *denominator;
  }
  if (const auto sub = Styling(root, "subFrameRate"); sub && Number(*sub) && *Number(*sub) > 0) {
    rates.sub_frame_rate = *Number(*sub);
  }
  const auto tick_rate = Styling(root, "tickRate");
  if (tick_rate && Number(*tick_rate) && *Number(*tick_rate) > 0) {
    rates.tick_rate = *Number(*tick_rate);
  } else if (frame_rate) {
    rates.tick_rate = rates.frame_rate * rates.sub_frame_rate;
  }
  return rates;
}

// A time expression in seconds: clock time "HH:MM:SS.fff" or "HH:MM:SS:FF.s",
// or an offset "12.5s", "300f", "900000t", "2m", "1h", "500ms".
std::optional<double> ParseTime(std::string_view text, const Rates& rates) {
  text = Trim(text);
  if (text.find(':') != std::string_view::npos) {
    std::size_t at = 0, digits = 0;
    const auto hours = TakeDigits(text, at, 9, &digits);
    if (!hours || digits < 2 || at >= text.size() || text[at++] != ':') return std::nullopt;
    const auto minutes = TakeDigits(text, at, 2, &digits);
    if (!minutes || digits != 2 || at >= text.size() || text[at++] != ':') return std::nullopt;
    const auto seconds = TakeDigits(text, at, 2, &digits);
    if (!seconds || digits != 2 || *minutes > 59 || *seconds > 60) return std::nullopt;
    double value = (*hours * 60.0 + *minutes) * 60 + *seconds;
    if (at < text.size() && text[at] == '.') {
      const auto fraction = Number("0" + std::string(text.substr(at)));
      if (!fraction) return std::nullopt;
      return value + *fraction;
    }
    if (at < text.size() && text[at] == ':') {
      ++at;
      const auto frames = TakeDigits(text, at, 9, &digits);
      if (!frames || digits < 2) return std::nullopt;
      double sub_frames = 0;
      if (at < text.size() && text[at] == '.') {
        ++at;
        const auto sub = TakeDigits(text, at, 9);
        if (!sub) return std::nullopt;
        sub_frames = static_cast<double>(*sub);
      }
      if (at != text.size()) return std::nullopt;
      return value + (*frames + sub_frames / rates.sub_frame_rate) / rates.frame_rate;
    }
    return at == text.size() ? std::optional(value) : std::nullopt;
  }
  std::size_t metric = 0;
  while (metric < text.size() && (IsDigit(text[metric]) || text[metric] == '.')) ++metric;
  const auto count = Number(text.substr(0, metric));
  if (!count) return std::nullopt;
  const std::string_view unit = text.substr(metric);
  if (unit == "h") return *count * 3600;
  if (unit == "m") return *count * 60;
  if (unit == "s") return *count;
  if (unit == "ms") return *count / 1000;
  if (unit == "f") return *count / rates.frame_rate;
  if (unit == "t") return *count / rates.tick_rate;
  return std::nullopt;
}

// Lengths of tts:origin and tts:extent as fractions of the root container.
struct Lengths {
  double cell_columns = 32, cell_rows = 15;
  std::optional<std::pair<double, double>> root_pixels;
  std::optional<std::pair<double, double>> Pair(const std::string& text) const {
    const std::vector<std::string> words = Words(text);
    if (words.size() != 2) return std::nullopt;
    double values[2];
    for (int k = 0; k < 2; ++k) {
      const std::string& word = words[k];
      const std::size_t unit = word.find_first_not_of("0123456789.");
      const auto number = Number(word.substr(0, unit));
      if (!number || unit == std::string::npos) return std::nullopt;
      const std::string_view suffix = std::string_view(word).substr(unit);
      if (suffix == "%") {
        values[k] = *number / 100;
      } else if (suffix == "c") {
        values[k] = *number / (k == 0 ? cell_columns : cell_rows);
      } else if (suffix == "px" && root_pixels) {
        values[k] = *number / (k == 0 ? root_pixels->first : root_pixels->second);
      } else {
        return std::nullopt;
      }
    }
    return std::pair(values[0], values[1]);
  }
};

class Reader {
 public:
  Reader(xmlNode* root, ReadReport& report) : report_(report), rates_(RatesOf(root, report)) {
    if (const auto resolution = Styling(root, "cellResolution")) {
      const std::vector<std::string> words = Words(*resolution);
      if (words.size() == 2 && Number(words[0]) > 0 && Number(words[1]) > 0) {
        lengths_.cell_columns = *Number(words[0]), lengths_.cell_rows = *Number(words[1]);
      }
    }
    if (const auto extent = Styling(root, "extent")) {
      const std::vector<std::string> words = Words(*extent);
      if (words.size() == 2 &&
          StartsWith(words[0].substr(words[0].size() - std::min<std::size_t>(2, words[0].size())), "px")) {
        const auto w = Number(words[0].substr(0, words[0].size() - 2)),
                   h = Number(words[1].substr(0, words[1].size() - 2));
        if (w && h && *w > 0 && *h > 0) lengths_.root_pixels = std::pair(*w, *h);
      }
    }
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
      if (Is(child, "head")) Index(child);
    }
  }

  Cues Run(xmlNode* root) {
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
      if (Is(child, "body")) Walk(child, 0, std::nullopt, {});
    }
    // A paragraph without an end lasts until the next one starts.
    std::stable_sort(cues_.begin(), cues_.end(), [](const Cue& a, const Cue& b) { return a.start_ms < b.start_ms; });
    for (std::size_t k = 0; k < cues_.size(); ++k) {
      if (cues_[k].end_ms >= 0) continue;
      cues_[k].end_ms = k + 1 < cues_.size() ? cues_[k + 1].start_ms : cues_[k].start_ms + 3000;
    }
    for (std::size_t k = 0; k < cues_.size(); ++k) cues_[k].id = static_cast<std::int32_t>(k + 1);
    return std::move(cues_);
  }

 private:
  void Index(xmlNode* head) {
    for (xmlNode* group = head->children; group != nullptr; group = group->next) {
      if (!Is(group, "styling") && !Is(group, "layout")) continue;
      for (xmlNode* item = group->children; item != nullptr; item = item->next) {
        const auto id = Attribute(item, "id", true);
        if (!id) continue;
        if (Is(item, "style")) styles_[*id] = item;
        if (Is(item, "region")) regions_[*id] = item;
      }
    }
  }

  // A styling attribute of an element: its own, else that of the styles it names.
  std::optional<std::string> Style(const xmlNode* node, std::string_view name, int depth = 0) const {
    if (auto own = Styling(node, name)) return own;
    if (depth > 8) return std::nullopt;
    if (const auto references = Attribute(node, "style", false)) {
      for (const std::string& id : Words(*references)) {
        const auto found = styles_.find(id);
        if (found == styles_.end()) continue;
        if (auto value = Style(found->second, name, depth + 1)) return value;
      }
    }
    return std::nullopt;
  }

  // Begin and end relative to the parent's begin, in seconds.
  struct Interval {
    std::optional<double> begin, end, dur;
  };
  Interval TimesOf(const xmlNode* node) {
    Interval interval;
    const auto parse = [&](std::string_view name, std::optional<double>& into) {
      const auto text = Timing(node, name);
      if (!text) return;
      into = ParseTime(*text, rates_);
      if (!into) report_.Skip(xmlGetLineNo(node), "malformed time " + std::string(name) + "=\"" + *text + "\"");
      bad_time_ = bad_time_ || !into;
    };
    parse("begin", interval.begin);
    parse("end", interval.end);
    parse("dur", interval.dur);
    return interval;
  }

  void Walk(xmlNode* node, double parent_begin, std::optional<double> parent_end, std::string region) {
    bad_time_ = false;
    const Interval times = TimesOf(node);
    if (bad_time_) return;
    const double begin = parent_begin + times.begin.value_or(0);
    std::optional<double> end = parent_end;
    if (times.end) end = parent_begin + *times.end;
    if (times.dur && (!end || begin + *times.dur < *end)) end = begin + *times.dur;
    if (parent_end && end && *end > *parent_end) end = parent_end;
    if (const auto named = Attribute(node, "region", false)) region = *named;
    if (Is(node, "p")) {
      Paragraph(node, begin, end, region);
      return;
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (Is(child, "div") || Is(child, "p")) Walk(child, begin, end, region);
    }
  }

  void Paragraph(xmlNode* p, double begin, std::optional<double> end, const std::string& region) {
    const long line = xmlGetLineNo(p);
    if (end && *end < begin) {
      report_.Skip(line, "impossible times: the end before the begin");
      return;
    }
    StyledTextBuilder text;
    bool other = false;
    // The body's and divisions' styles are the file's own, not markup of a cue.
    std::vector<const xmlNode*> ancestors;
    for (const xmlNode* up = p->parent; up != nullptr && up->type == XML_ELEMENT_NODE; up = up->parent) {
      if (Is(up, "body") || Is(up, "div")) ancestors.push_back(up);
    }
    bool ignored = false;
    for (auto up = ancestors.rbegin(); up != ancestors.rend(); ++up) Restyle(*up, text.style, ignored);
    const TextStyle base = text.style;
    Restyle(p, text.style, other);
    Text(p, Preserving(p), text, other);
    StyledTextBuilder inline_styles;
    for (StyledRun& run : text.TakeRuns()) {
      TextStyle& style = inline_styles.style;
      style.italic = run.style.italic && !base.italic;
      style.bold = run.style.bold && !base.bold;
      style.underline = run.style.underline && !base.underline;
      style.color = run.style.color != base.color ? run.style.color : std::nullopt;
      inline_styles.Append(run.text);
    }
    std::vector<StyledRun> runs = inline_styles.TakeRuns();
    if (!runs.empty()) report_.Markup(line, "styling such as tts:fontStyle");
    if (other) report_.Drop(line, "text styling other than italic, bold, underline and colour");
    Cue cue;
    cue.start_ms = std::llround(std::min(begin, 1e12) * 1000);
    cue.end_ms = end ? std::llround(std::min(*end, 1e12) * 1000) : -1;
    cue.text = orvel::reader::Utf8ToUtf16(text.plain());
    cue.runs = std::move(runs);
    Place(p, region, cue.placement);
    cues_.push_back(std::move(cue));
  }

  static bool Preserving(const xmlNode* node) {
    for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
      xmlChar* space = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>("space"), XML_XML_NAMESPACE);
      if (space == nullptr) continue;
      const bool preserve = std::string_view(reinterpret_cast<const char*>(space)) == "preserve";
      xmlFree(space);
      return preserve;
    }
    return false;
  }

  // The text of a paragraph: spans entered, <br/> a line break, whitespace
  // collapsed unless xml:space="preserve" says otherwise.
  // The inline styles an element sets over those it inherits.
  void Restyle(const xmlNode* node, TextStyle& style, bool& other) const {
    if (const auto value = Style(node, "fontStyle")) style.italic = *value == "italic" || *value == "oblique";
    if (const auto value = Style(node, "fontWeight")) style.bold = *value == "bold";
    if (const auto value = Style(node, "textDecoration")) {
      if (value->find("noUnderline") != std::string::npos)
        style.underline = false;
      else if (value->find("underline") != std::string::npos)
        style.underline = true;
    }
    if (const auto value = Style(node, "color")) {
      if (const auto rgb = ParseCssColor(*value))
        style.color = *rgb;
      else
        other = true;
    }
    if (Style(node, "backgroundColor") || Style(node, "fontSize") || Style(node, "fontFamily")) other = true;
  }

  // The text of a paragraph: spans entered, <br/> a line break, whitespace
  // collapsed unless xml:space="preserve" says otherwise.
  void Text(const xmlNode* node, bool preserve, StyledTextBuilder& out, bool& other) {
    const TextStyle inherited = out.style;
    if (Is(node, "span")) Restyle(node, out.style, other);
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
        for (const char* c = reinterpret_cast<const char*>(child->content); *c != '\0'; ++c) {
          const bool space = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
          const std::string& plain = out.plain();
          if (preserve) {
            if (*c != '\r') out.Append(*c);
          } else if (!space) {
            out.Append(*c);
          } else if (!plain.empty() && plain.back() != ' ' && plain.back() != '\n') {
            out.Append(' ');
          }
        }
      } else if (Is(child, "br")) {
        if (!preserve) out.TrimTrailing();
        out.Append('\n');
      } else if (Is(child, "span")) {
        Text(child, preserve || Preserving(child), out, other);
      }
    }
    if (Is(node, "p") && !preserve) out.TrimTrailing();
    out.style = inherited;
  }

  void Place(const xmlNode* p, const std::string& region_id, Placement& placement) const {
    const auto found = regions_.find(region_id);
    if (found == regions_.end()) return;
    const xmlNode* region = found->second;
    const auto origin_text = Style(region, "origin"), extent_text = Style(region, "extent");
    const auto origin = origin_text ? lengths_.Pair(*origin_text) : std::nullopt;
    const auto extent = extent_text ? lengths_.Pair(*extent_text) : std::nullopt;
    std::pair<double, double> o = origin.value_or(std::pair(0.0, 0.0)), e = extent.value_or(std::pair(1.0, 1.0));
    const std::string display = Style(region, "displayAlign").value_or("before");
    std::optional<std::string> align = Style(p, "textAlign");
    for (const xmlNode* up = p->parent; !align && up != nullptr && up->type == XML_ELEMENT_NODE; up = up->parent) {
      align = Style(up, "textAlign");
    }
    if (!align) align = Style(region, "textAlign");
    const std::string text_align = align.value_or("start");
    placement.row = display == "after" ? Row::kBottom : display == "center" ? Row::kMiddle : Row::kTop;
    placement.column = text_align == "center"                         ? Column::kCenter
                       : text_align == "right" || text_align == "end" ? Column::kRight
                                                                      : Column::kLeft;
    // The safe area's region places by row and column alone, as the writer puts cues without a point
    // (5% in from the sides; 10%, as this writer's earlier files and many others have it).
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-4; };
    const bool sides = (near(o.first, 0.05) && near(e.first, 0.9)) || (near(o.first, 0.1) && near(e.first, 0.8));
    if (sides && near(o.second, 0.1) && near(e.second, 0.8)) return;
    const double x = placement.column == Column::kLeft    ? o.first
                     : placement.column == Column::kRight ? o.first + e.first
                                                          : o.first + e.first / 2;
    const double y = placement.row == Row::kTop      ? o.second
                     : placement.row == Row::kBottom ? o.second + e.second
                                                     : o.second + e.second / 2;
    placement.x = static_cast<float>(std::clamp(x, 0.0, 1.0));
    placement.y = static_cast<float>(std::clamp(y, 0.0, 1.0));
  }

  ReadReport& report_;
  Rates rates_;
  Lengths lengths_;
  std::map<std::string, const xmlNode*> styles_, regions_;
  Cues cues_;
  bool bad_time_ = false;
};

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text)
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

std::string Percent(double fraction) { return FormatDecimal(std::clamp(fraction, 0.0, 1.0) * 100, 3) + "%"; }

// The region a cue goes to: the safe area by row and column, or one drawn
// round its point so that the reader finds that point again.
struct Region {
  std::string origin, extent, display_align, text_align;
  bool operator<(const Region& o) const {
    return std::tie(origin, extent, display_align, text_align) <
           std::tie(o.origin, o.extent, o.display_align, o.text_align);
  }
};

Region RegionOf(const Placement& placement) {
  Region region;
  region.display_align = placement.row == Row::kTop ? "before" : placement.row == Row::kMiddle ? "center" : "after";
  region.text_align = placement.column == Column::kLeft    ? "left"
                      : placement.column == Column::kRight ? "right"
                                                           : "center";
  if (!placement.x && !placement.y) {
    // Lines wrap inside the safe area's width, and rows lie 10% in from the top and the bottom.
    region.origin = "5% 10%", region.extent = "90% 80%";
    return region;
  }
  const double x = placement.x.value_or(placement.column == Column::kLeft    ? 0.1
                                        : placement.column == Column::kRight ? 0.9
                                                                             : 0.5);
  const double y = placement.y.value_or(placement.row == Row::kTop ? 0.1 : placement.row == Row::kMiddle ? 0.5 : 0.9);
  // As wide as the safe area leaves room for, where the block wraps as the
  // engine wraps it; a point near an edge takes what the frame leaves.
  constexpr double kInset = kestrin::placement::kSafeInset;
  const double before = x - kInset, after = 1 - kInset - x;
  double ox, ex, oy, ey;
  if (placement.column == Column::kLeft) {
    ex = after >= 0.25 ? after : 1 - x;
    ox = x;
  } else if (placement.column == Column::kRight) {
    ex = before >= 0.25 ? before : x;
    ox = x - ex;
  } else {
    ex = std::min(before, after) >= 0.125 ? 2 * std::min(before, after) : 2 * std::min(x, 1 - x);
    ox = x - ex / 2;
  }
  if (placement.row == Row::kTop) {
    oy = y, ey = 1 - y;
  } else if (placement.row == Row::kBottom) {
    oy = 0, ey = y;
  } else {
    ey = 2 * std::min(y, 1 - y), oy = y - ey / 2;
  }
  region.origin = Percent(ox) + " " + Percent(oy);
  region.extent = Percent(ex) + " " + Percent(ey);
  return region;
}

// A region below a block's top holds the block only when there is room; a
// block placed in the lower half goes by its bottom edge instead.
Placement FittingPlacement(const Cue& cue, float font_height) {
  Placement placement = cue.placement;
  if (placement.row != Row::kTop || !placement.y || *placement.y <= 0.5f) return placement;
  Placement bottom = placement;
  bottom.row = Row::kBottom;
  bottom.y = 0.0f;
  const float block = -DocumentPosition(Cue{0, 0, 0, cue.text, bottom}, font_height).second;
  placement.row = Row::kBottom;
  placement.y = std::min(1.0f, *cue.placement.y + block);
  return placement;
}

std::string Clock(std::int64_t ms) { return FormatClock(ms, '.', 2, 3); }

// 1c is a fifteenth of the height, the font height counts 240ths.
std::string FontSize(double font_height) { return FormatDecimal(font_height / 240.0 * 15 * 100, 1) + "%"; }

// 0xAABBGGRR (alpha 0 opaque) as "#RRGGBB", with an alpha only when it is not opaque.
std::string TtmlColor(std::uint32_t ass) {
  std::string text = HexColor(RedBlueSwapped(ass));
  if (const std::uint32_t alpha = 255 - (ass >> 24); alpha != 255) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", alpha);
    text += digits;
  }
  return text;
}

std::string StyleElement(const NamedStyle& n, const std::string& id) {
  std::string family;
  for (char c : n.font) {
    if (c != '\'' && c != '"' && c != ',') family += c;
  }
  std::string out = "      <style xml:id=\"" + id + "\" tts:fontFamily=\"";
  if (!Trim(family).empty()) out += "'" + Escape(std::string(Trim(family))) + "', ";
  out += "proportionalSansSerif\" tts:fontSize=\"" + FontSize(n.font_height) + "\" tts:color=\"" + TtmlColor(n.face) +
         "\" tts:fontWeight=\"" + (n.bold ? "bold" : "normal") + "\" tts:fontStyle=\"" +
         (n.italic ? "italic" : "normal") + "\" tts:textDecoration=\"" + (n.underline ? "underline" : "none") +
         "\" tts:textOutline=\"";
  // The thickness counts the font size, and the text profile allows a tenth of it.
  const double thickness = n.font_height > 0 ? std::min(10.0, n.outline / n.font_height * 100) : 0;
  out += thickness > 0 ? TtmlColor(n.border) + " " + FormatDecimal(thickness, 1) + "%" : std::string("none");
  return out + "\"/>\n";
}

}  // namespace

ReadResult ReadTtml(std::string_view input, ReadReport& report) {
  if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    report.Skip(1, "a TTML file larger than 2 GB");
    return {};
  }
  XmlDocument document(xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) {
    const xmlError* error = xmlGetLastError();
    std::string why(error != nullptr && error->message != nullptr ? error->message : "");
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    report.Skip(error != nullptr && error->line > 0 ? error->line : 1,
                "not well-formed XML" + (why.empty() ? std::string() : ": " + std::string(why)));
    return {};
  }
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr || !Is(root, "tt")) {
    report.Skip(root != nullptr ? xmlGetLineNo(root) : 1, "not a TTML file: the root element is not <tt>");
    return {};
  }
  return {Reader(root, report).Run(root), {}, {}};
}

std::string WriteTtml(const Cues& cues, const orvel::reader::Style& style) { return WriteTtmlStyled(cues, style, {}); }

std::string WriteTtmlStyled(const Cues& cues, const orvel::reader::Style& style,
                            const std::vector<NamedStyle>& styles) {
  std::map<Region, std::string> regions;
  std::vector<std::string> region_of;
  for (const Cue& cue : cues) {
    const Region region = RegionOf(FittingPlacement(cue, style.font_height));
    auto [at, added] = regions.emplace(region, "");
    if (added) at->second = "r" + std::to_string(regions.size());
    region_of.push_back(at->second);
  }
  const std::string font_size = FontSize(style.font_height);
  const auto ass = [](std::uint32_t bgr, std::int32_t alpha) {
    return static_cast<std::uint32_t>(255 - std::clamp(alpha, 0, 255)) << 24 | (bgr & 0xFFFFFFu);
  };
  const std::uint32_t face = ass(style.face_color, style.face_enable != 0 ? style.face_alpha : 0);
  // The thickness counts the font size, and the text profile allows a tenth of it.
  const double thickness = style.border_enable != 0 && style.font_height > 0
                               ? std::min(10.0, std::max(0, style.border_size) / double{style.font_height} * 100)
                               : 0;
  const std::string outline = thickness > 0.05 ? TtmlColor(ass(style.border_color, style.border_alpha)) + " " +
                                                     FormatDecimal(thickness, 1) + "%"
                                               : std::string("none");
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\"\n"
      "    xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" xml:lang=\"\"\n"
      "    ttp:profile=\"http://www.w3.org/ns/ttml/profile/imsc1/text\" ttp:timeBase=\"media\">\n"
      "  <head>\n    <styling>\n"
      "      <style xml:id=\"s1\" tts:fontFamily=\"proportionalSansSerif\" tts:fontSize=\"" +
      font_size + "\" tts:color=\"" + TtmlColor(face) + "\"" + (style.font_bold ? " tts:fontWeight=\"bold\"" : "") +
      (style.font_italic ? " tts:fontStyle=\"italic\"" : "") + " tts:textOutline=\"" + outline + "\"/>\n";
  std::map<std::string, std::string> style_ids;
  for (const NamedStyle& named : styles) {
    const std::string id = "s" + std::to_string(style_ids.size() + 2);
    if (style_ids.emplace(named.name, id).second) out += StyleElement(named, id);
  }
  out += "    </styling>\n    <layout>\n";
  std::vector<std::pair<std::string, const Region*>> ordered;
  for (const auto& [region, id] : regions) ordered.emplace_back(id, &region);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return std::stoi(a.first.substr(1)) < std::stoi(b.first.substr(1)); });
  for (const auto& [id, region] : ordered) {
    out += "      <region xml:id=\"" + id + "\" tts:origin=\"" + region->origin + "\" tts:extent=\"" + region->extent +
           "\" tts:displayAlign=\"" + region->display_align + "\" tts:textAlign=\"" + region->text_align + "\"/>\n";
  }
  out += "    </layout>\n  </head>\n  <body style=\"s1\">\n    <div>\n";
  for (std::size_t k = 0; k < cues.size(); ++k) {
    const Cue& cue = cues[k];
    out += "      <p xml:id=\"c" + std::to_string(k + 1) + "\" begin=\"" + Clock(cue.start_ms) + "\" end=\"" +
           Clock(std::max(cue.end_ms, cue.start_ms)) + "\" region=\"" + region_of[k] + "\"";
    if (const auto id = style_ids.find(cue.style); !cue.style.empty() && id != style_ids.end()) {
      out += " style=\"" + id->second + "\"";
    }
    out += ">";
    const std::vector<StyledRun> plain = {{orvel::reader::Utf16ToUtf8(cue.text), {}}};
    for (const StyledRun& run : cue.runs.empty() ? plain : cue.runs) {
      std::string attributes;
      if (run.style.italic) attributes += " tts:fontStyle=\"italic\"";
      if (run.style.bold) attributes += " tts:fontWeight=\"bold\"";
      if (run.style.underline) attributes += " tts:textDecoration=\"underline\"";
      if (run.style.color) attributes += " tts:color=\"" + HexColor(*run.style.color) + "\"";
      if (!attributes.empty()) out += "<span" + attributes + ">";
      // Lines as SplitLines gives them, but an ending line break too.
      std::size_t start = 0;
      for (std::size_t at; (at = run.text.find('\n', start)) != std::string::npos; start = at + 1) {
        out += Escape(std::string_view(run.text).substr(start, at - start)) + "<br/>";
      }
      out += Escape(std::string_view(run.text).substr(start));
      if (!attributes.empty()) out += "</span>";
    }
    out += "</p>\n";
  }
  out += "    </div>\n  </body>\n</tt>\n";
  return out;
}

}  // namespace tool
