// render: every entry drawn through a reading host, as PNG files.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "ordered_pool.h"
#include "picture_files.h"
#include "progress.h"
#include "reading_host.h"
#include "stored_document.h"

namespace tool {

int Render(const Arguments& a) {
  const std::string directory = a.Required("o");
  const auto [width, height] = Canvas(a);
  std::int32_t count = 0;
  RenderColors colors;
  {
    const StoredDocument document = ReadStoredDocument(a.Input());
    count = static_cast<std::int32_t>(document.cues.size());
    colors = Colors(a).value_or(ColorsOf(document.style));
  }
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
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (!std::filesystem::is_directory(directory)) throw WorkError(directory + ": not a directory");
  std::unique_ptr<ContactSheet> sheet;
  if (a.Has("sheet"))
    sheet = std::make_unique<ContactSheet>(width, height, static_cast<std::int32_t>(indices.size()), 4, 4);
  Progress progress(static_cast<std::int32_t>(indices.size()));
  // One reading host a thread; a picture comes back only for the sheet.
  RunInOrder<std::vector<std::uint32_t>>(
      indices.size(), Jobs(a),
      [&]() -> std::function<std::vector<std::uint32_t>(std::size_t)> {
        auto host = std::make_shared<ReadingHost>(a.Input(), width, height, colors);
        // A canvas a thread, drawn again for each entry: a fresh one would map its memory anew every time.
        auto canvas = std::make_shared<std::vector<std::uint32_t>>();
        return [&, host, canvas](std::size_t n) {
          std::vector<std::uint32_t>& pixels = *canvas;
          host->Render(indices[n], pixels);
          char name[32];
          std::snprintf(name, sizeof name, "entry-%04d.png", indices[n]);
          WritePng((std::filesystem::path(directory) / name).string(), pixels, width, height);
          return sheet ? pixels : std::vector<std::uint32_t>{};
        };
      },
      [&](std::size_t n, std::vector<std::uint32_t>&& pixels) {
        if (sheet) sheet->Place(static_cast<std::int32_t>(n), pixels);
        progress.Step(static_cast<std::int32_t>(n + 1));
      });
  if (sheet) sheet->Write(a.Get("sheet"));
  std::cout << directory << ": " << indices.size() << " pictures" << (sheet ? ", sheet " + a.Get("sheet") : "") << "\n";
  return 0;
}

}  // namespace tool
