#include "text_formats.h"

#include "format_support.h"

namespace tool {
namespace {

// A .sub file is MicroDVD or SubViewer; its first line tells which.
ReadResult ReadSubAt(std::string_view text, double fps, ReadReport& report) {
  return IsSubViewerText(text) ? ReadSubViewer(text, report) : ReadMicroDvdAt(text, fps, report);
}
ReadResult ReadSub(std::string_view text, ReadReport& report) { return ReadSubAt(text, 0, report); }

std::string Names() {
  std::string names;
  for (const TextFormat& format : TextFormats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

}  // namespace

const std::vector<TextFormat>& TextFormats() {
  static const std::vector<TextFormat> formats = {
      {"srt", {"srt"}, ReadSrt, WriteSrt},
      {"vtt", {"vtt", "webvtt"}, ReadWebVtt, WriteWebVtt},
      {"ass", {"ass", "ssa"}, ReadAss, WriteAss},
      {"microdvd", {"sub"}, ReadSub, WriteMicroDvd, ReadSubAt, WriteMicroDvdAt},
      {"subviewer", {}, ReadSubViewer, WriteSubViewer},
      {"sbv", {"sbv"}, ReadSubViewer, WriteSbv},
      {"sami", {"smi", "sami"}, ReadSami, WriteSami},
      {"ttml", {"ttml", "dfxp"}, ReadTtml, WriteTtml},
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
  const std::string extension = ToLower(dot == std::string::npos ? "" : path.substr(dot + 1));
  for (const TextFormat& format : TextFormats()) {
    for (std::string_view known : format.extensions) {
      if (known == extension) return format;
    }
  }
  throw UsageError(path + ": the extension names no known format (" + Names() + "); name it with --from or --to");
}

}  // namespace tool
