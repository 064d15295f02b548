#include "disc/disc_export.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>

#include "cues.h"
#include "files.h"
#include "disc/bdn_writer.h"
#include "disc/frame_rate.h"
#include "disc/language.h"
#include "disc/pgs_writer.h"
#include "disc/spumux_writer.h"
#include "disc/video_format.h"
#include "disc/vobsub_library.h"
#include "format_support.h"
#include "ordered_pool.h"
#include "progress.h"
#include "stored_document.h"

namespace tool::disc {
namespace {

constexpr std::int32_t kSmallestPicture = 8;  // presentation graphics objects are at least 8 by 8

std::string Extension(const std::string& path) { return ToLower(std::filesystem::path(path).extension().string()); }

// NNNN.png, or NNNN_N.png for a frame's second picture.
bool IsNumberedPicture(const std::string& name) {
  if (name.size() < 8 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
  const std::string stem = name.substr(0, name.size() - 4);
  const std::size_t underscore = stem.find('_');
  const std::string number = stem.substr(0, underscore);
  return number.size() >= 4 && number.find_first_not_of("0123456789") == std::string::npos &&
         (underscore == std::string::npos ||
          (underscore + 1 < stem.size() && stem.find_first_not_of("0123456789", underscore + 1) == std::string::npos));
}

std::vector<EntryTime> TimesOf(const SharedDocument& document) {
  std::vector<EntryTime> times;
  times.reserve(document.entries.size());
  for (const orvel::SubtitleEntry& entry : document.entries) times.push_back({entry.start_time, entry.end_time});
  return times;
}

// The colours the engine draws with, straight-alpha 0xAARRGGBB: the render
// colours for face and border, the document's shadow colour, the document's
// alphas; a part the style leaves out is transparent, so that a palette
// spends no levels on it.
StyleColours StyleOf(const orvel::SubtitleStyle& style, const RenderColors& colors) {
  auto argb = [](std::uint32_t bgr, std::int32_t alpha, bool drawn) {
    return static_cast<std::uint32_t>(drawn ? alpha & 0xFF : 0) << 24 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) |
           (bgr >> 16 & 0xFF);
  };
  return {argb(colors.face, style.face_alpha, style.face_enable != 0),
          argb(colors.border, style.border_alpha, style.border_enable != 0),
          argb(style.shadow_color, style.shadow_alpha, style.shadow_enable != 0)};
}

std::unique_ptr<StreamWriter> MakeWriter(const std::string& document, const DiscOptions& options, std::int32_t width,
                                         std::int32_t height, const FrameRate& rate, const StyleColours& style) {
  const Language language = LanguageNamed(options.language);
  if (options.format == "vobsub") {
    if (width != 720 || (height != 576 && height != 480)) throw UsageError("--canvas: DVD takes 720x576 or 720x480");
    if (std::filesystem::path(options.output).extension() != ".idx") throw UsageError("-o: VobSub goes to a .idx file");
    if (!options.language.empty() && language.two.empty()) {
      throw UsageError("--language: '" + options.language + "' has no two-letter code, which a .idx needs");
    }
    return MakeVobSubWriter(options.output, width, height, style, options.language.empty() ? "und" : language.two);
  }
  if (options.format == "spumux") {
    if (width != 720 || (height != 576 && height != 480)) throw UsageError("--canvas: DVD takes 720x576 or 720x480");
    return std::make_unique<SpumuxWriter>(options.output, height, style);
  }
  if (options.format == "pgs") {
    if (BluRayVideoFormat(width, height, rate).empty()) {
      std::cerr << options.output << ": " << width << "x" << height << " at " << rate.name
                << " is no Blu-ray video format, which an authoring tool may refuse (there are " << BluRayVideoFormats()
                << ")\n";
    }
    if (!options.language.empty()) {
      std::cerr << options.output << ": a .sup has no language; give " << language.three
                << " to the muxer (mkvmerge --language 0:" << language.three << ")\n";
    }
    return std::make_unique<PgsWriter>(options.output, width, height, rate, style);
  }
  if (options.format == "bdn") {
    return std::make_unique<BdnWriter>(options.output, std::filesystem::path(document).stem().string(), width, height,
                                       rate, language.three);
  }
  throw UsageError("export: no writer for " + options.format);
}

}  // namespace

std::string DiscFormatOf(const std::string& output, const std::string& format_option) {
  if (!format_option.empty()) {
    if (format_option == "pgs" || format_option == "sup") return "pgs";
    if (format_option == "bdn" || format_option == "vobsub" || format_option == "spumux") return format_option;
    if (format_option == "srt" || format_option == "vtt") return "";
    throw UsageError("--format: pgs, bdn, vobsub, spumux, srt or vtt, not '" + format_option + "'");
  }
  const std::string extension = Extension(output);
  if (extension == ".sup") return "pgs";
  if (extension == ".idx") return "vobsub";
  return "";
}

namespace {

// `step` names what the work is doing, for a message when memory runs out.
int ExportSteps(const std::string& document, const DiscOptions& options, const char*& step) {
  const bool dvd = options.format == "vobsub" || options.format == "spumux";
  const auto [width, height] = options.canvas.value_or(dvd ? std::pair{720, 576} : std::pair{1920, 1080});
  if (width < kSmallestPicture || height < kSmallestPicture || width > 4096 || height > 4096) {
    throw UsageError("--canvas: presentation graphics take 8 to 4096 pixels each way");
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
  step = "planning the frames";
  Timeline timeline = PlanFrames(times);
  // BDN and spumux write a directory whose XML names its pictures: made whole beside it, then put in its place.
  std::unique_ptr<OutputDirectory> directory;
  DiscOptions into = options;
  if (options.format == "bdn" || options.format == "spumux") {
    const std::string xml = options.format + ".xml";
    directory = std::make_unique<OutputDirectory>(
        options.output, [xml](const std::string& name) { return name == xml || IsNumberedPicture(name); }, xml);
    into.output = directory->staging();
  }
  std::unique_ptr<StreamWriter> writer = MakeWriter(document, into, width, height, rate, style);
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
