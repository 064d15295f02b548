// The tool's ASS out, as libass reads and renders it.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "style_options.h"

#include "format_test_support.h"

namespace orvel::testing {
namespace {

struct LibraryDelete {
  void operator()(ASS_Library* library) const { ass_library_done(library); }
  void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
  void operator()(ASS_Track* track) const { ass_free_track(track); }
};

// libass reading `script` to draw it on the 320 by 240 canvas; `track` is null when it cannot.
struct LibassCanvas {
  explicit LibassCanvas(std::string script) {
    ass_set_frame_size(renderer.get(), 320, 240);
    ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    track.reset(ass_read_memory(library.get(), script.data(), script.size(), nullptr));
  }
  const std::unique_ptr<ASS_Library, LibraryDelete> library{ass_library_init()};
  const std::unique_ptr<ASS_Renderer, LibraryDelete> renderer{ass_renderer_init(library.get())};
  std::unique_ptr<ASS_Track, LibraryDelete> track;
};

// The exported script as libass reads and draws it on the 320 by 240 canvas.
TEST(AssFormat, ExportIsWhatLibassDrawsWhereTheDocumentSays) {
  SubtitleStyle style;
  style.face_color = 0x0000FF00;  // green
  style.face_alpha = 255;
  style.border_size = 2;
  style.alignment = 0;
  tool::Cues cues(2);
  cues[0] = {7, 1000, 2500, u"Left, top\nsecond line", tool::PlacementOfPosition(0.1f, 0.1f)};
  cues[1] = {9, 3000, 4000, u"Low", tool::PlacementOfPosition(0.5f, 0.8f)};
  std::string script = tool::WriteAssOnFrame(cues, style, {}, {320, 240});

  const LibassCanvas libass(script);
  const auto& renderer = libass.renderer;
  const auto& track = libass.track;
  ASSERT_TRUE(track) << script;
  ASSERT_EQ(track->n_events, 2) << script;
  EXPECT_EQ(track->events[0].Start, 1000);
  EXPECT_EQ(track->events[0].Duration, 1500);
  EXPECT_EQ(track->events[1].Start, 3000);
  ASSERT_EQ(track->n_styles, 2);                           // libass's own default, then ours
  EXPECT_EQ(track->styles[1].PrimaryColour, 0x00FF0000u);  // libass keeps RRGGBBAA
  EXPECT_EQ(track->styles[1].Outline, 2.0);

  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool face_colour = false;
  };
  const auto drawn = [&](long long time) {
    Box box;
    int change = 0;
    for (ASS_Image* image = ass_render_frame(renderer.get(), track.get(), time, &change); image != nullptr;
         image = image->next) {
      // The ink: pixels of some coverage, not the bitmap's padding.
      for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
          if (image->bitmap[y * image->stride + x] < 16) continue;
          box.left = std::min(box.left, image->dst_x + x), box.top = std::min(box.top, image->dst_y + y);
          box.right = std::max(box.right, image->dst_x + x), box.bottom = std::max(box.bottom, image->dst_y + y);
        }
      }
      box.face_colour |= image->color == 0x00FF0000u;
    }
    return box;
  };
  const Box first = drawn(1500);
  EXPECT_NEAR(first.left, 32, 4);                   // 0.1 of 320, less the outline
  EXPECT_NEAR(first.top, 24, 6);                    // the block's top at 0.1 of 240
  EXPECT_GT(first.bottom - first.top, 3 * 24 / 2);  // two lines of 24
  EXPECT_TRUE(first.face_colour);
  const Box second = drawn(3500);
  EXPECT_NEAR((second.left + second.right) / 2, 160, 4);
  EXPECT_NEAR(second.bottom, 192, 6) << script;  // the block's bottom at 0.8 of 240
  EXPECT_LT(drawn(2700).right, 0);               // nothing between the cues

  // Read back by the tool: the same texts, times and places.
  EXPECT_EQ(ReadWith(tool::ReadAss, "out.ass", script).cues,
            "1 1000-2500 Left, top\nsecond line @7 @(0.10,0.10)|2 3000-4000 Low @(0.50,0.80)");
}

// Ink of every image libass draws at `time` on a frame of `width` by `height`,
// and whether the text's colour differs from its outline's.
struct Drawing {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool face_unlike_outline = false;
};

Drawing Draw(ASS_Renderer* renderer, ASS_Track* track, long long time) {
  Drawing d;
  std::uint32_t face = 0, outline = 0;
  int change = 0;
  for (ASS_Image* image = ass_render_frame(renderer, track, time, &change); image != nullptr; image = image->next) {
    if (image->type == ASS_Image::IMAGE_TYPE_CHARACTER) face = image->color;
    if (image->type == ASS_Image::IMAGE_TYPE_OUTLINE) outline = image->color;
    for (int y = 0; y < image->h; ++y) {
      for (int x = 0; x < image->w; ++x) {
        if (image->bitmap[y * image->stride + x] < 16) continue;
        d.left = std::min(d.left, image->dst_x + x), d.top = std::min(d.top, image->dst_y + y);
        d.right = std::max(d.right, image->dst_x + x), d.bottom = std::max(d.bottom, image->dst_y + y);
      }
    }
  }
  d.face_unlike_outline = face != outline;
  return d;
}

// In the tool's style and at the default place, as an SRT imports: libass
// draws white on black inside the safe area of HD and PAL frames, the bottom
// of one and two lines at the same height, and stacks a cue that starts while
// another shows above it.
TEST(AssFormat, DefaultCuesAreDrawnInsideTheSafeAreaAndStack) {
  SubtitleStyle style;
  tool::Apply(tool::ToolStyle(), style);
  const auto place = tool::PlacementOfPosition(tool::kDefaultPosition.first, tool::kDefaultPosition.second);
  const tool::Cues cues = {
      {1, 1000, 2000, u"One line", place},
      {2, 3000, 4000, u"Two lines\nof a cue", place},
      {3, 5000, 7000, u"Shown first", place},
      {4, 6000, 8000, u"Shown second", place},
      {5, 9000, 10000,
       u"A line far too long to stand on one line of a subtitle, even of a wide one, which wraps into two or more",
       place}};
  const std::string script = tool::WriteAss(cues, style);
  const std::unique_ptr<ASS_Library, LibraryDelete> library(ass_library_init());
  const std::unique_ptr<ASS_Track, LibraryDelete> track(
      ass_read_memory(library.get(), const_cast<char*>(script.data()), script.size(), nullptr));
  ASSERT_TRUE(track) << script;
  for (const auto [width, height] : {std::pair{720, 576}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::unique_ptr<ASS_Renderer, LibraryDelete> renderer(ass_renderer_init(library.get()));
    ass_set_frame_size(renderer.get(), width, height);
    ass_set_storage_size(renderer.get(), width, height);
    ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    std::vector<Drawing> drawn;
    for (const long long time : {1500, 3500, 5500, 6500, 9500}) {
      drawn.push_back(Draw(renderer.get(), track.get(), time));
      const Drawing& d = drawn.back();
      EXPECT_GE(d.left, width / 20) << time;
      EXPECT_GE(d.top, height / 20) << time;
      EXPECT_LE(d.right, width - width / 20) << time;
      EXPECT_LE(d.bottom, height - height / 20) << time;
      EXPECT_TRUE(d.face_unlike_outline) << time;
    }
    const int one_line = drawn[0].bottom - drawn[0].top + 1;
    EXPECT_GE(one_line, height * 4 / 100);
    EXPECT_LE(one_line, height * 75 / 1000);
    EXPECT_NEAR(drawn[0].bottom, height * 9 / 10, height / 50);
    EXPECT_NEAR(drawn[1].bottom, drawn[0].bottom, height / 100);
    EXPECT_GT(drawn[3].bottom - drawn[3].top, 2 * one_line) << script;  // the second stands above the first
    EXPECT_GT(drawn[4].bottom - drawn[4].top, 3 * one_line / 2);        // wrapped into two lines
  }
}

// Written for the frame it is drawn on, the outline is as wide across as it
// is high, the document's border times the frame's height over 240, as the
// engine draws it; so is the shadow's depth, and its reach across by the width.
TEST(AssFormat, LibassDrawsTheOutlineAndShadowAsTheEngineOnTheFrame) {
  SubtitleStyle style;
  tool::Apply(tool::ToolStyle(), style);
  style.border_size = 2;
  style.shadow_enable = 1;
  style.shadow_offset_x = style.shadow_offset_y = 3;
  const auto place = tool::PlacementOfPosition(tool::kDefaultPosition.first, tool::kDefaultPosition.second);
  const tool::Cues cues = {{1, 1000, 2000, u"Number HIJ", place}};
  const std::unique_ptr<ASS_Library, LibraryDelete> library(ass_library_init());
  for (const auto [width, height] : {std::pair{720, 576}, std::pair{1920, 1080}, std::pair{1920, 800}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::string script = tool::WriteAssOnFrame(cues, style, {}, {width, height});
    const std::unique_ptr<ASS_Track, LibraryDelete> track(
        ass_read_memory(library.get(), script.data(), script.size(), nullptr));
    ASSERT_TRUE(track) << script;
    const std::unique_ptr<ASS_Renderer, LibraryDelete> renderer(ass_renderer_init(library.get()));
    ass_set_frame_size(renderer.get(), width, height);
    ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    struct Box {
      int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    } face, outline, shadow;
    int change = 0;
    for (ASS_Image* image = ass_render_frame(renderer.get(), track.get(), 1500, &change); image != nullptr;
         image = image->next) {
      Box& box = image->type == ASS_Image::IMAGE_TYPE_CHARACTER ? face
                 : image->type == ASS_Image::IMAGE_TYPE_OUTLINE ? outline
                                                                : shadow;
      for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
          if (image->bitmap[y * image->stride + x] < 128) continue;
          box.left = std::min(box.left, image->dst_x + x), box.top = std::min(box.top, image->dst_y + y);
          box.right = std::max(box.right, image->dst_x + x), box.bottom = std::max(box.bottom, image->dst_y + y);
        }
      }
    }
    ASSERT_GE(face.right, 0) << script;
    const double border = 2.0 * height / 240, depth = 3.0 * height / 240, reach = 3.0 * width / 320;
    EXPECT_NEAR(face.left - outline.left, border, 1.5) << script;
    EXPECT_NEAR(outline.right - face.right, border, 1.5);
    EXPECT_NEAR(face.top - outline.top, border, 1.5);
    EXPECT_NEAR(outline.bottom - face.bottom, border, 1.5);
    EXPECT_NEAR(shadow.left - outline.left, reach, 1.5);
    EXPECT_NEAR(shadow.bottom - outline.bottom, depth, 1.5);
  }
}

// A second named style, as convert carries it from a script: libass draws
// the line that uses it in that style's colour, italic, and the others not.
TEST(AssFormat, LibassDrawsALineInItsOwnNamedStyle) {
  SubtitleStyle style;
  style.face_color = 0x00FFFFFF;
  style.face_alpha = 255;
  tool::NamedStyle sign;
  sign.name = "Sign";
  sign.face = 0x0000FFFF;  // yellow, as &HAABBGGRR
  sign.italic = true;
  sign.numpad = 8;
  tool::Cues cues(2);
  cues[0] = {1, 1000, 2000, u"Plain", tool::PlacementOfPosition(0.5f, 0.9f)};
  cues[1] = {2, 3000, 4000, u"Sign", tool::PlacementOfPosition(0.5f, 0.9f)};
  cues[1].style = "Sign";
  std::string script = tool::WriteAssStyled(cues, style, {sign});

  const LibassCanvas libass(script);
  const auto& renderer = libass.renderer;
  const auto& track = libass.track;
  ASSERT_TRUE(track) << script;
  ASSERT_EQ(track->n_styles, 3) << script;  // libass's own default, then ours
  ASSERT_EQ(track->n_events, 2) << script;
  const ASS_Style& first = track->styles[track->events[0].Style];
  const ASS_Style& second = track->styles[track->events[1].Style];
  EXPECT_STREQ(first.Name, "Default");
  EXPECT_FALSE(first.Italic);
  EXPECT_STREQ(second.Name, "Sign");
  EXPECT_TRUE(second.Italic);
  EXPECT_EQ(second.PrimaryColour, 0xFFFF0000u);  // libass keeps RRGGBBAA

  // The colours of the face libass draws at each time.
  const auto faces = [&](long long time) {
    std::vector<std::uint32_t> colours;
    int change = 0;
    for (ASS_Image* image = ass_render_frame(renderer.get(), track.get(), time, &change); image != nullptr;
         image = image->next) {
      if (image->color != 0x00000000u && image->color != 0x00000080u) colours.push_back(image->color);
    }
    return colours;
  };
  EXPECT_EQ(faces(1500), std::vector<std::uint32_t>{0xFFFFFF00u});
  EXPECT_EQ(faces(3500), std::vector<std::uint32_t>{0xFFFF0000u});
}

}  // namespace
}  // namespace orvel::testing
