/*
 * Keeps the table of formats and finds rows in it by format name or by file extension. Both
 * lookups and the list of names in their errors read the same table, so a new row reaches them
 * all.
 */
#include "text_formats.h"

#include "format_support.h"

namespace tool {
namespace {

std::string Names() {
  std::string names;
  for (const TextFormat& format : TextFormats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

}  // namespace

const std::vector<TextFormat>& TextFormats() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<TextFormat> formats = {
      {"srt", {"srt"}, ReadSrt, WriteSrt},
      {"vtt", {"vtt", "webvtt"}, ReadWebVtt, WriteWebVtt},
      {"ass", {"ass", "ssa"}, ReadAss, WriteAss},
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
