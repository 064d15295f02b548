// Every seed and regression of the reader fuzzers, read as the fuzzers read them.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/subtitle_style.h"
#include "support/temp_dir.h"
#include "text_decoding.h"
#include "text_formats.h"

namespace orvel::testing {
namespace {

TEST(ReaderCorpusReplay, EveryInputReadsWritesAndReadsAgain) {
  int inputs = 0;
  for (const char* name : {"srt", "vtt", "ass", "microdvd", "sbv", "sami", "ttml"}) {
    const tool::TextFormat& format = tool::FormatNamed(name);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVEL_FUZZ_DIR) + "/readers/" + name)) {
      SCOPED_TRACE(entry.path().string());
      ++inputs;
      tool::ReadReport report(entry.path().string(), false);
      const tool::DecodedText text = tool::DecodeText(ReadBytes(entry.path()), "", report);
      const tool::ReadResult read = format.read(text.utf8, report);
      SubtitleStyle style;
      tool::Apply(read.style, style);
      tool::ReadReport again("written", false);
      const tool::ReadResult reread = format.read(format.write(read.cues, style), again);
      EXPECT_EQ(reread.cues.size(), read.cues.size());
      EXPECT_EQ(again.skipped(), 0u);
    }
  }
  EXPECT_GE(inputs, 20);
}

}  // namespace
}  // namespace orvel::testing
