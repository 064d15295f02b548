// Saves a document, loads it back and draws its entry: exit code 0 when the
// installed library and the engine beside it do all of that.
#include <cstdio>
#include <string>
#include <vector>

#include "orvel_subtitle.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "consumer.xml";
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
  std::printf("saved %d, loaded %d, rendered %d, %zu pixels drawn\n", saved, loaded, rendered, drawn);
  return saved == S_OK && loaded == S_OK && rendered == S_OK && drawn > 0 && end == 1000 ? 0 : 1;
}
