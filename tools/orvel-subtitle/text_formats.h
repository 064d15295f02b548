// The subtitle file formats the tool reads and writes, one row of a table
// each. Readers take the file's text as UTF-8, record what they skip and drop
// in the report, and never fail on their own: the caller decides what a file
// without cues means. Writers take the document's style and its entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cues.h"
#include "document/document_reader.h"
#include "read_report.h"
#include "style_options.h"

namespace tool {

// Width and height in pixels of the picture a file is drawn on.
using Frame = std::pair<std::int32_t, std::int32_t>;
// Without --canvas, text files that need a frame are written for HD.
constexpr Frame kDefaultTextFrame{1920, 1080};

struct ReadResult {
  Cues cues;
  StyleOptions style;              // what the file says of the style (ASS); nothing for the others
  std::vector<NamedStyle> styles;  // the other styles cues use, by Cue::style (ASS)
};

// What a format can hold of a cue besides its plain text, for convert to
// report the rest.
enum Holds : unsigned {
  kItalic = 1,
  kBold = 2,
  kUnderline = 4,
  kColor = 8,
  kPlacement = 16,     // a row and a column
  kPoint = 32,         // a point of its own
  kAnyColor = 64,      // any colour, not only named ones
  kWithinLine = 128,   // styles that change within a line, not only from line to line
  kNamedStyles = 256,  // styles with names that cues refer to
};

struct TextFormat {
  std::string_view name;                     // as --from and --to take it
  std::vector<std::string_view> extensions;  // lower case, without the dot
  ReadResult (*read)(std::string_view text, ReadReport& report);
  std::string (*write)(const Cues& cues, const orvel::reader::Style& style);
  unsigned holds = 0;  // of Holds
  // Formats timed in frames take a frame rate (--fps, 0 for the file's or the
  // default); the others leave these null.
  ReadResult (*read_at_rate)(std::string_view text, double fps, ReadReport& report) = nullptr;
  std::string (*write_at_rate)(const Cues& cues, const orvel::reader::Style& style, double fps) = nullptr;
  // Formats with named styles (kNamedStyles) write those of the cues too.
  std::string (*write_styled)(const Cues& cues, const orvel::reader::Style& style,
                              const std::vector<NamedStyle>& styles) = nullptr;
  // Formats whose lengths are pixels of a frame (ASS) are written for one (--canvas).
  std::string (*write_on_frame)(const Cues& cues, const orvel::reader::Style& style,
                                const std::vector<NamedStyle>& styles, Frame frame) = nullptr;
};

const std::vector<TextFormat>& TextFormats();
// Throw a UsageError naming the choices.
const TextFormat& FormatNamed(const std::string& name);
const TextFormat& FormatOfPath(const std::string& path);

// Entries a strict reader refuses, which no format writes: an empty text (or
// one of blank lines) and an end not after the start. Removes them and returns
// the one note that names them (by index), empty when there were none.
std::string LeaveOutUnwritable(Cues& cues);

ReadResult ReadSrt(std::string_view text, ReadReport& report);
std::string WriteSrt(const Cues& cues, const orvel::reader::Style& style);
ReadResult ReadWebVtt(std::string_view text, ReadReport& report);
std::string WriteWebVtt(const Cues& cues, const orvel::reader::Style& style);
// ASS and SSA; the style is that of the style most Dialogue lines use.
ReadResult ReadAss(std::string_view text, ReadReport& report);
// WriteAss and WriteAssStyled write for kDefaultTextFrame.
std::string WriteAss(const Cues& cues, const orvel::reader::Style& style);
std::string WriteAssStyled(const Cues& cues, const orvel::reader::Style& style, const std::vector<NamedStyle>& styles);
// Written for `frame` (PlayResX and PlayResY): libass widens an outline with the
// frame's width and heightens it with its height, so only a script of the
// frame's shape draws it as thick each way, as the engine does.
std::string WriteAssOnFrame(const Cues& cues, const orvel::reader::Style& style, const std::vector<NamedStyle>& styles,
                            Frame frame);

// MicroDVD, in video frames; without a rate, the file's "{1}{1}25" line or 23.976.
ReadResult ReadMicroDvd(std::string_view text, ReadReport& report);
ReadResult ReadMicroDvdAt(std::string_view text, double fps, ReadReport& report);
std::string WriteMicroDvd(const Cues& cues, const orvel::reader::Style& style);
std::string WriteMicroDvdAt(const Cues& cues, const orvel::reader::Style& style, double fps);
// A frame rate as --fps and MicroDVD files give it (23.976 is 24000/1001); nothing when it is none.
std::optional<double> FrameRateOf(std::string_view text);
// SubViewer 2 and YouTube SBV, read alike; written with SubViewer's header or as SBV.
bool IsSubViewerText(std::string_view text);
ReadResult ReadSubViewer(std::string_view text, ReadReport& report);
std::string WriteSubViewer(const Cues& cues, const orvel::reader::Style& style);
std::string WriteSbv(const Cues& cues, const orvel::reader::Style& style);
// SAMI: the paragraphs of the first class (language) the file uses.
ReadResult ReadSami(std::string_view text, ReadReport& report);
std::string WriteSami(const Cues& cues, const orvel::reader::Style& style);
// TTML (IMSC1 text profile, DFXP); written as IMSC1 text.
ReadResult ReadTtml(std::string_view text, ReadReport& report);
std::string WriteTtml(const Cues& cues, const orvel::reader::Style& style);
std::string WriteTtmlStyled(const Cues& cues, const orvel::reader::Style& style, const std::vector<NamedStyle>& styles);

}  // namespace tool
