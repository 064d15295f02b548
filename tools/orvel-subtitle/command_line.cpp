#include "command_line.h"

#include <set>
#include <sstream>

#include "cues.h"
#include "ordered_pool.h"
#include "placement.h"
#include "styled_text.h"
#include "document/document_reader.h"

namespace tool {
namespace {

const std::set<std::string> kValueOptions = {
    "o",           "from",       "to",           "font",         "height",        "charset",
    "face",        "face-color", "face-alpha",   "border",       "border-color",  "border-alpha",
    "border-size", "shadow",     "shadow-color", "shadow-alpha", "shadow-offset", "shadow-direction",
    "shadow-fill", "align",      "position",     "canvas",       "colors",        "index",
    "sheet",       "encoding",   "format",       "fps",          "jobs",          "language"};
const std::set<std::string> kFlags = {"bold", "italic", "json", "help", "strict", "version"};

// The match is exact and case-sensitive, so "On" or an empty value is an error rather than a
// silent off.
bool OnOff(const std::string& text, const std::string& option) {
  if (text == "on" || text == "true" || text == "1") return true;
  if (text == "off" || text == "false" || text == "0") return false;
  throw UsageError("--" + option + ": expected on or off, not '" + text + "'");
}

// #RRGGBB as the library's colour values (0x00BBGGRR), or a number as it stands.
std::uint32_t Colour(const std::string& text, const std::string& option) {
  if (!text.empty() && text[0] == '#' && text.size() == 7) {
    const auto rgb = static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
    return RedBlueSwapped(rgb);
  }
  return static_cast<std::uint32_t>(Number(text, option));
}

// A background pixel, 0xAARRGGBB: #RRGGBB is opaque.
std::uint32_t Pixel(const std::string& text, const std::string& option) {
  // Unlike Colour, the byte order stays as written, with alpha in the top byte: #102030 becomes
  // 0xFF102030, and #80102030 stays 0x80102030. A plain number gets no alpha added, so 0 is fully
  // transparent.
  if (!text.empty() && text[0] == '#' && text.size() == 7) {
    return 0xFF000000u | static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
  }
  if (!text.empty() && text[0] == '#' && text.size() == 9) {
    return static_cast<std::uint32_t>(Number("0x" + text.substr(1), option));
  }
  return static_cast<std::uint32_t>(Number(text, option));
}

}  // namespace

const char* const kUsage = R"(usage: orvel-subtitle COMMAND [OPTIONS]

commands:
  import INPUT -o DOC      a subtitle file into a subtitle document; its format by extension (.srt .vtt .ass .ssa
                           .sub .sbv .smi .ttml .dfxp) or --from srt|vtt|ass|microdvd|subviewer|sbv|sami|ttml
  export DOC -o OUTPUT     a document to a subtitle file (by extension or --to, as import takes them), or to disc streams:
                           -o movie.sup (Blu-ray graphics), -o movie.idx (DVD VobSub, .idx and .sub),
                           --format bdn -o DIR (BDN XML and PNGs), --format spumux -o DIR (spumux XML and PNGs)
                           --canvas WxH: the frame an ASS file is laid out for (default 1920x1080; convert too)
  convert INPUT OUTPUT     a subtitle file to another format (by extensions or --from/--to), keeping italic, bold,
                           underline, colour and placement where the target holds them; the rest is reported
  info DOC [--json]        the style and entries of a document, or of a subtitle file as import reads it
  render DOC -o DIR        every entry (or --index N) as PNG files; --sheet FILE for a contact sheet
  fonts DOC                the faces each entry is drawn with, and characters no font covers
  round-trip INPUT         import, save, load, export and compare
  --help, --version        this text; the tool's version

reading options (import, convert, round-trip):
  --strict                 refuse the file at its first problem instead of skipping malformed cues
  --encoding NAME          the input's encoding (any name iconv knows), instead of detecting it
  --fps R                  MicroDVD's frame rate, in and out (default: the file's {1}{1}R line, else 23.976)
import style options (unset ones: the ASS file's style, else white, outline 2, height 11):
  --font NAME --height N --bold --italic --charset N
  --face on|off --face-color C --face-alpha N
  --border on|off --border-color C --border-alpha N --border-size N
  --shadow on|off --shadow-color C --shadow-alpha N --shadow-offset X,Y
  --shadow-direction N --shadow-fill on|off --align left|right|center
  --position X,Y           where cues without a position of their own go (default 0.5,0.9)
render options:
  --canvas WxH (default 720x576)  --index N  --sheet FILE
  --colors FACE,BACKGROUND,BORDER  (default: the document's face and border colours over black)
  --jobs N                 threads that draw (default: every processor this process may use)
disc export options (--canvas, --colors and --jobs as for render; streams stay transparent around the text):
  --canvas WxH             default 1920x1080 for .sup and BDN, 720x576 for DVD (720x480 too)
  --fps R                  23.976 (default), 24, 25, 29.97, 29.97df, 50, 59.94, 59.94df
  --language CODE          ISO 639 code of the track for .idx and BDN (eng, fra, en, ...; default und)
colours are #RRGGBB or a number; a background may be #AARRGGBB. Times are milliseconds.
)";

std::string Arguments::Get(const std::string& name, const std::string& fallback) const {
  const auto found = options.find(name);
  return found != options.end() ? found->second : fallback;
}

std::string Arguments::Required(const std::string& name) const {
  // One-letter names are reported with one dash and longer ones with two, as the usage text writes
  // them. An option given with an empty value counts as present and passes.
  if (!Has(name)) throw UsageError(command + ": -" + (name.size() > 1 ? "-" : "") + name + " is required");
  return Get(name);
}

// The reference points into this object, so it is valid only as long as the Arguments lives and
// positional is left alone.
const std::string& Arguments::Input() const {
  if (positional.size() != 1) throw UsageError(command + ": expects exactly one input file");
  return positional[0];
}

// Options may stand before, between or after the other words. The first word that is no option
// becomes the command and the later ones become inputs. A repeated option keeps its last value.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // A lone "-" is too short to be an option and counts as an ordinary word.
    if (word.size() > 1 && word[0] == '-') {
      // One dash and two are interchangeable, so -font and --font give the same name.
      std::string name = word.substr(word[1] == '-' ? 2 : 1), value;
      const std::size_t equals = name.find('=');
      const bool inline_value = equals != std::string::npos;
      // The value has to be taken before name is cut short: "canvas=720x480" has its '=' at 6,
      // giving the value "720x480" and then the name "canvas".
      if (inline_value) value = name.substr(equals + 1), name = name.substr(0, equals);
      // A flag written with "=" matches neither branch and ends as an unknown option.
      if (kFlags.count(name) != 0 && !inline_value) {
        arguments.options[name] = "1";
      } else if (kValueOptions.count(name) != 0) {
        if (!inline_value) {
          if (i + 1 >= argc) throw UsageError("option --" + name + " needs a value");
          // The next word is taken whatever it looks like, so negative numbers work as values, and
          // the loop does not see it again.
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

long Number(const std::string& text, const std::string& option) {
  try {
    std::size_t used = 0;
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long value = std::stol(text, &used, hexadecimal ? 16 : 10);
    // The whole text must be consumed: "12px" stops after two characters and is refused.
    // Conversion errors, including empty text and values too large for long, are swallowed below
    // and reach the same UsageError.
    if (used == text.size()) return value;
  } catch (...) {
  }
  throw UsageError("--" + option + ": '" + text + "' is not a number");
}

// Keeps the same whole-text rule as Number: "0.5x" stops after three characters and is refused.
float Real(const std::string& text, const std::string& option) {
  try {
    std::size_t used = 0;
    const float value = std::stof(text, &used);
    if (used == text.size()) return value;
  } catch (...) {
  }
  throw UsageError("--" + option + ": '" + text + "' is not a number");
}

std::pair<float, float> Pair(const std::string& text, const std::string& option) {
  // Splits at the first comma only, so in "1,2,3" the second half is "2,3", which Real rejects.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) throw UsageError("--" + option + ": expected X,Y");
  return {Real(text.substr(0, comma), option), Real(text.substr(comma + 1), option)};
}

StyleOptions StyleFromArguments(const Arguments& a) {
  StyleOptions s;
  if (a.Has("font")) s.font_name = orvel::reader::Utf8ToUtf16(a.Get("font"));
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

std::pair<float, float> DefaultPosition(const Arguments& a) {
  return a.Has("position") ? Pair(a.Get("position"), "position") : kDefaultPosition;
}

std::pair<std::int32_t, std::int32_t> Canvas(const Arguments& a) {
  const std::string canvas = a.Get("canvas", "720x576");
  // The split is at the first lower-case x, so the width cannot be given in hexadecimal.
  const std::size_t x = canvas.find('x');
  if (x == std::string::npos) throw UsageError("--canvas: expected WIDTHxHEIGHT");
  const long width = Number(canvas.substr(0, x), "canvas"), height = Number(canvas.substr(x + 1), "canvas");
  // The limits are tested while the values are still long, so the narrowing below cannot change
  // them.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    throw UsageError("--canvas: 1 to 8192 pixels each way");
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

std::optional<RenderColors> Colors(const Arguments& a) {
  if (!a.Has("colors")) return std::nullopt;
  std::vector<std::string> parts;
  std::stringstream list(a.Get("colors"));
  for (std::string part; std::getline(list, part, ',');) parts.push_back(part);
  if (parts.size() != 3) throw UsageError("--colors: expected FACE,BACKGROUND,BORDER");
  return RenderColors{Colour(parts[0], "colors"), Pixel(parts[1], "colors"), Colour(parts[2], "colors")};
}

std::size_t Jobs(const Arguments& a) {
  if (!a.Has("jobs")) return DefaultJobs();
  const long jobs = Number(a.Get("jobs"), "jobs");
  // Has to come before the cast, which would turn a negative count into a huge unsigned one.
  if (jobs < 1 || jobs > 1024) throw UsageError("--jobs: 1 to 1024");
  return static_cast<std::size_t>(jobs);
}

}  // namespace tool
