#include "title/subtitle_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/call_log.h"
#include "title/title_engine.h"

namespace orvel {
namespace {

using testing::CallNames;
using testing::LastCall;
using testing::LastRecord;
using testing::TakeCallNames;
using testing::TakeCalls;

// Differs from kBackground, so a pixel that was not written can be told from one that was filled.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;
constexpr std::uint32_t kBackground = 0xFF102030;

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(engine_.get(), nullptr) << "the recording engine must be on the library path";
    render_.canvas_width = 4;
    render_.canvas_height = 3;
    render_.background_color = kBackground;
    entries_.Append(5, WideString(ORVEL_WIDE("Hello\r\nWorld")), INT64_MIN, INT64_MAX, 0.5f, 0.5f);
    entries_.Append(6, WideString(), 10, 5, -0.25f, 2.0f);
    canvas_.HandOver(*engine_.get(), render_);  // as the load before
    TakeCalls();
  }

  HRESULT Draw(std::int32_t index, TitleHost* engine) {
    return RenderSubtitle(engine, render_, canvas_, entries_, index, pixels_.data(), &start_, &end_);
  }
  HRESULT Draw(std::int32_t index) { return Draw(index, engine_.get()); }

  // Counts the unbroken run of background pixels from the start and expects the remainder to be
  // untouched. A fill with a gap therefore fails here instead of giving a smaller count.
  std::size_t FilledPixels() const {
    std::size_t filled = 0;
    while (filled < pixels_.size() && pixels_[filled] == kBackground) ++filled;
    for (std::size_t i = filled; i < pixels_.size(); ++i) EXPECT_EQ(pixels_[i], kUntouched);
    return filled;
  }

  TitleEngine engine_;
  RenderSettings render_;
  EngineCanvas canvas_;
  SubtitleList entries_;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(16, kUntouched);
  std::int64_t start_ = 111, end_ = 222;
};

TEST_F(Render, DrawsOneEntryThroughTheEngineInOrderAndReturnsItsTimes) {
  EXPECT_EQ(Draw(0), S_OK);
  EXPECT_EQ(FilledPixels(), 12u);
  EXPECT_EQ(start_, INT64_MIN);
  EXPECT_EQ(end_, INT64_MAX);
  const auto calls = TakeCalls();
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{"GetPositionInfo", "SetPositionInfo", "PreTextFirst",
                                                        "PreTextSecond", "SetTitleText", "RenderToBuffer"}));
  EXPECT_EQ(LastCall(calls, "GetPositionInfo").arguments[0], 0);
  const auto position = LastRecord<TitlePositionInfo>(calls, "SetPositionInfo");
  // The position is scaled to 320 by 240 whatever the canvas size: 0.5 * 320 is 160 and 0.5 * 240
  // is 120, although this canvas is 4 by 3.
  EXPECT_EQ(position.x, 160.0f);
  EXPECT_EQ(position.y, 120.0f);
  const testing::Call& text = LastCall(calls, "SetTitleText");
  EXPECT_EQ(text.arguments[0], 0);
  EXPECT_EQ(text.arguments[1], 0);
  EXPECT_EQ(text.text, ORVEL_WIDE("Hello\r\nWorld"));
  const testing::Call& draw = LastCall(calls, "RenderToBuffer");
  EXPECT_EQ(draw.pixels, pixels_.data());
  EXPECT_EQ(draw.scale, 1.0f);
}

TEST_F(Render, PositionsAreScaledUnclampedAndTimesComeBackAsStored) {
  EXPECT_EQ(Draw(1), S_OK);
  const auto calls = TakeCalls();
  const auto position = LastRecord<TitlePositionInfo>(calls, "SetPositionInfo");
  // -0.25 * 320 is -80 and 2.0 * 240 is 480, both outside the 320 by 240 area and passed on as
  // they are.
  EXPECT_EQ(position.x, -80.0f);
  EXPECT_EQ(position.y, 480.0f);
  EXPECT_EQ(LastCall(calls, "SetTitleText").text, ORVEL_WIDE(""));
  EXPECT_EQ(start_, 10);
  EXPECT_EQ(end_, 5);
}

TEST_F(Render, RenderingTwiceRepeatsTheSameCalls) {
  Draw(0);
  const auto first = TakeCallNames();
  Draw(0);
  EXPECT_EQ(TakeCallNames(), first);
}

// The buffer holds the canvas of the call; an engine that still held the
// last load's, larger one, would draw past its end.
TEST_F(Render, ACanvasChangedSinceTheEngineGotOneIsHandedOverFirst) {
  const std::vector<std::string> kDrawing = {"GetPositionInfo", "SetPositionInfo", "PreTextFirst",
                                             "PreTextSecond",   "SetTitleText",    "RenderToBuffer"};
  std::vector<std::string> handed_over = {"GetCanvasInfo", "SetCanvasInfo"};
  handed_over.insert(handed_over.end(), kDrawing.begin(), kDrawing.end());
  render_.canvas_width = 2;
  EXPECT_EQ(Draw(5), E_INVALIDARG);  // nothing drawn, nothing handed over
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(Draw(0), S_OK);
  const auto calls = TakeCalls();
  EXPECT_EQ(CallNames(calls), handed_over);
  const auto canvas = LastRecord<TitleCanvasInfo>(calls, "SetCanvasInfo");
  EXPECT_EQ(canvas.width, 2);
  EXPECT_EQ(canvas.width_repeated, 2);
  EXPECT_EQ(canvas.height, 3);
  EXPECT_EQ(canvas.height_repeated, 3);
  EXPECT_EQ(canvas.width_scale, 2.0f / 320);
  EXPECT_EQ(canvas.height_scale, static_cast<float>(3.0 / 240));
  EXPECT_EQ(Draw(0), S_OK);  // the engine holds it now
  EXPECT_EQ(TakeCallNames(), kDrawing);
  render_.canvas_width = 0;  // no pixel: the engine must not draw for the old canvas either
  EXPECT_EQ(Draw(0), S_OK);
  EXPECT_EQ(LastRecord<TitleCanvasInfo>(TakeCalls(), "SetCanvasInfo").width, 0);

  EngineCanvas never_handed;  // an engine's own canvas is not the host's
  EXPECT_EQ(RenderSubtitle(engine_.get(), render_, never_handed, entries_, 0, pixels_.data(), &start_, &end_), S_OK);
  EXPECT_EQ(TakeCallNames(), handed_over);
}

TEST_F(Render, FailuresInTheirOrder) {
  struct Case {
    const char* what;
    bool buffer, start, end, engine;
    std::int32_t index;
    HRESULT result;
    std::size_t filled;
  };
  const Case cases[] = {
      {"null buffer, bad index, no engine", false, true, true, false, -1, E_POINTER, 0},
      {"null buffer", false, true, true, true, 0, E_POINTER, 0},
      {"null start", true, false, true, true, 0, E_POINTER, 0},
      {"null end", true, true, false, true, 0, E_POINTER, 0},
      {"no engine, bad index", true, true, true, false, -1, E_FAIL, 0},
      {"index -1", true, true, true, true, -1, E_INVALIDARG, 12},
      {"index == count", true, true, true, true, 2, E_INVALIDARG, 12},
      {"index INT32_MIN", true, true, true, true, INT32_MIN, E_INVALIDARG, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pixels_.assign(16, kUntouched);
    start_ = 111, end_ = 222;
    const HRESULT result =
        RenderSubtitle(c.engine ? engine_.get() : nullptr, render_, canvas_, entries_, c.index,
                       c.buffer ? pixels_.data() : nullptr, c.start ? &start_ : nullptr, c.end ? &end_ : nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(FilledPixels(), c.filled);
    EXPECT_EQ(start_, 111);
    EXPECT_EQ(end_, 222);
    EXPECT_TRUE(TakeCalls().empty());
  }
}

TEST_F(Render, EmptyListFillsTheBufferAndRefusesEveryIndex) {
  entries_.Begin(0);
  EXPECT_EQ(Draw(0), E_INVALIDARG);
  EXPECT_EQ(FilledPixels(), 12u);
}

TEST_F(Render, CanvasSizesWithoutAPositiveFittingProductFillNothing) {
  struct Case {
    std::int32_t width, height;
  };
  // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits, and INT32_MAX * 2 is beyond the
  // signed range. The others give zero or, for -4 by 3, a negative product.
  for (const Case& c : {Case{0, 0}, {4, 0}, {-4, 3}, {65536, 65536}, {INT32_MAX, 2}}) {
    SCOPED_TRACE(c.width);
    pixels_.assign(16, kUntouched);
    render_.canvas_width = c.width;
    render_.canvas_height = c.height;
    EXPECT_EQ(Draw(0), S_OK);  // still goes on to the engine
    EXPECT_EQ(FilledPixels(), 0u);
  }
}

}  // namespace
}  // namespace orvel
