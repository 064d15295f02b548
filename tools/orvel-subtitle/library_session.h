// The library as the tool uses it: through the public header only. Writing
// goes through a writing host; reading renders each entry through a reading
// host and asks the reference engine what it was given, since a reading host
// keeps its entries' texts to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cues.h"
#include "orvel_kestrin_report.h"
#include "orvel_subtitle.h"

namespace tool {

// Every setter of the writing interface; unset options keep the defaults.
struct StyleOptions {
  std::optional<std::u16string> font_name;
  std::optional<float> font_height;
  std::optional<bool> bold, italic;
  std::optional<std::uint8_t> charset;
  std::optional<bool> face, border, shadow, shadow_fill;
  std::optional<std::uint32_t> face_color, border_color, shadow_color, shadow_direction, alignment;
  std::optional<std::int32_t> face_alpha, border_alpha, shadow_alpha, border_size;
  std::optional<std::pair<float, float>> shadow_offset;
};

// Saves the cues (unpositioned ones at `position`) as a subtitle document.
void WriteDocument(const Cues& cues, const StyleOptions& style, std::pair<float, float> position,
                   const std::string& path);

struct RenderColors {
  std::uint32_t face = 0x00FFFFFF, background = 0xFF000000, border = 0x00000000;
};

struct Entry {
  Cue cue;
  const void* font = nullptr;  // the engine's TitleFontInfo record, while the reader lives
};

class DocumentReader {
 public:
  DocumentReader(const std::string& path, std::int32_t width, std::int32_t height, RenderColors colors);
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  std::int32_t count() const { return count_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  IOrvel_SubtitleParser& host() { return *host_; }

  // Draws entry `index` into `pixels` (width * height) and reports it.
  Entry Render(std::int32_t index, std::vector<std::uint32_t>& pixels);
  // The engine's font report for a text in a font record; the number uncovered.
  std::int32_t DescribeFonts(const void* font, const std::u16string& text, KestrinRunCallback on_run,
                             KestrinMissingCallback on_missing, void* context) const;

 private:
  IOrvel_SubtitleParser* host_ = nullptr;
  void* engine_library_ = nullptr;
  KestrinLastTitleFunction last_title_ = nullptr;
  KestrinDescribeFontsFunction describe_fonts_ = nullptr;
  std::int32_t width_, height_, count_ = 0;
};

}  // namespace tool
