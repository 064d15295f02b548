// import, export and round-trip: between subtitle files and documents.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "commands.h"
#include "stored_document.h"
#include "subtitle_formats.h"
#include "text_encoding.h"
#include "writing_host.h"

namespace tool {
namespace {

ParsedCues ReadCues(const std::string& path, const Arguments& a) {
  const Format format = a.Has("from") ? FormatNamed(a.Get("from")) : FormatOfName(path);
  return ParseCues(DecodeTextFile(ReadFile(path), path), format, path);
}

}  // namespace

int Import(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  const StyleOptions style = StyleFromArguments(a);  // bad usage is reported before any work
  const auto position = DefaultPosition(a);
  const ParsedCues parsed = ReadCues(input, a);
  WriteDocument(parsed.cues, style, position, output);
  if (parsed.markup_dropped > 0) {
    std::cerr << input << ": markup such as <i> dropped from " << parsed.markup_dropped << " cues\n";
  }
  std::cout << output << ": " << parsed.cues.size() << " entries\n";
  return 0;
}

int Export(const Arguments& a) {
  const std::string& input = a.Input();
  const std::string output = a.Required("o");
  const Format format = a.Has("to") ? FormatNamed(a.Get("to")) : FormatOfName(output);
  const StoredDocument document = ReadStoredDocument(input);
  WriteFile(output, WriteCues(document.cues, format));
  std::cout << output << ": " << document.cues.size() << " cues\n";
  return 0;
}

int RoundTrip(const Arguments& a) {
  const std::string& input = a.Input();
  const ParsedCues parsed = ReadCues(input, a);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("orvel-round-trip-" + std::to_string(getpid()) + ".xml")).string();
  WriteDocument(parsed.cues, StyleOptions{}, {0.5f, 0.9f}, path);
  const StoredDocument document = ReadStoredDocument(path);
  std::filesystem::remove(path);
  for (std::size_t i = 0; i < parsed.cues.size(); ++i) {
    const Cue& before = parsed.cues[i];
    if (i >= document.cues.size()) throw WorkError(input + ": cue " + std::to_string(i + 1) + " lost");
    const Cue& after = document.cues[i];
    std::string difference;
    if (before.id != after.id) difference = "id " + std::to_string(after.id);
    else if (before.start_ms != after.start_ms || before.end_ms != after.end_ms) difference = "times";
    else if (before.text != after.text) difference = "text \"" + ToUtf8(after.text) + "\"";
    if (!difference.empty()) {
      throw WorkError(input + ": cue " + std::to_string(i + 1) + " differs after the round trip: " + difference);
    }
  }
  std::cout << input << ": " << parsed.cues.size() << " cues came back unchanged\n";
  return 0;
}

}  // namespace tool
