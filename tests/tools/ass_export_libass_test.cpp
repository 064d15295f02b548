// The tool's ASS out, as libass reads and renders it.
#include <ass/ass.h>
#include <gtest/gtest.h>

#include <memory>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

struct LibraryDelete {
  void operator()(ASS_Library* library) const { ass_library_done(library); }
  void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
  void operator()(ASS_Track* track) const { ass_free_track(track); }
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
  std::string script = tool::WriteAss(cues, style);

  const std::unique_ptr<ASS_Library, LibraryDelete> library(ass_library_init());
  const std::unique_ptr<ASS_Renderer, LibraryDelete> renderer(ass_renderer_init(library.get()));
  ass_set_frame_size(renderer.get(), 320, 240);
  ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  const std::unique_ptr<ASS_Track, LibraryDelete> track(
      ass_read_memory(library.get(), script.data(), script.size(), nullptr));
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

}  // namespace
}  // namespace orvel::testing
