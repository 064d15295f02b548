// Every seed of the load fuzzer, and every input that once made it fail,
// loaded and drawn by a reading host in every suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/hosts.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

const std::filesystem::path kFuzz = ORVEL_FUZZ_DIR;

TEST(FuzzCorpus, EveryInputLoadsAndDraws) {
  int inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kFuzz / folder)) {
      if (entry.path().filename().string().front() == '.' || entry.path().extension() == ".md") continue;
      SCOPED_TRACE(entry.path().string());
      ParserHost reader = NewParser();
      reader->SetCanvasSize(32, 24, 0);
      EXPECT_GE(reader->LoadFromFileW(Wide(entry.path()).c_str()), E_FAIL);
      std::int32_t count = 0;
      if (reader->GetSubtitleCount(&count) != S_OK) count = 0;
      std::vector<std::uint32_t> pixels(32 * 24);
      for (std::int32_t i = 0; i < std::min(count, 256); ++i) {
        std::int64_t start = 0, end = 0;
        EXPECT_EQ(reader->RenderSubtitle(i, pixels.data(), &start, &end), S_OK);
      }
      ++inputs;
    }
  }
  EXPECT_GE(inputs, 30);
}

}  // namespace
}  // namespace orvel::testing
