#include "subtitle_input.h"

#include <iostream>
#include <new>

#include "files.h"
#include "text_decoding.h"

namespace tool {

bool IsSubtitleFile(const std::string& path, const Arguments& a) {
  if (a.Has("from")) return true;
  try {
    FormatOfPath(path);
    return true;
  } catch (const ToolError&) {
    return false;
  }
}

double FrameRateOption(const Arguments& a) {
  if (!a.Has("fps")) return 0;
  const auto fps = FrameRateOf(a.Get("fps"));
  if (!fps) throw UsageError("--fps " + a.Get("fps") + ": not a frame rate (such as 23.976, 25 or 29.97)");
  return *fps;
}

SubtitleInput ReadSubtitleFile(const std::string& path, const Arguments& a, bool keep_markup) {
  const TextFormat& format = a.Has("from") ? FormatNamed(a.Get("from")) : FormatOfPath(path);
  ReadReport report(path, a.Has("strict"), keep_markup);
  SubtitleInput input;
  const auto print_warnings = [&] {
    for (const std::string& warning : report.Warnings()) std::cerr << warning << "\n";
  };
  const char* step = "reading the file";
  try {
    std::string bytes = ReadFile(path);
    step = "decoding its text";
    DecodedText text = DecodeText(std::move(bytes), a.Get("encoding"), report);
    input.encoding = std::move(text.encoding);
    const double fps = FrameRateOption(a);
    step = "reading its cues";
    input.read =
        fps > 0 && format.read_at_rate ? format.read_at_rate(text.utf8, fps, report) : format.read(text.utf8, report);
  } catch (const std::bad_alloc&) {
    print_warnings();
    throw WorkError(path + ": out of memory " + step);
  } catch (const ToolError&) {
    print_warnings();
    throw;
  }
  print_warnings();
  input.skipped = report.skipped();
  if (input.read.cues.empty()) {
    throw WorkError(path + ": no readable cue" +
                    (input.skipped > 0 ? " (" + std::to_string(input.skipped) + " malformed ones skipped)" : ""));
  }
  return input;
}

}  // namespace tool
