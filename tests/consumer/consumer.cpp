// Saves a document, loads it back and draws its entry: exit code 0 when the
// installed library and the engine it finds do all of that. With
// --stand-in-engine the engine found draws nothing, so no pixel is expected.
//   consumer [DOCUMENT [--stand-in-engine]]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <objbase.h>
#endif

#include "orvel_subtitle.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "consumer.xml";
  const bool expect_pixels = !(argc > 2 && std::strcmp(argv[2], "--stand-in-engine") == 0);
#if defined(_WIN32)
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // documents go through the COM DOM
#endif
  IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
  writer->AddSubtitle(1, ORVEL_WIDE("Installed"), 0, 1000, 0.5f, 0.8f);
  const HRESULT saved = writer->SaveToFileA(path.c_str());
  ReleaseSubtitleDumperHost(writer);

  IOrvel_SubtitleParser* reader = GetSubtitleParserHost();
  reader->SetCanvasSize(320, 240, 0);
  reader->SetRenderColors(0x00FFFFFF, 0xFF000000, 0);
  const HRESULT loaded = reader->LoadFromFileA(path.c_str());  // E_FAIL without an engine
  std::vector<std::uint32_t> pixels(320 * 240);
  std::int64_t start = 0, end = 0;
  const HRESULT rendered = reader->RenderSubtitle(0, pixels.data(), &start, &end);
  std::size_t drawn = 0;
  for (std::uint32_t pixel : pixels) drawn += pixel != 0xFF000000;
  ReleaseSubtitleParserHost(reader);
#if defined(_WIN32)
  CoUninitialize();
#endif
  std::printf("saved %d, loaded %d, rendered %d, %zu pixels drawn\n", static_cast<int>(saved), static_cast<int>(loaded),
              static_cast<int>(rendered), drawn);
  return saved == S_OK && loaded == S_OK && rendered == S_OK && (drawn > 0 || !expect_pixels) && end == 1000 ? 0 : 1;
}
