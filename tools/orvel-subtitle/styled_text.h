// Inline styles of a cue's text (italic, bold, underline, colour), as
// `convert` carries them from one format to another. A document holds plain
// text, so import leaves them out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

struct TextStyle {
  bool italic = false, bold = false, underline = false;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  bool operator==(const TextStyle& o) const {
    return italic == o.italic && bold == o.bold && underline == o.underline && color == o.color;
  }
  bool operator!=(const TextStyle& o) const { return !(*this == o); }
};

struct StyledRun {
  std::string text;  // UTF-8, lines broken by LF
  TextStyle style;
};

// A reader's text as it is built: appended in the current style. The text
// is kept whole, with the points where the style changes, so that plain text
// costs no more than a string.
class StyledTextBuilder {
 public:
  TextStyle style;  // of what is appended next

  void Append(std::string_view utf8);
  void Append(char c) { Append(std::string_view(&c, 1)); }
  // Drops the characters of `chars` the text ends in.
  void TrimTrailing(std::string_view chars = " ");
  const std::string& plain() const { return plain_; }
  // The runs; none when the whole text has the default style.
  std::vector<StyledRun> TakeRuns();

 private:
  struct Change {
    std::size_t at;
    TextStyle style;
  };
  std::string plain_;
  std::vector<Change> changes_;  // after the first, the text before which is in the default style
  TextStyle last_;
};

// The style HTML-like tags set, as SRT and SAMI use them: <i>, <b>, <u> and
// <font color=...>, each closed by its closing tag.
class HtmlStyleTags {
 public:
  // Whether `name` is one of those tags; if so, `style` follows it.
  bool Apply(std::string_view name, bool closing, std::string_view attributes, TextStyle& style);

 private:
  std::vector<std::optional<std::uint32_t>> colors_;  // those before each open <font>
};

// The tags of a markup language for each style, for TaggedText.
struct Tags {
  std::function<std::string(char kind, const TextStyle& style)> open;  // kind: 'i', 'b', 'u' or 'c' (colour)
  std::function<std::string(char kind)> close;
  std::function<std::string(std::string_view utf8_without_line_breaks)> text;  // escaped as the language needs
  std::string line_break;
};

// The runs in tags that nest properly: a style change closes the tags it must
// and opens the new ones, in the order italic, bold, underline, colour.
std::string TaggedText(const std::vector<StyledRun>& runs, const Tags& tags);

// "#RRGGBB" and named CSS colours ("red", "yellow", ...) as 0xRRGGBB.
std::optional<std::uint32_t> ParseCssColor(std::string_view text);
std::string HexColor(std::uint32_t rgb);  // "#RRGGBB"

// 0xRRGGBB as 0xBBGGRR (the order ASS, MicroDVD and the library keep), and back.
constexpr std::uint32_t RedBlueSwapped(std::uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

}  // namespace tool
