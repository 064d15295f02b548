// orvel-subtitle: subtitle documents from SRT and WebVTT files, back to them,
// and into pictures, through the library's public interface.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cues.h"
#include "disc/disc_export.h"
#include "library_session.h"
#include "ordered_pool.h"
#include "png_file.h"
#include "progress.h"
#include "subtitle_formats.h"
#include "text_encoding.h"

namespace tool {
namespace {

constexpr const char* kUsage = R"(usage: orvel-subtitle COMMAND [OPTIONS]

commands:
  import INPUT -o DOC      SRT or WebVTT (by extension or --from srt|vtt) into a subtitle document
  export DOC -o OUTPUT     a document to SRT or WebVTT (by extension or --to srt|vtt), or to disc streams:
                           -o movie.sup (Blu-ray graphics), -o movie.idx (DVD VobSub, .idx and .sub),
                           --format bdn -o DIR (BDN XML and PNGs), --format spumux -o DIR (spumux XML and PNGs)
  info DOC [--json]        the style the reading interface reports, and the entries
  render DOC -o DIR        every entry (or --index N) as PNG files; --sheet FILE for a contact sheet
  fonts DOC                the faces each entry is drawn with, and characters no font covers
  round-trip INPUT         import, save, load, export and compare

import style options (unset ones keep the library's defaults):
  --font NAME --height N --bold --italic --charset N
  --face on|off --face-color C --face-alpha N
  --border on|off --border-color C --border-alpha N --border-size N
  --shadow on|off --shadow-color C --shadow-alpha N --shadow-offset X,Y
  --shadow-direction N --shadow-fill on|off --align left|right|center
  --position X,Y           where cues without a position of their own go (default 0.5,0.9)
render options:
  --canvas WxH (default 720x576)  --colors FACE,BACKGROUND,BORDER  --index N  --sheet FILE
  --jobs N                 threads that draw (default: every core)
disc export options (--canvas, --colors and --jobs as for render; streams stay transparent around the text):
  --canvas WxH             default 1920x1080 for .sup and BDN, 720x576 for DVD (720x480 too)
  --fps R                  23.976 (default), 24, 25, 29.97, 29.97df, 50, 59.94, 59.94df
colours are #RRGGBB or a number; a background may be #AARRGGBB. Times are milliseconds.
)";

const std::set<std::string> kValueOptions = {
    "o", "from", "to", "font", "height", "charset", "face", "face-color", "face-alpha", "border", "border-color",
    "border-alpha", "border-size", "shadow", "shadow-color", "shadow-alpha", "shadow-offset", "shadow-direction",
    "shadow-fill", "align", "position", "canvas", "colors", "index", "sheet", "format", "fps", "jobs"};
const std::set<std::string> kFlags = {"bold", "italic", "json", "help"};

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    const auto found = options.find(name);
    return found != options.end() ? found->second : fallback;
  }
  std::string Required(const std::string& name) const {
    if (!Has(name)) throw UsageError(command + ": -" + (name.size() > 1 ? "-" : "") + name + " is required");
    return Get(name);
  }
  const std::string& Input() const {
    if (positional.size() != 1) throw UsageError(command + ": expects exactly one input file");
    return positional[0];
  }
};

Arguments Parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.size() > 1 && word[0] == '-') {
      std::string name = word.substr(word[1] == '-' ? 2 : 1), value;
      const std::size_t equals = name.find('=');
      const bool inline_value = equals != std::string::npos;
      if (inline_value) value = name.substr(equals + 1), name = name.substr(0, equals);
      if (kFlags.count(name) != 0 && !inline_value) {
        arguments.options[name] = "1";
      } else if (kValueOptions.count(name) != 0) {
        if (!inline_value) {
          if (i + 1 >= argc) throw UsageError("option --" + name + " needs a value");
          value = argv[++i];
        }
        arguments.options[name] = value;
      } else {
        throw UsageError("unknown option " + word);
      }
    } else if (arguments.command.empty()) {
      arguments.command = word;
    } else {
      arguments.positional.push_back(word);
    }
  }
  return arguments;
}

// Decimal, or hexadecimal after "0x".
long Number(const std::string& text, const std::string& option) {
  try {
    std::size_t used = 0;
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long value = std::stol(text, &used, hexadecimal ? 16 : 10);
    if (used == text.size()) return value;
  } catch (...) {
  }
  throw UsageError("--" + option + ": '" + text + "' is not a number");
}

float Real(const std::string& text, const std::string& option) {
  try {
    std::size_t used = 0;
    const float value = std::stof(text, &used);
    if (used == text.size()) return value;
  } catch (...) {
  }
  throw UsageError("--" + option + ": '" + text + "' is not a number");
}

bool OnOff(const std::string& text, const std::string& option) {
  if (text == "on" || text == "true" || text == "1") return true;
  if (text == "off" || text == "false" || text == "0") return false;
  throw UsageError("--" + option + ": expected on or off, not '" + text + "'");
}

std::pair<float, float> Pair(const std::string& text, const std::string& option) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) throw UsageError("--" + option + ": expected X,Y");
  return {Real(text.substr(0, comma), option), Real(text.substr(comma + 1), option)};
}

// #RRGGBB as the library's colour values (0x00BBGGRR), or a number as it stands.
std::uint32_t Colour(const std::string& text, const std::string& option) {
  if (!text.empty() && text[0] == '#' && text.size() == 7) {
    const auto rgb = static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  return static_cast<std::uint32_t>(Number(text, option));
}

// A background pixel, 0xAARRGGBB: #RRGGBB is opaque.
std::uint32_t Pixel(const std::string& text, const std::string& option) {
  if (!text.empty() && text[0] == '#' && text.size() == 7) return 0xFF000000u | static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
  if (!text.empty() && text[0] == '#' && text.size() == 9) return static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
  return static_cast<std::uint32_t>(Number(text, option));
}

StyleOptions Style(const Arguments& a) {
  StyleOptions s;
  if (a.Has("font")) s.font_name = FromUtf8(a.Get("font"));
  if (a.Has("height")) s.font_height = Real(a.Get("height"), "height");
  if (a.Has("bold")) s.bold = true;
  if (a.Has("italic")) s.italic = true;
  if (a.Has("charset")) s.charset = static_cast<std::uint8_t>(Number(a.Get("charset"), "charset"));
  if (a.Has("face")) s.face = OnOff(a.Get("face"), "face");
  if (a.Has("face-color")) s.face_color = Colour(a.Get("face-color"), "face-color");
  if (a.Has("face-alpha")) s.face_alpha = static_cast<std::int32_t>(Number(a.Get("face-alpha"), "face-alpha"));
  if (a.Has("border")) s.border = OnOff(a.Get("border"), "border");
  if (a.Has("border-color")) s.border_color = Colour(a.Get("border-color"), "border-color");
  if (a.Has("border-alpha")) s.border_alpha = static_cast<std::int32_t>(Number(a.Get("border-alpha"), "border-alpha"));
  if (a.Has("border-size")) s.border_size = static_cast<std::int32_t>(Number(a.Get("border-size"), "border-size"));
  if (a.Has("shadow")) s.shadow = OnOff(a.Get("shadow"), "shadow");
  if (a.Has("shadow-color")) s.shadow_color = Colour(a.Get("shadow-color"), "shadow-color");
  if (a.Has("shadow-alpha")) s.shadow_alpha = static_cast<std::int32_t>(Number(a.Get("shadow-alpha"), "shadow-alpha"));
  if (a.Has("shadow-offset")) s.shadow_offset = Pair(a.Get("shadow-offset"), "shadow-offset");
  if (a.Has("shadow-direction")) {
    s.shadow_direction = static_cast<std::uint32_t>(Number(a.Get("shadow-direction"), "shadow-direction"));
  }
  if (a.Has("shadow-fill")) s.shadow_fill = OnOff(a.Get("shadow-fill"), "shadow-fill");
  if (a.Has("align")) {
    const std::string align = a.Get("align");
    if (align != "left" && align != "right" && align != "center") throw UsageError("--align: left, right or center");
    s.alignment = align == "left" ? 0 : align == "right" ? 2 : 6;
  }
  return s;
}

ParsedCues ReadCues(const std::string& path, const Arguments& a) {
  const Format format = a.Has("from") ? FormatNamed(a.Get("from")) : FormatOfName(path);
  return ParseCues(DecodeTextFile(ReadFile(path), path), format, path);
}

int Import(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  const StyleOptions style = Style(a);  // bad usage is reported before any work
  const auto position = a.Has("position") ? Pair(a.Get("position"), "position") : std::pair{0.5f, 0.9f};
  const ParsedCues parsed = ReadCues(input, a);
  WriteDocument(parsed.cues, style, position, output);
  if (parsed.markup_dropped > 0) {
    std::cerr << input << ": markup such as <i> dropped from " << parsed.markup_dropped << " cues\n";
  }
  std::cout << output << ": " << parsed.cues.size() << " entries\n";
  return 0;
}

std::pair<std::int32_t, std::int32_t> Canvas(const Arguments& a) {
  const std::string canvas = a.Get("canvas", "720x576");
  const std::size_t x = canvas.find('x');
  if (x == std::string::npos) throw UsageError("--canvas: expected WIDTHxHEIGHT");
  const long width = Number(canvas.substr(0, x), "canvas"), height = Number(canvas.substr(x + 1), "canvas");
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) throw UsageError("--canvas: 1 to 8192 pixels each way");
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

RenderColors Colors(const Arguments& a) {
  RenderColors colors;
  if (!a.Has("colors")) return colors;
  std::vector<std::string> parts;
  std::stringstream list(a.Get("colors"));
  for (std::string part; std::getline(list, part, ',');) parts.push_back(part);
  if (parts.size() != 3) throw UsageError("--colors: expected FACE,BACKGROUND,BORDER");
  return {Colour(parts[0], "colors"), Pixel(parts[1], "colors"), Colour(parts[2], "colors")};
}

// All entries of a document, read by drawing each through the host.
std::vector<Entry> ReadEntries(DocumentReader& reader) {
  std::vector<Entry> entries;
  std::vector<std::uint32_t> pixels;
  for (std::int32_t i = 0; i < reader.count(); ++i) entries.push_back(reader.Render(i, pixels));
  return entries;
}

std::size_t Jobs(const Arguments& a) {
  if (!a.Has("jobs")) return DefaultJobs();
  const long jobs = Number(a.Get("jobs"), "jobs");
  if (jobs < 1 || jobs > 1024) throw UsageError("--jobs: 1 to 1024");
  return static_cast<std::size_t>(jobs);
}

int Export(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  if (const std::string disc = disc::DiscFormatOf(output, a.Get("format")); !disc.empty()) {
    return disc::ExportDisc(input, {disc, output, a.Has("canvas") ? std::optional(Canvas(a)) : std::nullopt,
                                    a.Get("fps"), Colors(a), Jobs(a)});
  }
  const Format format = a.Has("to") ? FormatNamed(a.Get("to")) : FormatOfName(output);
  DocumentReader reader(input, 320, 240, {});
  Cues cues;
  for (const Entry& entry : ReadEntries(reader)) cues.push_back(entry.cue);
  WriteFile(output, WriteCues(cues, format));
  std::cout << output << ": " << cues.size() << " cues\n";
  return 0;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

int Info(const Arguments& a) {
  DocumentReader reader(a.Input(), 320, 240, {});
  IOrvel_SubtitleParser& host = reader.host();
  std::uint8_t face = 0, border = 0, shadow = 0;
  std::uint32_t face_color = 0, border_color = 0, shadow_color = 0;
  std::int32_t face_alpha = 0, border_alpha = 0, shadow_alpha = 0;
  host.GetFaceEnable(&face), host.GetBorderEnable(&border), host.GetShadowEnable(&shadow);
  host.GetFaceColor(&face_color), host.GetBorderColor(&border_color), host.GetShadowColor(&shadow_color);
  host.GetFaceAlpha(&face_alpha), host.GetBorderAlpha(&border_alpha), host.GetShadowAlpha(&shadow_alpha);
  const std::vector<Entry> entries = ReadEntries(reader);
  std::string longest;
  for (const Entry& entry : entries) {
    const std::string text = ToUtf8(entry.cue.text);
    if (text.size() > longest.size()) longest = text;
  }
  const std::int64_t first = entries.front().cue.start_ms, last = entries.back().cue.end_ms;
  if (a.Has("json")) {
    std::cout << "{\"face\":{\"enable\":" << (face ? "true" : "false") << ",\"color\":" << face_color
              << ",\"alpha\":" << face_alpha << "},\"border\":{\"enable\":" << (border ? "true" : "false")
              << ",\"color\":" << border_color << ",\"alpha\":" << border_alpha << "},\"shadow\":{\"enable\":"
              << (shadow ? "true" : "false") << ",\"color\":" << shadow_color << ",\"alpha\":" << shadow_alpha
              << "},\"entries\":{\"count\":" << entries.size() << ",\"first_start\":" << first
              << ",\"last_end\":" << last << ",\"longest_text\":" << JsonString(longest) << "}}\n";
  } else {
    std::printf("face    %s, colour %u, alpha %d\n", face ? "on" : "off", face_color, face_alpha);
    std::printf("border  %s, colour %u, alpha %d\n", border ? "on" : "off", border_color, border_alpha);
    std::printf("shadow  %s, colour %u, alpha %d\n", shadow ? "on" : "off", shadow_color, shadow_alpha);
    std::printf("entries %zu, from %lld to %lld ms\nlongest %s\n", entries.size(), static_cast<long long>(first),
                static_cast<long long>(last), longest.c_str());
  }
  return 0;
}

int Render(const Arguments& a) {
  const std::string directory = a.Required("o");
  const auto [width, height] = Canvas(a);
  DocumentReader reader(a.Input(), width, height, Colors(a));
  std::vector<std::int32_t> indices;
  if (a.Has("index")) {
    const long index = Number(a.Get("index"), "index");
    if (index < 0 || index >= reader.count()) {
      throw WorkError("--index " + a.Get("index") + ": the document has entries 0 to " + std::to_string(reader.count() - 1));
    }
    indices.push_back(static_cast<std::int32_t>(index));
  } else {
    for (std::int32_t i = 0; i < reader.count(); ++i) indices.push_back(i);
  }
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (!std::filesystem::is_directory(directory)) throw WorkError(directory + ": not a directory");
  std::unique_ptr<ContactSheet> sheet;
  if (a.Has("sheet")) sheet = std::make_unique<ContactSheet>(width, height, static_cast<std::int32_t>(indices.size()), 4, 4);
  Progress progress(static_cast<std::int32_t>(indices.size()));
  const RenderColors colors = Colors(a);
  // One reading host a thread; a picture comes back only for the sheet.
  RunInOrder<std::vector<std::uint32_t>>(
      indices.size(), Jobs(a),
      [&]() -> std::function<std::vector<std::uint32_t>(std::size_t)> {
        auto own = std::make_shared<DocumentReader>(a.Input(), width, height, colors);
        return [&, own](std::size_t n) {
          std::vector<std::uint32_t> pixels;
          own->Render(indices[n], pixels);
          char name[32];
          std::snprintf(name, sizeof name, "entry-%04d.png", indices[n]);
          WritePng((std::filesystem::path(directory) / name).string(), pixels, width, height);
          return sheet ? pixels : std::vector<std::uint32_t>{};
        };
      },
      [&](std::size_t n, std::vector<std::uint32_t>&& pixels) {
        if (sheet) sheet->Place(static_cast<std::int32_t>(n), pixels);
        progress.Step(static_cast<std::int32_t>(n + 1));
      });
  if (sheet) sheet->Write(a.Get("sheet"));
  std::cout << directory << ": " << indices.size() << " pictures" << (sheet ? ", sheet " + a.Get("sheet") : "") << "\n";
  return 0;
}

int Fonts(const Arguments& a) {
  DocumentReader reader(a.Input(), 320, 240, {});
  struct Report {
    std::string text;
    std::u16string units;
  };
  int uncovered = 0;
  for (const Entry& entry : ReadEntries(reader)) {
    Report report;
    report.units = entry.cue.text;
    std::printf("entry %d:", entry.cue.id - 1);
    uncovered += reader.DescribeFonts(
        entry.font, entry.cue.text,
        [](void* context, const KestrinFontRun* run) {
          const auto* r = static_cast<Report*>(context);
          std::printf(" \"%s\" %s%s", ToUtf8(r->units.substr(run->start, run->length)).c_str(), run->family,
                      run->fallback ? " (fallback)" : "");
        },
        [](void*, std::uint32_t code_point, std::int32_t index) {
          std::printf(" [U+%04X at %d: no installed font]", code_point, index);
        },
        &report);
    std::printf("\n");
  }
  if (uncovered > 0) std::fprintf(stderr, "%s: %d characters no installed font covers\n", a.Input().c_str(), uncovered);
  return uncovered > 0 ? 1 : 0;
}

int RoundTrip(const Arguments& a) {
  const std::string& input = a.Input();
  const ParsedCues parsed = ReadCues(input, a);
  const std::string document = (std::filesystem::temp_directory_path() /
                                ("orvel-round-trip-" + std::to_string(getpid()) + ".xml")).string();
  WriteDocument(parsed.cues, StyleOptions{}, {0.5f, 0.9f}, document);
  std::vector<Entry> entries;
  {
    DocumentReader reader(document, 320, 240, {});
    entries = ReadEntries(reader);
  }
  std::filesystem::remove(document);
  for (std::size_t i = 0; i < parsed.cues.size(); ++i) {
    const Cue& before = parsed.cues[i];
    if (i >= entries.size()) throw WorkError(input + ": cue " + std::to_string(i + 1) + " lost");
    const Cue& after = entries[i].cue;
    std::string difference;
    if (before.start_ms != after.start_ms || before.end_ms != after.end_ms) difference = "times";
    else if (before.text != after.text) difference = "text \"" + ToUtf8(after.text) + "\"";
    if (!difference.empty()) {
      throw WorkError(input + ": cue " + std::to_string(i + 1) + " differs after the round trip: " + difference);
    }
  }
  std::cout << input << ": " << parsed.cues.size() << " cues came back unchanged\n";
  return 0;
}

}  // namespace
}  // namespace tool

int main(int argc, char** argv) {
  using namespace tool;
  try {
    const Arguments arguments = Parse(argc, argv);
    if (arguments.Has("help") || arguments.command.empty()) {
      (arguments.command.empty() && !arguments.Has("help") ? std::cerr : std::cout) << kUsage;
      return arguments.Has("help") ? 0 : 2;
    }
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"import", Import}, {"export", Export}, {"info", Info}, {"render", Render}, {"fonts", Fonts},
        {"round-trip", RoundTrip}};
    const auto command = commands.find(arguments.command);
    if (command == commands.end()) throw UsageError("unknown command '" + arguments.command + "' (see --help)");
    return command->second(arguments);
  } catch (const ToolError& error) {
    std::cerr << "orvel-subtitle: " << error.what() << "\n";
    return error.exit_code;
  } catch (const std::exception& error) {
    std::cerr << "orvel-subtitle: " << error.what() << "\n";
    return 1;
  }
}
