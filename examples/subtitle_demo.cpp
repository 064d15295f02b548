// A small client of the public header: a writing host saves a styled list of
// subtitles, and a reading host loads it and draws every entry.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "orvel_subtitle.h"
#include "png_file.h"

namespace {

// A code without a case here, such as E_OUTOFMEMORY, comes out as "other". Each result is a string
// literal, so callers have nothing to free.
const char* Outcome(HRESULT result) {
  switch (result) {
    case S_OK:
      return "S_OK";
    case S_FALSE:
      return "S_FALSE (nothing read)";
    case E_FAIL:
      return "E_FAIL";
    case E_POINTER:
      return "E_POINTER";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    default:
      return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "demo-subtitles.xml";
  constexpr std::int32_t kWidth = 720, kHeight = 576;

  {
    // The writer lives only in this block: its owner releases the host at the closing brace, after
    // the save and before the reading host is created.
    OrvelDumperHost writer(GetSubtitleDumperHost());
    writer->SetFontName(ORVEL_WIDE("Arial"));
    writer->SetFontHeight(28.0f);
    writer->SetFontBold(1);
    writer->SetFaceColor(0x00FFFFFF);
    writer->SetBorderSize(2);
    writer->SetShadowEnable(1);
    writer->SetShadowOffset(2.0f, 2.0f);
    writer->SetAlignment(6);
    writer->BeginSubtitleList(3);
    writer->AddSubtitle(1, ORVEL_WIDE("Hello, world."), 0, 2000, 0.5f, 0.9f);
    writer->AddSubtitle(2, ORVEL_WIDE("Two lines\nof text."), 2500, 5000, 0.5f, 0.85f);
    // Each addition returns the entry count after it, not a result code, so the last one gives the
    // total for the report.
    const std::int32_t count = writer->AddSubtitle(3, ORVEL_WIDE("Caf\u00E9 \u4E2D\u6587"), 5500, 8000, 0.5f, 0.9f);
    std::printf("writer: %d entries, SaveToFileA(%s) -> %s\n", count, path.c_str(),
                Outcome(writer->SaveToFileA(path.c_str())));
  }

  OrvelParserHost reader(GetSubtitleParserHost());
  reader->SetCanvasSize(kWidth, kHeight, 0);
  // Colours are 0x00BBGGRR: a white face and a black outline over dark grey.
  reader->SetRenderColors(0x00FFFFFF, 0xFF303030, 0x00000000);
  std::printf("reader: LoadFromFileA -> %s\n", Outcome(reader->LoadFromFileA(path.c_str())));

  std::uint8_t face = 0, border = 0, shadow = 0;
  std::int32_t face_alpha = 0, count = 0;
  reader->GetFaceEnable(&face);
  reader->GetBorderEnable(&border);
  reader->GetShadowEnable(&shadow);
  reader->GetFaceAlpha(&face_alpha);
  std::printf("reader: face %d, border %d, shadow %d, face alpha %d\n", face, border, shadow, face_alpha);
  // A failed call counts as zero entries, whatever it left in the variable.
  if (reader->GetSubtitleCount(&count) != S_OK) count = 0;
  std::printf("reader: %d entries\n", count);

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  // The second condition runs the body once even for an empty list, so the output still shows what
  // rendering index 0 gives; with three entries the loop covers 0, 1 and 2.
  for (std::int32_t index = 0; index < count || index == 0; ++index) {
    std::int64_t start = 0, end = 0;
    const HRESULT result = reader->RenderSubtitle(index, pixels.data(), &start, &end);
    std::size_t drawn = 0;
    // Counts the pixels that differ from the background passed to SetRenderColors, so the two
    // values must change together. A title pixel of exactly that colour is not counted.
    for (std::uint32_t pixel : pixels) drawn += pixel != 0xFF303030;
    std::printf("render %d -> %s", index, Outcome(result));
    if (result == S_OK) {
      const std::string picture = path + "-" + std::to_string(index) + ".png";
      // The casts match %lld, because std::int64_t is plain long on some platforms.
      std::printf(", %lld..%lld, %zu pixels drawn, %s", static_cast<long long>(start), static_cast<long long>(end),
                  drawn, orvel::png::WritePng(picture, pixels, kWidth, kHeight) ? picture.c_str() : "no picture");
    }
    std::printf("\n");
  }
  return 0;
}
