// The exports of the newer text formats as independent readers take them:
// ffmpeg for MicroDVD, SubViewer, SBV and SAMI; for TTML the imsc package (an
// IMSC1 processor, installed by scripts/install-deps.sh) and xmllint against
// the structure the export promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "format_test_support.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

const std::string kImscDir = std::string(ORVEL_TEST_SOURCE_DIR) + "/tools/imsc";

tool::Cues Sample() {
  tool::Cues cues(3);
  cues[0].id = 1, cues[0].start_ms = 1000, cues[0].end_ms = 2500, cues[0].text = u"Fish & chips\n<not a tag> 5 < 6";
  cues[1].id = 2, cues[1].start_ms = 4000, cues[1].end_ms = 6000, cues[1].text = u"Caf\u00e9 \u4e2d\u6587 | / x";
  cues[1].placement = tool::PlacementOfNumpad(8);
  cues[2].id = 3, cues[2].start_ms = 3723040, cues[2].end_ms = 3725000, cues[2].text = u"Late";
  return cues;
}

std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The cues as ffmpeg reads them, written out as SRT (whose line breaks inside a cue, CR LF, become LF).
std::string FfmpegSrt(const std::string& path, const std::string& format) {
  const CommandRun run =
      RunCommand("(ffmpeg -v error -nostdin -f " + format + " -i '" + path + "' -f srt - 2>/dev/null)");
  std::string srt = run.output;
  srt.erase(std::remove(srt.begin(), srt.end(), '\r'), srt.end());
  return srt;
}

TEST(TextExportReaders, FfmpegReadsMicroDvdSubViewerSbvAndSami) {
  TempDir dir;
  const tool::Cues cues = Sample();
  struct Case {
    const char* what;
    std::string file;
    std::string format;
    std::string written;
    std::string srt;
  };
  const std::string exact =
      "1\n00:00:01,000 --> 00:00:02,500\nFish & chips\n<not a tag> 5 < 6\n\n"
      "2\n00:00:04,000 --> 00:00:06,000\nCaf\u00e9 \u4e2d\u6587 | / x\n\n"
      "3\n01:02:03,040 --> 01:02:05,000\nLate\n\n";
  const Case cases[] = {
      {"MicroDVD at 25 frames a second", "out.sub", "microdvd", tool::WriteMicroDvdAt(cues, {}, 25),
       "1\n00:00:01,000 --> 00:00:02,520\nFish & chips\n<not a tag> 5 < 6\n\n"
       "2\n00:00:04,000 --> 00:00:06,000\nCaf\u00e9 \u4e2d\u6587 / / x\n\n"
       "3\n01:02:03,040 --> 01:02:05,000\nLate\n\n"},
      {"SubViewer 2", "out.sub", "subviewer", tool::WriteSubViewer(cues, {}), exact},
      {"SBV", "out.sbv", "subviewer", tool::WriteSbv(cues, {}), exact},
      // ffmpeg shows references other than &nbsp; as they are.
      {"SAMI", "out.smi", "sami", tool::WriteSami(cues, {}),
       "1\n00:00:01,000 --> 00:00:02,500\nFish & chips\n&lt;not a tag> 5 &lt; 6\n\n"
       "2\n00:00:04,000 --> 00:00:06,000\nCaf\u00e9 \u4e2d\u6587 | / x\n\n"
       "3\n01:02:03,040 --> 01:02:05,000\nLate\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FfmpegSrt(Write(dir, c.file, c.written), c.format), c.srt) << c.written;
  }
}

TEST(TextExportReaders, TheImscProcessorShowsTheTtmlExport) {
  if (!std::filesystem::exists(kImscDir + "/node_modules/imsc")) {
    GTEST_SKIP() << "the imsc package is not installed (scripts/install-deps.sh installs it)";
  }
  TempDir dir;
  SubtitleStyle white;  // as the tool's documents are, which the check takes the body's colour for
  tool::Apply(tool::ToolStyle(), white);
  const std::string path = Write(dir, "out.ttml", tool::WriteTtml(Sample(), white));
  const CommandRun run = RunCommand("node " + kImscDir + "/check.js '" + path + "'");
  EXPECT_EQ(run.output,
            "0 -\n"
            "1 [5,10] after Fish & chips\\n<not a tag> 5 < 6\n"
            "2.5 -\n"
            "4 [5,10] before Caf\u00e9 \u4e2d\u6587 | / x\n"
            "6 -\n"
            "3723.04 [5,10] after Late\n"
            "3725 -\n");
}

TEST(TextExportReaders, XmllintFindsTheTtmlExportsStructure) {
  TempDir dir;
  tool::Cues cues = Sample();
  cues[2].placement.row = tool::Row::kMiddle, cues[2].placement.x = 0.3f, cues[2].placement.y = 0.4f;
  const std::string path = Write(dir, "out.ttml", tool::WriteTtml(cues, {}));
  const CommandRun good = RunCommand("xmllint --noout --relaxng " + kImscDir + "/ttml_export.rng '" + path + "'");
  EXPECT_EQ(good.exit_code, 0) << good.output;
  // The schema is no formality: a region without its extent fails it.
  std::string text = ReadBytes(path);
  text.replace(text.find(" tts:extent="), 1, " x");
  const CommandRun bad =
      RunCommand("xmllint --noout --relaxng " + kImscDir + "/ttml_export.rng '" + Write(dir, "bad.ttml", text) + "'");
  EXPECT_NE(bad.exit_code, 0) << bad.output;
}

}  // namespace
}  // namespace orvel::testing
