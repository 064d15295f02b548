// The disc formats export writes, in one table: the names --format takes, the
// extension of an output that asks for one, its canvas, whether it fills a
// directory, and its writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disc/frame_rate.h"
#include "disc/language.h"
#include "disc/quantise.h"
#include "disc/stream_writer.h"

namespace tool::disc {

struct WriterSettings {
  std::string output;  // the file, or the directory a directory format fills
  std::string title;   // the document's name without its folder and extension
  std::int32_t width = 0, height = 0;
  FrameRate rate;
  StyleColours style{};
  std::string language_code;  // an ISO 639 code as given; empty for none
  Language language;          // the code looked up (und for none)
};

struct DiscFormat {
  std::string_view name;           // as --format names it
  std::string_view alias;          // another name --format takes, or empty
  std::string_view extension;      // an output's extension that chooses it, or empty
  bool dvd;                        // 720x576 or 720x480 (the default the first); else 1920x1080 by default
  std::string_view directory_xml;  // the XML beside the pictures of a directory format; empty for a file
  // Throws a usage error for settings the format cannot take.
  std::unique_ptr<StreamWriter> (*make)(const WriterSettings& settings);
};

// The disc format an output path and a --format value ask for; nullptr for a
// text format. An unknown --format is a usage error.
const DiscFormat* DiscFormatOf(const std::string& output, const std::string& format_option);

}  // namespace tool::disc
