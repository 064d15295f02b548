// render: every entry drawn through a reading host, as PNG files.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "files.h"
#include "ordered_pool.h"
#include "picture_files.h"
#include "progress.h"
#include "reading_host.h"
#include "stacking.h"
#include "stored_document.h"

namespace tool {
namespace {

std::string PictureName(std::int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "entry-%04d.png", index);
  return name;
}

}  // namespace

int Render(const Arguments& a) {
  const std::string directory = a.Required("o");
  const auto [width, height] = Canvas(a);
  const SharedDocument document = ReadSharedDocument(a.Input());
  const std::int32_t count = static_cast<std::int32_t>(document.entries.size());
  const RenderColors colors = Colors(a).value_or(ColorsOf(document.style));
  const std::vector<std::int32_t> stacked = StackOffsetsOf(document, width, height, colors, Jobs(a));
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
  // A picture of an earlier render of all entries is replaced or removed; one of another entry stays beside --index.
  OutputDirectory pictures(directory, [&](const std::string& name) {
    if (a.Has("index")) return name == PictureName(indices.front());
    return name.size() > 10 && name.rfind("entry-", 0) == 0 && name.compare(name.size() - 4, 4, ".png") == 0 &&
           name.find_first_not_of("0123456789", 6) == name.size() - 4;
  });
  std::unique_ptr<ContactSheet> sheet;
  if (a.Has("sheet"))
    sheet = std::make_unique<ContactSheet>(width, height, static_cast<std::int32_t>(indices.size()), 4, 4);
  Progress progress(static_cast<std::int32_t>(indices.size()));
  // One reading host a thread, all drawing from the one document; a picture comes back only for the sheet.
  const ScratchDirectory scratch(true);
  RunInOrder<std::vector<std::uint32_t>>(
      indices.size(), Jobs(a),
      [&]() -> std::function<std::vector<std::uint32_t>(std::size_t)> {
        auto host = std::make_shared<ReadingHost>(document, scratch.path(), width, height, colors);
        // A canvas a thread, drawn again for each entry: a fresh one would map its memory anew every time.
        auto canvas = std::make_shared<std::vector<std::uint32_t>>();
        return [&, host, canvas](std::size_t n) {
          std::vector<std::uint32_t>& pixels = *canvas;
          host->Render(indices[n], pixels);
          // A stacked entry's picture is coded moved, not moved and read again; only the sheet needs it moved.
          const std::int32_t offset = stacked[static_cast<std::size_t>(indices[n])];
          WritePng(pictures.staging() + "/" + PictureName(indices[n]), pixels, width, height, offset,
                   colors.background);
          if (!sheet) return std::vector<std::uint32_t>{};
          MoveRows(pixels, width, height, offset, colors.background);
          return pixels;
        };
      },
      [&](std::size_t n, std::vector<std::uint32_t>&& pixels) {
        if (sheet) sheet->Place(static_cast<std::int32_t>(n), pixels);
        progress.Step(static_cast<std::int32_t>(n + 1));
      });
  pictures.Commit();
  if (sheet) sheet->Write(a.Get("sheet"));
  std::cout << directory << ": " << indices.size() << " pictures" << (sheet ? ", sheet " + a.Get("sheet") : "") << "\n";
  return 0;
}

}  // namespace tool
