// Load and save of whole documents: the library beside pugixml doing the same
// work on the same file (walking every Subtitle into entries; building the
// same tree and saving it in UTF-16 with a byte order mark beside the target,
// then forcing the file to storage, moving it over the target and forcing the
// directory to storage, as every library save does; and the same save without
// flush and move).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvel_subtitle.h"
#include "side_by_side.h"
#include "text/utf8.h"
#include "workload.h"

namespace bench {

std::size_t PugixmlEntries(const std::string& path) {
  pugi::xml_document document;
  document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
  std::vector<Entry> entries;
  const pugi::xml_node list = document.child("Title").child("SubtitleList");
  for (pugi::xml_node subtitle : list.children("Subtitle")) {
    const std::u16string text = orvel::Utf8ToUtf16(subtitle.attribute("String").value());
    entries.push_back({subtitle.attribute("Id").as_int(), text, subtitle.attribute("StartTime").as_llong(),
                       subtitle.attribute("EndTime").as_llong(), subtitle.attribute("PositionX").as_float(),
                       subtitle.attribute("PositionY").as_float()});
  }
  benchmark::DoNotOptimize(entries.data());
  return entries.size();
}

namespace {

void LoadLibrary(benchmark::State& state) {
  const std::string path = DocumentFor(state.range(0));
  IOrvel_SubtitleParser* reader = GetSubtitleParserHost();
  for (auto _ : state) {
    reader->LoadFromFileA(path.c_str());
    std::int32_t count = 0;
    reader->GetSubtitleCount(&count);
    if (count != state.range(0)) state.SkipWithError("entries lost");
  }
  ReleaseSubtitleParserHost(reader);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A run with the library's threads turned off, as a host may ask.
template <void (*run)(benchmark::State&)>
void OnOneThread(benchmark::State& state) {
  setenv("ORVEL_THREADS", "1", 1);
  run(state);
  unsetenv("ORVEL_THREADS");
}

void LoadPugixml(benchmark::State& state) {
  const std::string path = DocumentFor(state.range(0));
  for (auto _ : state) {
    if (static_cast<std::int64_t>(PugixmlEntries(path)) != state.range(0)) state.SkipWithError("entries lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A file of this process's own: benchmarks run at once on one machine must not save over each other's files.
std::string SavePath(std::int64_t count) {
  return (std::filesystem::temp_directory_path() /
          ("orvel-bench-save-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".xml"))
      .string();
}

// The saved files go when the process ends; between runs each save replaces the last, as a user's save does.
struct SavedFilesRemoved {
  ~SavedFilesRemoved() {
    for (const std::int64_t n : kDocumentSizes) {
      std::remove(SavePath(n).c_str());
      std::remove((SavePath(n) + ".new").c_str());
    }
  }
} saved_files_removed;

void SaveLibrary(benchmark::State& state) {
  const std::vector<Entry> entries = MakeEntries(state.range(0));
  IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
  writer->BeginSubtitleList(static_cast<std::int32_t>(entries.size()));
  for (const Entry& e : entries) {
    writer->AddSubtitle(e.id, reinterpret_cast<const OrvelWideChar*>(e.text.c_str()), e.start, e.end, e.x, e.y);
  }
  const std::string path = SavePath(state.range(0));
  // Every timed save replaces an earlier document, as the reference's do: a first one that made a new file
  // would free no blocks of an old one, which this file system discards at the flush of its directory.
  if (!std::filesystem::exists(path) && writer->SaveToFileA(path.c_str()) != S_OK) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (writer->SaveToFileA(path.c_str()) != S_OK) state.SkipWithError("save failed");
  }
  ReleaseSubtitleDumperHost(writer);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// `durable`: written beside the target, forced to storage and moved over the
// target, with the directory then forced too, as every library save is;
// otherwise saved in place and left in the system's cache.
void SaveWithPugixml(benchmark::State& state, bool durable) {
  const std::vector<Entry> entries = MakeEntries(state.range(0));
  const std::string path = SavePath(state.range(0));
  const std::string written = durable ? path + ".new" : path;
  for (auto _ : state) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-16";
    pugi::xml_node title = document.append_child("Title");
    const auto child = [](pugi::xml_node parent, const char* name) {
      parent.append_child(pugi::node_pcdata).set_value("\r\n");
      return parent.append_child(name);
    };
    pugi::xml_node attributes = child(title, "SubtitleAttributes");
    pugi::xml_node font = child(attributes, "Font");
    font.append_attribute("Name") = "Arial";
    font.append_attribute("Italic") = "false";
    font.append_attribute("Bold") = "false";
    font.append_attribute("Charset") = "true";
    font.append_attribute("Height") = 24.0f;
    for (const char* name : {"Face", "Border", "Shadow", "Paragraph"}) {
      pugi::xml_node element = child(attributes, name);
      element.append_attribute("Enable") = "true";
      element.append_attribute("Color") = 0u;
      element.append_attribute("Alpha") = 255;
    }
    pugi::xml_node list = child(title, "SubtitleList");
    for (const Entry& e : entries) {
      pugi::xml_node subtitle = child(list, "Subtitle");
      subtitle.append_attribute("Id") = e.id;
      subtitle.append_attribute("StartTime") = static_cast<long long>(e.start);
      subtitle.append_attribute("EndTime") = static_cast<long long>(e.end);
      subtitle.append_attribute("PositionX") = e.x;
      subtitle.append_attribute("PositionY") = e.y;
      subtitle.append_attribute("String") = orvel::Utf16ToUtf8(e.text).c_str();
    }
    document.save_file(written.c_str(), "", pugi::format_raw | pugi::format_write_bom | pugi::format_no_declaration,
                       pugi::encoding_utf16_le);
    if (!durable) continue;
    const int file = ::open(written.c_str(), O_RDONLY);
    if (file < 0 || ::fsync(file) != 0) state.SkipWithError("the saved file could not be flushed");
    if (file >= 0) ::close(file);
    if (std::rename(written.c_str(), path.c_str()) != 0) state.SkipWithError("the saved file could not be moved");
    // The move is durable once its directory is on storage too, as after a library save.
    const int directory = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0 || ::fsync(directory) != 0) state.SkipWithError("the directory could not be flushed");
    if (directory >= 0) ::close(directory);
  }
  // Left in the cache, the file would go to storage during the runs after this one, and they would pay for it.
  if (!durable) {
    const int file = ::open(written.c_str(), O_RDONLY);
    if (file >= 0) ::fsync(file);
    if (file >= 0) ::close(file);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SavePugixml(benchmark::State& state) { SaveWithPugixml(state, true); }
void SavePugixmlUnflushed(benchmark::State& state) { SaveWithPugixml(state, false); }

// Each library run stands right beside its reference run, size by size.
const bool kRegistered = [] {
  // The library, its reference, then the runs beside them: the library on one
  // thread, and pugixml without flush and move.
  // A flushed save waits on the disk, which others share: its fastest of more rounds comes nearer its own cost.
  const std::pair<std::vector<NamedRun>, int> steps[] = {
      {{{"LoadLibrary", LoadLibrary}, {"LoadPugixml", LoadPugixml}, {"LoadLibraryOneThread", OnOneThread<LoadLibrary>}},
       kRounds},
      {{{"SaveLibrary", SaveLibrary},
        {"SavePugixml", SavePugixml},
        {"SaveLibraryOneThread", OnOneThread<SaveLibrary>},
        {"SavePugixmlUnflushed", SavePugixmlUnflushed}},
       kSaveRounds},
  };
  for (const auto& [runs, rounds] : steps) {
    for (const std::int64_t n : kDocumentSizes) {
      RegisterSideBySide(
          runs, [n](benchmark::internal::Benchmark* run) { run->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime(); },
          rounds);
    }
  }
  return true;
}();

}  // namespace
}  // namespace bench
