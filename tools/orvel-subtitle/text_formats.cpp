#include "text_formats.h"

#include <algorithm>

#include "format_support.h"

namespace tool {
namespace {

// A .sub file is MicroDVD or SubViewer; its first line tells which.
ReadResult ReadSubAt(std::string_view text, double fps, ReadReport& report) {
  return IsSubViewerText(text) ? ReadSubViewer(text, report) : ReadMicroDvdAt(text, fps, report);
}
ReadResult ReadSub(std::string_view text, ReadReport& report) { return ReadSubAt(text, 0, report); }

constexpr unsigned kStyles = kItalic | kBold | kUnderline | kColor | kAnyColor | kWithinLine;

std::string Names() {
  std::string names;
  for (const TextFormat& format : TextFormats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

bool IsBlankText(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

}  // namespace

std::string LeaveOutUnwritable(Cues& cues) {
  std::string empty, backwards;
  std::size_t empty_count = 0, backwards_count = 0;
  const auto name = [](std::string& list, std::size_t& count, std::size_t index) {
    if (++count <= 10) list += (list.empty() ? "" : ", ") + std::to_string(index);
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (IsBlankText(cues[i].text)) {
      name(empty, empty_count, i);
    } else if (cues[i].end_ms <= cues[i].start_ms) {
      name(backwards, backwards_count, i);
    } else {
      if (kept != i) cues[kept] = std::move(cues[i]);
      ++kept;
      continue;
    }
  }
  cues.resize(kept);
  const auto part = [](const std::string& list, std::size_t count, const char* what) {
    if (count == 0) return std::string();
    return std::to_string(count) + (count == 1 ? " entry " : " entries ") + what + " (entry " + list +
           (count > 10 ? ", ..." : "") + ")";
  };
  std::string note = part(empty, empty_count, "without text");
  const std::string second = part(backwards, backwards_count, "ending at or before the start");
  if (!second.empty()) note += (note.empty() ? "" : ", ") + second;
  return note.empty() ? note : note + " left out: a strict reader refuses them";
}

const std::vector<TextFormat>& TextFormats() {
  static const std::vector<TextFormat> formats = {
      {"srt", {"srt"}, ReadSrt, WriteSrt, kStyles | kPlacement},
      {"vtt", {"vtt", "webvtt"}, ReadWebVtt, WriteWebVtt, (kStyles & ~kAnyColor) | kPlacement | kPoint},
      {"ass",
       {"ass", "ssa"},
       ReadAss,
       WriteAss,
       kStyles | kPlacement | kPoint | kNamedStyles,
       nullptr,
       nullptr,
       WriteAssStyled,
       WriteAssOnFrame},
      {"microdvd", {"sub"}, ReadSub, WriteMicroDvd, kStyles & ~kWithinLine, ReadSubAt, WriteMicroDvdAt},
      {"subviewer", {}, ReadSubViewer, WriteSubViewer},
      {"sbv", {"sbv"}, ReadSubViewer, WriteSbv},
      {"sami", {"smi", "sami"}, ReadSami, WriteSami, kStyles},
      {"ttml",
       {"ttml", "dfxp"},
       ReadTtml,
       WriteTtml,
       kStyles | kPlacement | kPoint | kNamedStyles,
       nullptr,
       nullptr,
       WriteTtmlStyled},
  };
  return formats;
}

const TextFormat& FormatNamed(const std::string& name) {
  for (const TextFormat& format : TextFormats()) {
    if (format.name == name) return format;
    for (std::string_view extension : format.extensions) {
      if (extension == name) return format;
    }
  }
  throw UsageError("unknown format '" + name + "' (" + Names() + ")");
}

const TextFormat& FormatOfPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // Takes what follows the last dot: "Film.EN.SRT" gives "srt". Without a dot the extension is
  // empty and matches no row.
  const std::string extension = ToLower(dot == std::string::npos ? "" : path.substr(dot + 1));
  for (const TextFormat& format : TextFormats()) {
    for (std::string_view known : format.extensions) {
      if (known == extension) return format;
    }
  }
  throw UsageError(path + ": the extension names no known format (" + Names() + "); name it with --from or --to");
}

}  // namespace tool
