// render: every entry drawn through a reading host, as PNG files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "png_file.h"
#include "reading_host.h"
#include "stored_document.h"

namespace tool {
namespace {

// A progress bar on standard error, only for a terminal and only once the
// work has taken more than a moment.
class Progress {
 public:
  explicit Progress(std::int32_t total) : total_(total), terminal_(isatty(2) != 0) {}
  ~Progress() {
    if (shown_) std::fprintf(stderr, "\n");
  }
  void Step(std::int32_t done) {
    if (!terminal_ || std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(300)) return;
    shown_ = true;
    const int filled = total_ > 0 ? static_cast<int>(30L * done / total_) : 30;
    std::fprintf(stderr, "\rrendering %d/%d [%s%s]", done, total_, std::string(filled, '#').c_str(),
                 std::string(30 - filled, ' ').c_str());
  }

 private:
  std::int32_t total_;
  bool terminal_, shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int Render(const Arguments& a) {
  const std::string directory = a.Required("o");
  const auto [width, height] = Canvas(a);
  const RenderColors colors = Colors(a);
  const std::int32_t count = static_cast<std::int32_t>(ReadStoredDocument(a.Input()).cues.size());
  std::vector<std::int32_t> indices;
  if (a.Has("index")) {
    const long index = Number(a.Get("index"), "index");
    if (index < 0 || index >= count) {
      throw WorkError("--index " + a.Get("index") + ": the document has entries 0 to " + std::to_string(count - 1));
    }
    indices.push_back(static_cast<std::int32_t>(index));
  } else {
    for (std::int32_t i = 0; i < count; ++i) indices.push_back(i);
  }
  ReadingHost host(a.Input(), width, height, colors);
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (!std::filesystem::is_directory(directory)) throw WorkError(directory + ": not a directory");
  std::unique_ptr<ContactSheet> sheet;
  if (a.Has("sheet")) sheet = std::make_unique<ContactSheet>(width, height, static_cast<std::int32_t>(indices.size()), 4, 4);
  Progress progress(static_cast<std::int32_t>(indices.size()));
  std::vector<std::uint32_t> pixels;
  for (std::size_t n = 0; n < indices.size(); ++n) {
    host.Render(indices[n], pixels);
    char name[32];
    std::snprintf(name, sizeof name, "entry-%04d.png", indices[n]);
    WritePng((std::filesystem::path(directory) / name).string(), pixels, width, height);
    if (sheet) sheet->Place(static_cast<std::int32_t>(n), pixels);
    progress.Step(static_cast<std::int32_t>(n + 1));
  }
  if (sheet) sheet->Write(a.Get("sheet"));
  std::cout << directory << ": " << indices.size() << " pictures" << (sheet ? ", sheet " + a.Get("sheet") : "") << "\n";
  return 0;
}

}  // namespace tool
