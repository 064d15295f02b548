// The subtitle file formats the tool reads and writes, one row of a table
// each. Readers take the file's text as UTF-8, record what they skip and drop
// in the report, and never fail on their own: the caller decides what a file
// without cues means. Writers take the document's style and its entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cues.h"
#include "host/subtitle_style.h"
#include "read_report.h"
#include "style_options.h"

namespace tool {

struct ReadResult {
  Cues cues;
  StyleOptions style;  // what the file says of the style (ASS); nothing for the others
};

struct TextFormat {
  std::string_view name;                     // as --from and --to take it
  std::vector<std::string_view> extensions;  // lower case, without the dot
  ReadResult (*read)(std::string_view text, ReadReport& report);
  std::string (*write)(const Cues& cues, const orvel::SubtitleStyle& style);
};

const std::vector<TextFormat>& TextFormats();
// Throw a UsageError naming the choices.
const TextFormat& FormatNamed(const std::string& name);
const TextFormat& FormatOfPath(const std::string& path);

ReadResult ReadSrt(std::string_view text, ReadReport& report);
std::string WriteSrt(const Cues& cues, const orvel::SubtitleStyle& style);
ReadResult ReadWebVtt(std::string_view text, ReadReport& report);
std::string WriteWebVtt(const Cues& cues, const orvel::SubtitleStyle& style);
// ASS and SSA; the style is that of the style most Dialogue lines use.
ReadResult ReadAss(std::string_view text, ReadReport& report);
std::string WriteAss(const Cues& cues, const orvel::SubtitleStyle& style);

}  // namespace tool
