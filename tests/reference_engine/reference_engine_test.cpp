// The reference engine as a host drives it: loaded by name, records set, the
// title drawn into a buffer that is then inspected.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvel_kestrin_report.h"
#include "orvel_title_engine.h"
#include "support/test_platform.h"

namespace orvel {
namespace {

constexpr std::int32_t kWidth = 720, kHeight = 576;
constexpr std::uint32_t kBackground = 0xFF000000;
constexpr std::uint32_t kSentinel = 0x12345678;

class Library {
 public:
  Library() : handle_(dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(handle_ != nullptr ? dlsym(handle_, name) : nullptr);
  }

 private:
  void* handle_;
};

struct Box {
  std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  std::int32_t width() const { return right - left + 1; }
  std::int32_t height() const { return bottom - top + 1; }
  bool empty() const { return right < left; }
};

class ReferenceEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    auto get = library_.Find<GetTitleHostFunction>(kGetTitleHostName);
    release_ = library_.Find<ReleaseTitleHostFunction>(kReleaseTitleHostName);
    ASSERT_NE(get, nullptr) << "the reference engine must be on the library path";
    engine_ = get();
    ASSERT_NE(engine_, nullptr);
    TitleCanvasInfo canvas;
    engine_->GetCanvasInfo(&canvas);
    canvas.width = canvas.width_repeated = kWidth;
    canvas.height = canvas.height_repeated = kHeight;
    canvas.width_scale = kWidth / 320.0f;
    canvas.height_scale = kHeight / 240.0f;
    engine_->SetCanvasInfo(&canvas);
    Face(0x00FFFFFF, 255);  // white face, black outline, no shadow
    Border(true, 3, 0x00000000);
    Shadow(false, 0, 0, 0, 0);
    Text(u"Hello world");
    Place(160, 100);
  }
  void TearDown() override {
    if (engine_ != nullptr) release_(engine_);
  }

  void Face(std::uint32_t bgr, std::uint8_t alpha, bool enable = true) {
    TitleFaceInfo face;
    engine_->GetFaceInfo(0, 0, &face);
    face.enable = enable;
    face.color = face.color_repeated = bgr;
    face.alpha = alpha;
    engine_->SetFaceInfo(&face);
  }
  void Border(bool enable, std::int32_t size, std::uint32_t bgr) {
    TitleBorderInfo border;
    engine_->GetBorderInfo(0, 0, &border);
    border.enable = enable;
    border.size = size;
    border.color = border.color_repeated = bgr;
    border.alpha = 255;
    engine_->SetBorderInfo(&border);
  }
  void Shadow(bool enable, float dx, float dy, std::int32_t blur, std::int32_t fill) {
    TitleShadowInfo shadow;
    engine_->GetShadowInfo(0, 0, &shadow);
    shadow.enable = shadow.enable_repeated = enable;
    shadow.color = shadow.color_repeated = 0x000000FF;  // red, as 0x00BBGGRR
    shadow.alpha = 255;
    shadow.offset_x = dx;
    shadow.offset_y = dy;
    shadow.blur_radius = blur;
    shadow.fill = fill;
    engine_->SetShadowInfo(&shadow);
  }
  void Align(std::int32_t alignment) {
    TitleParagraphInfo paragraph{alignment};
    engine_->SetParagraphInfo(&paragraph);
  }
  void Aspect(float factor) {
    TitleAspectInfo aspect{factor};
    engine_->SetAspectInfo(&aspect);
  }
  void Text(const std::u16string& text) {
    text_ = text;
    engine_->SetTitleText(0, 0, reinterpret_cast<const OrvelWideChar*>(text_.c_str()));
  }
  void Place(float x, float y) {
    TitlePositionInfo position{x, y};
    engine_->SetPositionInfo(&position);
  }

  // Draws over the background; the pixels past the canvas are a sentinel.
  std::vector<std::uint32_t> Draw() {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, kBackground);
    pixels.resize(pixels.size() + 1024, kSentinel);
    EXPECT_EQ(engine_->RenderToBuffer(pixels.data(), 1.0f), S_OK);
    for (std::size_t i = kWidth * kHeight; i < pixels.size(); ++i) {
      if (pixels[i] != kSentinel) {
        ADD_FAILURE() << "written past the canvas";
        break;
      }
    }
    pixels.resize(kWidth * kHeight);
    return pixels;
  }

  static Box Bounds(const std::vector<std::uint32_t>& pixels, std::uint32_t background = kBackground) {
    Box box;
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        if (pixels[y * kWidth + x] == background) continue;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
    }
    return box;
  }

  Library library_;
  ReleaseTitleHostFunction release_ = nullptr;
  TitleHost* engine_ = nullptr;
  std::u16string text_;
};

// The bands of rows that hold ink, top to bottom: one per line of a drawing
// without outline.
std::vector<Box> LineBoxes(const std::vector<std::uint32_t>& pixels) {
  std::vector<Box> lines;
  bool open = false;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    Box row;
    for (std::int32_t x = 0; x < kWidth; ++x) {
      if (pixels[y * kWidth + x] == kBackground) continue;
      row.left = std::min(row.left, x), row.right = std::max(row.right, x);
    }
    if (row.empty()) {
      open = false;
      continue;
    }
    if (!open) lines.push_back(Box{row.left, y, row.right, y});
    Box& line = lines.back();
    line.left = std::min(line.left, row.left), line.right = std::max(line.right, row.right), line.bottom = y;
    open = true;
  }
  return lines;
}

// The third of the canvas a position lies in picks the point of the block it
// places, whatever the number of lines: top, middle or bottom; left, centre or right.
TEST_F(ReferenceEngine, ThePositionsThirdPicksThePointOfTheBlockItPlaces) {
  Border(false, 0, 0);
  const std::int32_t em = 58;  // 24 reference units at 2.4 pixels each
  const std::u16string texts[] = {u"Agy", u"Agy\nAgy Agy", u"Agy\nAgy Agy\nAgy"};
  for (const float x : {32.0f, 160.0f, 288.0f}) {
    for (const float y : {24.0f, 120.0f, 216.0f}) {
      SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
      Place(x, y);
      const std::int32_t px = static_cast<std::int32_t>(x * 2.25f), py = static_cast<std::int32_t>(y * 2.4f);
      std::vector<Box> boxes;
      for (const std::u16string& text : texts) {
        Text(text);
        const Box box = Bounds(Draw());
        ASSERT_FALSE(box.empty());
        if (x < 100) EXPECT_NEAR(box.left, px, 4);
        if (x > 200) EXPECT_NEAR(box.right, px, 4);
        if (x == 160) EXPECT_NEAR((box.left + box.right) / 2, px, 4);
        if (y < 80) EXPECT_NEAR(box.top, py + em / 6, em / 6);        // the line's top above the capitals
        if (y > 160) EXPECT_NEAR(box.bottom, py - em / 20, em / 20);  // the descender reaches the bottom
        if (y == 120) EXPECT_NEAR((box.top + box.bottom) / 2, py, em / 6);
        boxes.push_back(box);
      }
      for (const Box& box : boxes) {
        if (y < 80) EXPECT_EQ(box.top, boxes[0].top);
        if (y > 160) EXPECT_EQ(box.bottom, boxes[0].bottom);
        if (y == 120) EXPECT_NEAR(box.top + box.bottom, boxes[0].top + boxes[0].bottom, 3);
      }
    }
  }
}

// A block placed by its centre aligns its lines by the paragraph alignment;
// one placed by its left or right edge keeps them flush with that edge.
TEST_F(ReferenceEngine, LinesAlignInsideTheirBlock) {
  Border(false, 0, 0);
  Text(u"A longer first line\nshort");
  struct Case {
    float x;
    std::int32_t alignment;
    const char* flush;  // the edge both lines share
  };
  for (const Case& c : {Case{160, 0, "left"},
                        {160, 2, "right"},
                        {160, 6, "centre"},
                        {32, 2, "left"},
                        {32, 6, "left"},
                        {288, 0, "right"},
                        {288, 6, "right"}}) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.alignment));
    Place(c.x, 120);
    Align(c.alignment);
    const std::vector<Box> lines = LineBoxes(Draw());
    ASSERT_EQ(lines.size(), 2u);
    const std::string flush = c.flush;
    if (flush == "left") EXPECT_NEAR(lines[0].left, lines[1].left, 6);
    if (flush == "right") EXPECT_NEAR(lines[0].right, lines[1].right, 6);
    if (flush == "centre") EXPECT_NEAR(lines[0].left + lines[0].right, lines[1].left + lines[1].right, 8);
    if (c.x == 160)
      EXPECT_NEAR(std::min(lines[0].left, lines[1].left) + std::max(lines[0].right, lines[1].right), 720, 8);
  }
}

// Lines too long for the safe width wrap inside it into lines of about the
// same width, the shorter above; a block taller than the safe area is drawn smaller.
TEST_F(ReferenceEngine, LongLinesWrapEvenlyInsideTheSafeArea) {
  Border(false, 0, 0);
  Place(160, 216);
  Text(u"This sentence is too long for a line");
  std::vector<Box> lines = LineBoxes(Draw());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].width(), lines[1].width() + 4);
  EXPECT_GT(lines[0].width(), lines[1].width() * 3 / 4);
  for (const Box& line : lines) {
    EXPECT_GE(line.left, 36);
    EXPECT_LE(line.right, 720 - 36);
  }
  std::u16string tall;
  for (int i = 0; i < 12; ++i) tall += u"line\n";
  Text(tall);
  const Box box = Bounds(Draw());
  EXPECT_GE(box.top, 576 / 20);
  EXPECT_LE(box.bottom, 576 * 19 / 20);
  EXPECT_EQ(LineBoxes(Draw()).size(), 12u);
}

TEST_F(ReferenceEngine, TheOutlineLiesAroundTheFace) {
  Face(0x000000FF, 255);        // red face
  Border(true, 2, 0x00FF0000);  // blue outline
  const std::vector<std::uint32_t> pixels = Draw();
  int red = 0, blue = 0;
  for (std::uint32_t pixel : pixels) {
    red += pixel == 0xFFFF0000;
    blue += pixel == 0xFF0000FF;
  }
  EXPECT_GT(red, 300);
  EXPECT_GT(blue, 300);
  // Along any row through the text, the first pixel drawn is the outline's.
  const Box box = Bounds(pixels);
  const std::int32_t row = (box.top + box.bottom) / 2;
  for (std::int32_t x = box.left; x <= box.right; ++x) {
    const std::uint32_t pixel = pixels[row * kWidth + x];
    if (pixel == kBackground) continue;
    EXPECT_GT(pixel & 0xFF, (pixel >> 16) & 0xFF) << "x " << x;  // blue, not red
    break;
  }
}

TEST_F(ReferenceEngine, TheShadowIsDisplacedByItsOffsetAndSoftenedByItsBlur) {
  Face(0, 0, false);
  Border(false, 0, 0);
  Shadow(true, 0, 0, 0, 1);
  const Box still = Bounds(Draw());
  Shadow(true, 10, 5, 0, 1);  // reference units: 22.5 and 12 pixels
  const std::vector<std::uint32_t> sharp = Draw();
  const Box moved = Bounds(sharp);
  EXPECT_NEAR(moved.left - still.left, 22, 1);
  EXPECT_NEAR(moved.top - still.top, 12, 1);
  Shadow(true, 10, 5, 3, 1);
  const std::vector<std::uint32_t> soft = Draw();
  const auto partial = [](const std::vector<std::uint32_t>& pixels) {
    int count = 0;
    for (std::uint32_t pixel : pixels) {
      const std::uint32_t alpha = pixel >> 24, red = (pixel >> 16) & 0xFF;
      count += alpha == 0xFF && red > 8 && red < 247;  // red blended over black, partly
    }
    return count;
  };
  EXPECT_GT(partial(soft), 3 * partial(sharp));
  EXPECT_GT(Bounds(soft).width(), moved.width());
}

// Sizes a document may hold but no picture can show are drawn at the widest
// the engine draws, in bounded memory (the fuzzer found a border of 2^31
// asking for terabytes).
TEST_F(ReferenceEngine, OutlinesBlursAndOffsetsPastTheCanvasAreBounded) {
  Border(true, INT32_MAX, 0x00FF0000);
  const std::vector<std::uint32_t> widest_border = Draw();
  Border(true, 60, 0x00FF0000);  // 144 pixels: beyond the widest
  EXPECT_EQ(widest_border, Draw());

  Border(false, 0, 0);
  Shadow(true, 0, 0, INT32_MAX, 1);
  const std::vector<std::uint32_t> widest_blur = Draw();
  Shadow(true, 0, 0, 60, 1);
  EXPECT_EQ(widest_blur, Draw());

  Shadow(false, 0, 0, 0, 0);
  const std::vector<std::uint32_t> without_shadow = Draw();
  for (const float offset : {1e30f, -1e30f}) {
    Shadow(true, offset, offset, 3, 1);
    EXPECT_EQ(without_shadow, Draw()) << offset;
  }
}

TEST_F(ReferenceEngine, TheAspectFactorNarrowsTheText) {
  const std::int32_t normal = Bounds(Draw()).width();
  Aspect(0.75f);
  EXPECT_NEAR(Bounds(Draw()).width(), normal * 0.75, normal * 0.05);
  Aspect(0.0f);  // not positive: drawn at 1.0
  EXPECT_EQ(Bounds(Draw()).width(), normal);
  // A document's aspect terms reach any float; the engine draws within 1/16 to 16
  // (the fuzzer found advances of a factor near 3e9 overflowing a line's width).
  Aspect(3e9f);
  const std::vector<std::uint32_t> widest = Draw();
  Aspect(16.0f);
  EXPECT_EQ(widest, Draw());
  Aspect(1e-9f);
  const std::vector<std::uint32_t> narrowest = Draw();
  Aspect(1.0f / 16);
  EXPECT_EQ(narrowest, Draw());
}

TEST_F(ReferenceEngine, LineBreaksStackLinesAndLongLinesWrap) {
  const std::int32_t one = Bounds(Draw()).height();
  Text(u"Hello world\r\nHello world");
  EXPECT_GT(Bounds(Draw()).height(), 2 * one - 4);
  Text(u"Hello\nworld");
  EXPECT_GT(Bounds(Draw()).height(), 2 * one - 4);
  Text(u"A sentence that is far too long to stand on one line of a subtitle at this size");
  const Box wrapped = Bounds(Draw());
  EXPECT_GT(wrapped.height(), 2 * one - 4);
  EXPECT_GE(wrapped.left, 0);
  EXPECT_LT(wrapped.right, kWidth);
  // Noncharacters a document may hold still wrap and draw (the fuzzer found
  // U+FFFF taken for the end of the text by the line breaker).
  Text(u"Two\uFFFF lines \uFFFE of text that is far too long to stand on one line of a subtitle");
  EXPECT_GT(Bounds(Draw()).height(), 2 * one - 4);
}

TEST_F(ReferenceEngine, ABlockThatWouldLeaveTheCanvasIsMovedInside) {
  Place(318, 239);  // bottom right corner
  const Box box = Bounds(Draw());
  EXPECT_FALSE(box.empty());
  EXPECT_LT(box.right, kWidth);
  EXPECT_LT(box.bottom, kHeight);
  Place(-1000, -1000);
  EXPECT_GE(Bounds(Draw()).left, 0);
}

// A buffer of exactly the canvas, followed by a page that may not be touched:
// whatever the canvas, placement, outline and shadow, nothing is written past
// it. Where the record's two copies of a size differ, the smaller one counts.
TEST_F(ReferenceEngine, NothingIsWrittenPastTheCanvasItWasGiven) {
  struct Size {
    std::int32_t width, height, width_repeated, height_repeated;
  };
  const Size sizes[] = {{64, 64, 64, 64}, {64, 64, 720, 576}, {720, 576, 64, 64}, {1, 1, 1, 1},
                        {7, 5, 7, 5},     {64, 1, 64, 1},     {1, 64, 1, 64}};
  const float places[][2] = {{160, 100}, {318, 239}, {0, 0}, {-1000, 5000}, {1e9f, 1e9f}};
  Border(true, 12, 0x00000000);
  Shadow(true, 40, 40, 6, 1);
  Text(u"Hello world\nand a second, longer line \u4E2D\u6587");
  for (const Size& size : sizes) {
    TitleCanvasInfo canvas;
    engine_->GetCanvasInfo(&canvas);
    canvas.width = size.width, canvas.width_repeated = size.width_repeated;
    canvas.height = size.height, canvas.height_repeated = size.height_repeated;
    canvas.width_scale = kWidth / 320.0f;  // the drawing's size, not the canvas's
    canvas.height_scale = kHeight / 240.0f;
    engine_->SetCanvasInfo(&canvas);
    const std::size_t count = static_cast<std::size_t>(std::min(size.width, size.width_repeated)) *
                              static_cast<std::size_t>(std::min(size.height, size.height_repeated));
    for (const auto& place : places) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " / " << size.width_repeated << "x"
                                        << size.height_repeated << " at " << place[0] << ", " << place[1]);
      testing::GuardedPixels pixels(count);
      std::fill_n(pixels.data(), count, kBackground);
      Place(place[0], place[1]);
      EXPECT_EQ(engine_->RenderToBuffer(pixels.data(), 1.0f), S_OK);
      if (count == 64 * 64 && place[0] == 318) {
        EXPECT_NE(std::count(pixels.data(), pixels.data() + count, kBackground), 64 * 64);  // it drew
      }
    }
  }
}

// Only what the canvas can show is laid out: a text far longer than the
// canvas draws exactly what a start of it that is still too long draws (both
// at the smallest size a block too tall for the canvas takes).
TEST_F(ReferenceEngine, TextBeyondTheCanvasIsCutWithoutChangingWhatShows) {
  struct Case {
    const char* what;
    std::u16string huge, visible_start;
  };
  std::u16string many_lines, long_words, spaces = u"start";
  for (int i = 0; i < 10000; ++i) many_lines += u"line " + std::u16string(1, u'0' + i % 10) + u"\n";
  for (int i = 0; i < 100000; ++i) long_words += u"lorem ipsum ";
  spaces += std::u16string(200000, u' ') + u"end";
  const Case cases[] = {
      {"10,000 lines", many_lines, many_lines.substr(0, 8 * 40)},
      {"a megabyte of words in one paragraph", long_words, long_words.substr(0, 12 * 400)},
      {"200,000 spaces in a line", spaces, spaces.substr(0, 100000)},
  };
  Place(160, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text(c.huge);
    const std::vector<std::uint32_t> huge = Draw();
    Text(c.visible_start);
    EXPECT_EQ(huge, Draw());
    EXPECT_FALSE(Bounds(huge).empty());
  }
}

TEST_F(ReferenceEngine, NothingIsDrawnWithFaceBorderAndShadowDisabled) {
  Face(0, 255, false);
  Border(false, 3, 0);
  Shadow(false, 3, 3, 3, 1);
  EXPECT_TRUE(Bounds(Draw()).empty());
}

TEST_F(ReferenceEngine, TheSameRecordsDrawTheSamePixels) {
  Shadow(true, 2, 2, 2, 0);
  Text(u"Deterministic \u00E9\u4E2D\u6587");
  EXPECT_EQ(Draw(), Draw());
}

// Drawn again and again, a title blends over what each canvas holds, also
// where that differs from the last draw in a few pixels or everywhere, as a
// first draw over the same canvas does.
TEST_F(ReferenceEngine, RepeatedDrawsFollowWhatTheCanvasHolds) {
  Shadow(true, 2, 2, 2, 0);
  Face(0x0080FF40, 200);
  Text(u"Again and again \u00E9");
  const auto over = [&](std::vector<std::uint32_t> canvas) {
    EXPECT_EQ(engine_->RenderToBuffer(canvas.data(), 1.0f), S_OK);
    return canvas;
  };
  std::vector<std::vector<std::uint32_t>> canvases(4, std::vector<std::uint32_t>(kWidth * kHeight, kBackground));
  std::fill(canvases[1].begin(), canvases[1].end(), 0u);
  for (std::size_t i = 0; i < canvases[2].size(); ++i) canvases[2][i] = static_cast<std::uint32_t>(i * 2654435761u);
  const Box box = Bounds(over(canvases[0]));
  ASSERT_FALSE(box.empty());
  canvases[3][(box.top + box.bottom) / 2 * kWidth + (box.left + box.right) / 2] = 0x80FFFFFFu;  // one pixel apart
  // What a first draw makes of each canvas: another text in between draws the title anew.
  std::vector<std::vector<std::uint32_t>> expected;
  for (const auto& canvas : canvases) {
    Text(u"something else");
    over(canvas);
    Text(u"Again and again \u00E9");
    expected.push_back(over(canvas));
  }
  for (const int which : {0, 0, 1, 0, 2, 2, 3, 0, 3, 1}) {
    SCOPED_TRACE(which);
    EXPECT_EQ(over(canvases[which]) == expected[which], true);
  }
}

TEST_F(ReferenceEngine, EnginesOnSeveralThreadsDrawIndependently) {
  Text(u"Threads \u00E9\u4E2D");
  const std::vector<std::uint32_t> expected = Draw();
  auto get = library_.Find<GetTitleHostFunction>(kGetTitleHostName);
  std::vector<std::thread> threads;
  std::atomic<int> differing{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      TitleHost* engine = get();
      TitleCanvasInfo canvas;
      engine_->GetCanvasInfo(&canvas);
      engine->SetCanvasInfo(&canvas);
      TitleFaceInfo face;
      TitleBorderInfo border;
      TitleShadowInfo shadow;
      TitlePositionInfo position;
      engine_->GetFaceInfo(0, 0, &face);
      engine_->GetBorderInfo(0, 0, &border);
      engine_->GetShadowInfo(0, 0, &shadow);
      engine_->GetPositionInfo(0, &position);
      engine->SetFaceInfo(&face);
      engine->SetBorderInfo(&border);
      engine->SetShadowInfo(&shadow);
      engine->SetPositionInfo(&position);
      engine->SetTitleText(0, 0, reinterpret_cast<const OrvelWideChar*>(text_.c_str()));
      std::vector<std::uint32_t> pixels(kWidth * kHeight);
      for (int round = 0; round < 10; ++round) {
        std::fill(pixels.begin(), pixels.end(), kBackground);
        engine->RenderToBuffer(pixels.data(), 1.0f);
        differing += pixels != expected;
      }
      release_(engine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

TEST_F(ReferenceEngine, TheFontReportNamesFacesAndUncoveredCharacters) {
  auto describe = library_.Find<KestrinDescribeFontsFunction>(KESTRIN_DESCRIBE_FONTS);
  ASSERT_NE(describe, nullptr);
  TitleFontInfo font;
  engine_->GetFontInfo(0, 0, &font);
  struct Report {
    std::vector<std::string> families;
    std::vector<std::int32_t> fallbacks;
    std::vector<std::uint32_t> missing;
  } report;
  const std::u16string text = u"Arial text \u4E2D\u6587 \U0010FFFD";
  const std::int32_t uncovered = describe(
      &font, reinterpret_cast<const std::uint16_t*>(text.c_str()),
      [](void* context, const KestrinFontRun* run) {
        static_cast<Report*>(context)->families.push_back(run->family);
        static_cast<Report*>(context)->fallbacks.push_back(run->fallback);
      },
      [](void* context, std::uint32_t code_point, std::int32_t) {
        static_cast<Report*>(context)->missing.push_back(code_point);
      },
      &report);
  EXPECT_EQ(uncovered, 1);
  EXPECT_EQ(report.missing, std::vector<std::uint32_t>{0x10FFFD});
  ASSERT_GE(report.families.size(), 2u);
  EXPECT_EQ(report.families[0], "Liberation Sans");  // metric-compatible with Arial
  EXPECT_EQ(report.fallbacks[0], 0);
  EXPECT_EQ(report.fallbacks[1], 1);  // the CJK characters come from a fallback face
}

}  // namespace
}  // namespace orvel
