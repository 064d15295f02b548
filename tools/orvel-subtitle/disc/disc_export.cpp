#include "disc/disc_export.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>

#include "cues.h"
#include "files.h"
#include "disc/frame_rate.h"
#include "disc/picture_directory_writer.h"
#include "ordered_pool.h"
#include "progress.h"
#include "stacking.h"
#include "stored_document.h"

namespace tool::disc {
namespace {

constexpr std::int32_t kSmallestPicture = 8;  // presentation graphics objects are at least 8 by 8

std::vector<EntryTime> TimesOf(const SharedDocument& document) {
  std::vector<EntryTime> times;
  times.reserve(document.entries.size());
  for (const orvel::reader::Entry& entry : document.entries) times.push_back({entry.start_time, entry.end_time});
  return times;
}

// The colours the engine draws with, straight-alpha 0xAARRGGBB: the render
// colours for face and border, the document's shadow colour, the document's
// alphas; a part the style leaves out is transparent, so that a palette
// spends no levels on it.
StyleColours StyleOf(const orvel::reader::Style& style, const RenderColors& colors) {
  auto argb = [](std::uint32_t bgr, std::int32_t alpha, bool drawn) {
    return static_cast<std::uint32_t>(drawn ? alpha & 0xFF : 0) << 24 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) |
           (bgr >> 16 & 0xFF);
  };
  return {argb(colors.face, style.face_alpha, style.face_enable != 0),
          argb(colors.border, style.border_alpha, style.border_enable != 0),
          argb(style.shadow_color, style.shadow_alpha, style.shadow_enable != 0)};
}

// `step` names what the work is doing, for a message when memory runs out.
int ExportSteps(const std::string& document, const DiscOptions& options, const char*& step) {
  const DiscFormat& format = *options.format;
  const auto [width, height] = options.canvas.value_or(format.dvd ? std::pair{720, 576} : std::pair{1920, 1080});
  if (width < kSmallestPicture || height < kSmallestPicture || width > 4096 || height > 4096) {
    throw UsageError("--canvas: presentation graphics take 8 to 4096 pixels each way");
  }
  if (format.dvd && (width != 720 || (height != 576 && height != 480))) {
    throw UsageError("--canvas: DVD takes 720x576 or 720x480");
  }
  const FrameRate rate = FrameRateNamed(options.frame_rate.empty() ? "23.976" : options.frame_rate);
  std::vector<EntryTime> times;
  StyleColours style{};
  RenderColors colors;
  const SharedDocument shared = ReadSharedDocument(document);
  colors = options.colors.value_or(ColorsOf(shared.style));
  colors.background = 0;  // streams are transparent around the text
  times = TimesOf(shared);
  style = StyleOf(shared.style, colors);
  // How far each entry's picture moves to stand clear of others at its place.
  const std::vector<std::int32_t> stacked = StackOffsetsOf(shared, width, height, colors, options.jobs);
  step = "planning the frames";
  Timeline timeline = PlanFrames(times);
  // BDN and spumux write a directory whose XML names its pictures: made whole beside it, then put in its place.
  std::unique_ptr<OutputDirectory> directory;
  WriterSettings settings{options.output,
                          std::filesystem::path(document).stem().string(),
                          width,
                          height,
                          rate,
                          style,
                          options.language,
                          LanguageNamed(options.language)};
  if (!format.directory_xml.empty()) {
    const std::string xml(format.directory_xml);
    directory = std::make_unique<OutputDirectory>(
        options.output, [xml](const std::string& name) { return name == xml || IsNumberedPicture(name); }, xml);
    settings.output = directory->staging();
  }
  std::unique_ptr<StreamWriter> writer = format.make(settings);
  for (const Frame& frame : timeline.frames) writer->Check(frame);
  writer->Plan(timeline);
  for (const std::string& note : timeline.notes) std::cerr << document << ": " << note << "\n";

  // Entries whose pictures reach the canvas's edge, where the engine cuts what lies past it.
  // An entry shown in several frames may be drawn on several threads at once.
  std::vector<std::atomic<bool>> at_edge(times.size());
  Progress progress(static_cast<std::int32_t>(timeline.frames.size()), "drawing");
  const ScratchDirectory scratch(true);
  step = "drawing and coding the frames";
  RunInOrder<std::string>(
      timeline.frames.size(), options.jobs,
      [&]() -> std::function<std::string(std::size_t)> {
        auto reader = std::make_shared<ReadingHost>(shared, scratch.path(), width, height, colors);
        auto pixels = std::make_shared<std::vector<std::uint32_t>>();
        return [&, reader, pixels](std::size_t index) {
          const Frame& frame = timeline.frames[index];
          std::vector<Picture> pictures;
          reader->Need(frame.entries);
          for (std::int32_t entry : frame.entries) {
            reader->Render(entry, *pixels);
            MoveRows(*pixels, width, height, stacked[static_cast<std::size_t>(entry)], 0);
            pictures.push_back(CropToDrawn(*pixels, width, height, kSmallestPicture));
            const Box& box = pictures.back().box;
            if (!box.empty() && (box.x == 0 || box.y == 0 || box.right() == width || box.bottom() == height)) {
              at_edge[static_cast<std::size_t>(entry)].store(true, std::memory_order_relaxed);
            }
          }
          return writer->Encode(index, frame, std::move(pictures));
        };
      },
      [&](std::size_t index, std::string&& encoded) {
        writer->Append(index, timeline.frames[index], std::move(encoded));
        progress.Step(static_cast<std::int32_t>(index + 1));
      });
  step = "writing the output";
  writer->Finish();
  if (directory) directory->Commit();
  for (std::size_t entry = 0; entry < at_edge.size(); ++entry) {
    if (at_edge[entry].load(std::memory_order_relaxed)) {
      std::cerr << document << ": entry " << entry
                << ": its picture reaches the edge of the canvas and is cut there (a shorter line, a smaller font or "
                   "a larger --canvas would show it whole)\n";
    }
  }
  std::cout << options.output << ": " << timeline.frames.size() << " frames for " << times.size() << " entries\n";
  return 0;
}

}  // namespace

int ExportDisc(const std::string& document, const DiscOptions& options) {
  const char* step = "reading the document";
  try {
    return ExportSteps(document, options, step);
  } catch (const std::bad_alloc&) {
    throw WorkError(options.output + ": out of memory " + step);
  }
}

}  // namespace tool::disc
