// import, export and round-trip: between subtitle files and documents.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "commands.h"
#include "disc/disc_export.h"
#include "files.h"
#include "placement.h"
#include "stored_document.h"
#include "styled_text.h"
#include "document/document_reader.h"
#include "subtitle_input.h"
#include "writing_host.h"

namespace tool {
namespace {

Frame TextFrame(const Arguments& a) { return a.Has("canvas") ? Canvas(a) : kDefaultTextFrame; }

}  // namespace

int Import(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  const StyleOptions style = StyleFromArguments(a);  // bad usage is reported before any work
  const auto position = DefaultPosition(a);
  SubtitleInput read = ReadSubtitleFile(input, a);
  const std::size_t count = read.read.cues.size();
  WriteDocument(std::move(read.read.cues), ImportedStyle(read.read.style, style), position, output);
  std::cout << output << ": " << count << " entries";
  if (read.skipped > 0) std::cout << ", " << read.skipped << " malformed cues skipped";
  std::cout << "\n";
  return 0;
}

int Export(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  if (const disc::DiscFormat* disc = disc::DiscFormatOf(output, a.Get("format"))) {
    return disc::ExportDisc(input, {disc, output, a.Has("canvas") ? std::optional(Canvas(a)) : std::nullopt,
                                    a.Get("fps"), a.Get("language"), Colors(a), Jobs(a)});
  }
  const TextFormat& format = a.Has("to") ? FormatNamed(a.Get("to")) : FormatOfPath(output);
  StoredDocument document = ReadStoredDocument(input);
  const std::size_t count = document.cues.size();
  if (const std::string left_out = LeaveOutUnwritable(document.cues); !left_out.empty()) {
    std::cerr << input << ": " << left_out << "\n";
  }
  const double fps = FrameRateOption(a);
  OutputFile file(output);
  file.Write(fps > 0 && format.write_at_rate ? format.write_at_rate(document.cues, document.style, fps)
             : format.write_on_frame         ? format.write_on_frame(document.cues, document.style, {}, TextFrame(a))
                                             : format.write(document.cues, document.style));
  file.Commit();
  std::cout << output << ": " << document.cues.size() << " cues";
  if (document.cues.size() != count) std::cout << " of " << count << " entries";
  std::cout << "\n";
  return 0;
}

namespace {

void WarnDropped(const std::string& output, const char* what, std::size_t cues, const TextFormat& format) {
  if (cues == 0) return;
  std::cerr << output << ": " << what << " dropped from " << cues << (cues == 1 ? " cue" : " cues") << " ("
            << format.name << " cannot hold it)\n";
}

// For a format without named styles: what a cue's own style sets beyond the
// main one becomes inline styles, and the rest is reported once per kind.
void FoldNamedStyles(Cues& cues, const std::vector<NamedStyle>& styles, const orvel::reader::Style& main,
                     const TextFormat& format, const std::string& output) {
  std::map<std::string, const NamedStyle*> by_name;
  for (const NamedStyle& named : styles) by_name.emplace(named.name, &named);
  const std::u16string main_font(main.font_name,
                                 std::find(std::begin(main.font_name), std::end(main.font_name), u'\0'));
  std::size_t fonts = 0, sizes = 0, edges = 0;
  for (Cue& cue : cues) {
    const auto found = by_name.find(cue.style);
    if (cue.style.empty() || found == by_name.end()) continue;
    const NamedStyle& n = *found->second;
    TextStyle base;
    base.italic = n.italic && main.font_italic == 0;
    base.bold = n.bold && main.font_bold == 0;
    base.underline = n.underline;
    if ((n.face & 0xFFFFFFu) != (main.face_color & 0xFFFFFFu)) {
      base.color = RedBlueSwapped(n.face);
    }
    if (base != TextStyle{}) {
      if (cue.runs.empty()) cue.runs.push_back({orvel::reader::Utf16ToUtf8(cue.text), {}});
      for (StyledRun& run : cue.runs) {
        run.style.italic |= base.italic, run.style.bold |= base.bold, run.style.underline |= base.underline;
        if (!run.style.color) run.style.color = base.color;
      }
    }
    cue.style.clear();
    fonts += orvel::reader::Utf8ToUtf16(n.font) != main_font;
    sizes += std::abs(n.font_height - main.font_height) > 0.05;
    edges += std::abs(n.outline - (main.border_enable != 0 ? main.border_size : 0)) > 0.5 ||
             std::abs(n.shadow - (main.shadow_enable != 0 ? main.shadow_offset_y : 0)) > 0.5 ||
             (n.border & 0xFFFFFFu) != (main.border_color & 0xFFFFFFu);
  }
  WarnDropped(output, "fonts of other styles", fonts, format);
  WarnDropped(output, "font sizes of other styles", sizes, format);
  WarnDropped(output, "outlines and shadows of other styles", edges, format);
}

// One warning per kind of what `cues` hold that `format` cannot.
void ReportLosses(const Cues& cues, const TextFormat& format, const std::string& output) {
  struct Kind {
    unsigned need;
    const char* what;
    std::size_t cues = 0;
  };
  Kind kinds[] = {{kItalic, "italic"},
                  {kBold, "bold"},
                  {kUnderline, "underline"},
                  {kColor, "colour"},
                  {kAnyColor, "colours other than the format's named ones (kept as the nearest)"},
                  {kWithinLine, "styles that change within a line (a line keeps its first)"},
                  {kPlacement, "placement"},
                  {kPoint, (format.holds & kPlacement) != 0 ? "points of their own (kept as the nearest of nine places)"
                                                            : "points of their own"}};
  for (const Cue& cue : cues) {
    unsigned used = 0;
    for (const StyledRun& run : cue.runs) {
      used |= (run.style.italic ? kItalic : 0u) | (run.style.bold ? kBold : 0u) |
              (run.style.underline ? kUnderline : 0u) | (run.style.color ? kColor | kAnyColor : 0u);
    }
    // A style change that is not at a line break.
    for (std::size_t k = 1; k < cue.runs.size(); ++k) {
      const std::string& before = cue.runs[k - 1].text;
      if (!before.empty() && before.back() != '\n' && !cue.runs[k].text.empty() && cue.runs[k].text[0] != '\n') {
        used |= kWithinLine;
      }
    }
    const Placement& p = cue.placement;
    if (p.row != Row::kBottom || p.column != Column::kCenter) used |= kPlacement;
    if (p.x || p.y) used |= kPoint;
    for (Kind& kind : kinds) {
      // A format without colours loses them once, not twice.
      if (kind.need == kAnyColor && (format.holds & kColor) == 0) continue;
      if (kind.need == kWithinLine && (format.holds & (kItalic | kBold | kUnderline | kColor)) == 0) continue;
      if ((used & kind.need) != 0 && (format.holds & kind.need) == 0) ++kind.cues;
    }
  }
  for (const Kind& kind : kinds) WarnDropped(output, kind.what, kind.cues, format);
}

}  // namespace

int Convert(const Arguments& a) {
  if (a.positional.size() != 2) throw UsageError("convert: expects an input and an output file");
  const std::string& input = a.positional[0];
  const std::string& output = a.positional[1];
  const TextFormat& format = a.Has("to") ? FormatNamed(a.Get("to")) : FormatOfPath(output);
  const double fps = FrameRateOption(a);
  SubtitleInput read = ReadSubtitleFile(input, a, true);
  Cues& cues = read.read.cues;
  const std::size_t count = cues.size();
  if (const std::string left_out = LeaveOutUnwritable(cues); !left_out.empty()) {
    std::cerr << input << ": " << left_out << "\n";
  }
  // The style import would give: the tool's under the file's own.
  orvel::reader::Style style;
  Apply(ImportedStyle(read.read.style), style);
  const std::vector<NamedStyle>& styles = read.read.styles;
  if (!format.write_styled) FoldNamedStyles(cues, styles, style, format, output);
  ReportLosses(cues, format, output);
  OutputFile file(output);
  file.Write(fps > 0 && format.write_at_rate          ? format.write_at_rate(cues, style, fps)
             : format.write_on_frame                  ? format.write_on_frame(cues, style, styles, TextFrame(a))
             : format.write_styled && !styles.empty() ? format.write_styled(cues, style, styles)
                                                      : format.write(cues, style));
  file.Commit();
  std::cout << output << ": " << cues.size() << " cues";
  if (cues.size() != count) std::cout << " of " << count;
  if (read.skipped > 0) std::cout << ", " << read.skipped << " malformed cues skipped";
  std::cout << "\n";
  return 0;
}

int RoundTrip(const Arguments& a) {
  const std::string& input = a.Input();
  const ReadResult read = ReadSubtitleFile(input, a).read;
  const ScratchDirectory scratch;
  const std::string path = scratch.path() + "/round-trip.xml";
  WriteDocument(read.cues, ImportedStyle(read.style), kDefaultPosition, path);
  const StoredDocument document = ReadStoredDocument(path);
  for (std::size_t i = 0; i < read.cues.size(); ++i) {
    const Cue& before = read.cues[i];
    if (i >= document.cues.size()) throw WorkError(input + ": cue " + std::to_string(i + 1) + " lost");
    const Cue& after = document.cues[i];
    std::string difference;
    if (before.id != after.id) {
      difference = "id " + std::to_string(after.id);
    } else if (before.start_ms != after.start_ms || before.end_ms != after.end_ms) {
      difference = "times";
    } else if (before.text != after.text) {
      difference = "text \"" + orvel::reader::Utf16ToUtf8(after.text) + "\"";
    }
    if (!difference.empty()) {
      throw WorkError(input + ": cue " + std::to_string(i + 1) + " differs after the round trip: " + difference);
    }
  }
  std::cout << input << ": " << read.cues.size() << " cues came back unchanged\n";
  return 0;
}

}  // namespace tool
