// Feeds arbitrary bytes to one subtitle file reader (ORVEL_FUZZ_FORMAT: srt,
// vtt, ass, microdvd, sbv, sami or ttml) as the tool's import does, forgiving and strict, then writes
// the cues back in the same format and reads that again.
#include <cstdint>
#include <string>

#include "host/subtitle_style.h"
#include "text_decoding.h"
#include "text_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tool::TextFormat& format = tool::FormatNamed(ORVEL_FUZZ_FORMAT);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const bool strict : {false, true}) {
    try {
      tool::ReadReport report("fuzz", strict);
      const tool::DecodedText text = tool::DecodeText(bytes, "", report);
      const tool::ReadResult read = format.read(text.utf8, report);
      report.Warnings();
      orvel::SubtitleStyle style;
      tool::Apply(read.style, style);
      const std::string written = format.write(read.cues, style);
      tool::ReadReport again("fuzz", false);
      format.read(written, again);
    } catch (const tool::ToolError&) {
      // strict reading refuses the first malformed cue
    }
  }
  return 0;
}
