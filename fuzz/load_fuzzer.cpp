// Feeds arbitrary bytes to a reading host as a subtitle document, then draws
// every entry it found through the recording engine.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/subtitle_document.h"
#include "host/subtitle_host.h"

namespace {

std::string InputPath() { return "/tmp/orvel-fuzz-" + std::to_string(getpid()) + ".xml"; }

// What a load of `path` and a read of it give, as comparable bytes.
std::string LoadedWith(const std::string& path, const orvel::xml::LoadInParts& parts) {
  orvel::xml::XmlDocumentHelper document;
  const HRESULT loaded = document.LoadFileA(path.c_str(), parts);
  std::string read(reinterpret_cast<const char*>(&loaded), sizeof loaded);
  orvel::SubtitleStyle style;
  orvel::SubtitleList entries;
  if (loaded != S_OK || !orvel::ReadDocument(document, style, entries)) return read;
  const auto append = [&read](const auto& value) { read.append(reinterpret_cast<const char*>(&value), sizeof value); };
  for (const orvel::SubtitleEntry& e : entries) {
    append(e.id), append(e.start_time), append(e.end_time), append(e.position_x), append(e.position_y);
    append(e.text.size());
    read.append(reinterpret_cast<const char*>(e.text.data()), e.text.size() * sizeof(e.text[0]));
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Held for the whole run, so that hosts do not load and unload it every time.
  dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_LOCAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = InputPath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  // A UTF-16 document cut into several parts (its UTF-8 is about half its
  // size) wherever its bytes allow must read as it does parsed in one piece.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE &&
      LoadedWith(path, {"Subtitle", size / 16 + 1}) != LoadedWith(path, {})) {
    __builtin_trap();
  }
  orvel::Orvel_Subtitle host;
  constexpr std::int32_t kWidth = 32, kHeight = 24;
  host.SetCanvasSize(kWidth, kHeight, 0);
  host.LoadFromFileA(path.c_str());
  std::int32_t count = 0;
  if (host.GetSubtitleCount(&count) != S_OK) count = 0;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (std::int32_t i = 0; i < std::min(count, 256); ++i) {
    std::int64_t start = 0, end = 0;
    host.RenderSubtitle(i, pixels.data(), &start, &end);
  }
  return 0;
}
