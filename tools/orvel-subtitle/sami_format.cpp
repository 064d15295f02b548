// SAMI: HTML-like markup where each <SYNC Start=ms> shows the paragraphs
// after it until the next SYNC, one class (a language) per <P Class=...>.
// Read by a tokenizer that, like the players, forgives unclosed and unknown
// tags; text is whitespace-collapsed as HTML does it, <br> breaks a line.
#include <algorithm>
#include <cctype>

#include "format_support.h"
#include "html_references.h"
#include "document/document_reader.h"
#include "text_formats.h"

namespace tool {
namespace {

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  std::string Attribute(std::string_view wanted) const {
    for (const auto& [name, value] : attributes) {
      if (name == wanted) return value;
    }
    return {};
  }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The tag at `at` (text[at] == '<'), or nothing when '<' starts no tag.
std::optional<Tag> TakeTag(std::string_view text, std::size_t& at) {
  std::size_t i = at + 1;
  Tag tag;
  if (i < text.size() && text[i] == '/') tag.closing = true, ++i;
  if (i >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i]))) return std::nullopt;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
    tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
  }
  while (true) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '>') break;
    std::string name;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>') {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    }
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') value += text[i++];
      }
    }
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  at = i + 1;
  return tag;
}

struct Sync {
  std::int64_t start_ms;
  std::size_t line;
  StyledTextBuilder text;  // of the chosen class, whitespace collapsed as HTML does it
  HtmlStyleTags tags;
  bool markup = false, other_class = false, other_tags = false;

  void Add(std::string_view utf8) {
    for (char c : utf8) {
      const std::string& plain = text.plain();
      if (!IsSpace(c)) {
        text.Append(c);
      } else if (!plain.empty() && plain.back() != ' ' && plain.back() != '\n') {
        text.Append(' ');
      }
    }
  }
  void Break() {
    text.TrimTrailing();
    text.Append('\n');
  }
};

// "<" always escaped, as a reader that trips on a lone one loses the cue;
// "&" only where HTML would take it for a reference, so that readers that
// show references as they are still show a lone "&" right.
std::string Escape(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char next = i + 1 < line.size() ? line[i + 1] : ' ';
    if (line[i] == '<') {
      out += "&lt;";
    } else if (line[i] == '&' && (std::isalnum(static_cast<unsigned char>(next)) || next == '#')) {
      out += "&amp;";
    } else {
      out += line[i];
    }
  }
  return out;
}

const Tags kSamiTags = {[](char kind, const TextStyle& style) {
                          return kind == 'c' ? "<font color=\"" + HexColor(*style.color) + "\">"
                                             : std::string("<") + kind + ">";
                        },
                        [](char kind) { return kind == 'c' ? std::string("</font>") : std::string("</") + kind + ">"; },
                        [](std::string_view text) { return Escape(text); }, "\n"};

}  // namespace

ReadResult ReadSami(std::string_view input, ReadReport& report) {
  std::vector<Sync> syncs;
  std::string chosen_class, current_class;
  bool chosen = false, skip_text = false;
  std::size_t line = 1;
  const auto accepting = [&] { return !syncs.empty() && !skip_text && (!chosen || current_class == chosen_class); };
  // Text of another class than the chosen one, which is left out: counted when it is more than spaces.
  const auto other_text = [&](std::string_view text) {
    if (syncs.empty() || skip_text || accepting() || text == "\xC2\xA0") return;
    if (!IsSpace(text[0])) syncs.back().other_class = true;
  };
  for (std::size_t i = 0; i < input.size();) {
    const char c = input[i];
    if (c == '<' && input.substr(i, 4) == "<!--") {
      const std::size_t close = input.find("-->", i + 4);
      const std::size_t end = close == std::string_view::npos ? input.size() : close + 3;
      line += std::count(input.begin() + i, input.begin() + end, '\n');
      i = end;
      continue;
    }
    if (c == '<') {
      std::size_t after = i;
      if (const auto tag = TakeTag(input, after)) {
        const std::size_t tag_line = line;
        line += std::count(input.begin() + i, input.begin() + after, '\n');
        i = after;
        if (tag->name == "style" || tag->name == "title" || tag->name == "head") skip_text = !tag->closing;
        if (tag->closing) {
          if (accepting()) syncs.back().tags.Apply(tag->name, true, "", syncs.back().text.style);
          continue;
        }
        if (tag->name == "sync") {
          const std::string start = tag->Attribute("start");
          std::size_t at = 0;
          const auto ms = TakeDigits(start, at, 12);
          if (!ms || at != start.size()) {
            report.Skip(tag_line, "a SYNC without a Start time in milliseconds");
            // Its text belongs to no time: it is left out with it.
            syncs.push_back({-1, tag_line, {}, {}});
          } else {
            syncs.push_back({*ms, tag_line, {}, {}});
          }
          current_class.clear();
        } else if (tag->name == "p") {
          current_class = ToLower(tag->Attribute("class"));
          if (!chosen && !syncs.empty()) chosen_class = current_class, chosen = true;
        } else if (tag->name == "br") {
          if (accepting()) syncs.back().Break();
        } else if (!syncs.empty() && tag->name != "body" && tag->name != "sami" && tag->name != "html") {
          if (accepting()) {
            Sync& sync = syncs.back();
            sync.markup = true;
            if (!sync.tags.Apply(tag->name, false,
                                 tag->Attribute("color").empty() ? "" : "color=\"" + tag->Attribute("color") + "\"",
                                 sync.text.style)) {
              sync.other_tags = true;
            }
          }
        }
        continue;
      }
    }
    if (c == '&') {
      std::string reference;
      if (const std::size_t length = HtmlCharacterReference(input, i, reference)) {
        // A no-break space is a space here: a paragraph of them clears the screen.
        if (accepting()) syncs.back().Add(reference == "\xC2\xA0" ? " " : reference);
        other_text(reference);
        i += length;
        continue;
      }
    }
    if (c == '\n') ++line;
    if (accepting()) syncs.back().Add(std::string_view(&c, 1));
    other_text(std::string_view(&c, 1));
    ++i;
  }
  ReadResult result;
  for (std::size_t k = 0; k < syncs.size(); ++k) {
    Sync& sync = syncs[k];
    sync.text.TrimTrailing(" \n");
    if (sync.start_ms >= 0 && sync.markup) {
      if (sync.other_tags) {
        report.Drop(sync.line, "markup such as <i> and <font>");
      } else {
        report.Markup(sync.line, "markup such as <i> and <font>");
      }
    }
    if (sync.start_ms >= 0 && sync.other_class) {
      report.Drop(sync.line, "paragraphs of other classes (languages) than " +
                                 (chosen_class.empty() ? std::string("the first") : chosen_class));
    }
    if (sync.start_ms < 0 || sync.text.plain().empty()) continue;
    std::size_t next = k + 1;
    while (next < syncs.size() && syncs[next].start_ms < 0) ++next;
    Cue cue;
    cue.id = static_cast<std::int32_t>(result.cues.size() + 1);
    cue.start_ms = sync.start_ms;
    // The last one stays up as long as players keep a SAMI caption without a clearing SYNC.
    cue.end_ms = next < syncs.size() ? std::max(syncs[next].start_ms, sync.start_ms) : sync.start_ms + 3000;
    if (next < syncs.size() && syncs[next].start_ms < sync.start_ms) {
      report.Skip(syncs[next].line, "a SYNC earlier than the one before it");
    }
    cue.text = orvel::reader::Utf8ToUtf16(sync.text.plain());
    cue.runs = sync.text.TakeRuns();
    result.cues.push_back(std::move(cue));
  }
  return result;
}

std::string WriteSami(const Cues& cues, const orvel::reader::Style&) {
  std::string out =
      "<SAMI>\n<HEAD>\n<TITLE></TITLE>\n<STYLE TYPE=\"text/css\">\n<!--\nP { margin-left: 8pt; margin-right: 8pt; "
      "text-align: center; font-family: Arial; font-weight: normal; color: white; }\n"
      ".ENCC { Name: English; lang: en-US; SAMIType: CC; }\n-->\n</STYLE>\n</HEAD>\n<BODY>\n";
  Cues sorted = cues;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Cue& a, const Cue& b) { return a.start_ms < b.start_ms; });
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const Cue& cue = sorted[k];
    std::string text;
    const std::string utf8 =
        cue.runs.empty() ? Escape(orvel::reader::Utf16ToUtf8(cue.text)) : TaggedText(cue.runs, kSamiTags);
    for (std::string_view line : SplitLines(utf8)) {
      if (!IsBlank(line)) text += (text.empty() ? "" : "<br>") + std::string(line);
    }
    out += "<SYNC Start=" + std::to_string(std::max<std::int64_t>(cue.start_ms, 0)) + "><P Class=ENCC>" +
           (text.empty() ? "&nbsp;" : text) + "\n";
    // A later cue replaces this one; a gap before it, or the end, is cleared.
    if (k + 1 == sorted.size() || sorted[k + 1].start_ms > cue.end_ms) {
      out += "<SYNC Start=" + std::to_string(std::max<std::int64_t>(cue.end_ms, 0)) + "><P Class=ENCC>&nbsp;\n";
    }
  }
  out += "</BODY>\n</SAMI>\n";
  return out;
}

}  // namespace tool
