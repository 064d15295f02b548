// The info and fonts commands: a stored document's (or a subtitle file's) style, times and texts, and the
// installed fonts that draw each text.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "font_report.h"
#include "stored_document.h"
#include "subtitle_input.h"
#include "document/document_reader.h"

namespace tool {
namespace {

// Works byte by byte: multi-byte UTF-8 sequences pass through untouched, and only the quote, the
// backslash and values below 0x20 are escaped, as JSON requires. The loop takes unsigned char so
// that bytes from 0x80 up do not turn negative where char is signed and land in the control
// branch.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\', out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// What info reports on: a stored document, or a subtitle file read by ReadSubtitleFile with the
// style options applied as Import applies them.
struct InfoSource {
  StoredDocument document;
  // Tells Info whether to print the encoding and the skip count, which keep their defaults for a
  // stored document.
  bool from_file = false;
  std::size_t skipped = 0;
  std::string encoding;
};

InfoSource ReadSource(const Arguments& a) {
  InfoSource source;
  if (!IsSubtitleFile(a.Input(), a)) {
    source.document = ReadStoredDocument(a.Input());
    return source;
  }
  SubtitleInput input = ReadSubtitleFile(a.Input(), a);
  Apply(ImportedStyle(input.read.style, StyleFromArguments(a)), source.document.style);
  source.document.cues = std::move(input.read.cues);
  source.from_file = true;
  source.skipped = input.skipped;
  source.encoding = input.encoding;
  return source;
}

}  // namespace

int Info(const Arguments& a) {
  const InfoSource source = ReadSource(a);
  const StoredDocument& document = source.document;
  const orvel::reader::Style& s = document.style;
  // The longest text, the earliest start and the latest end, whatever the order of the entries.
  const Cue* longest = &document.cues.front();
  std::int64_t first = longest->start_ms, last = longest->end_ms;
  for (const Cue& cue : document.cues) {
    if (cue.text.size() > longest->text.size()) longest = &cue;
    first = std::min(first, cue.start_ms);
    last = std::max(last, cue.end_ms);
  }
  const std::string longest_text = orvel::reader::Utf16ToUtf8(longest->text);
  const auto on = [](std::uint8_t flag) { return flag != 0; };
  if (a.Has("json")) {
    const auto layer = [&](const char* name, std::uint8_t enable, std::uint32_t color, std::int32_t alpha) {
      std::cout << "\"" << name << "\":{\"enable\":" << (on(enable) ? "true" : "false") << ",\"color\":" << color
                << ",\"alpha\":" << alpha << "},";
    };
    std::cout << "{";
    layer("face", s.face_enable, s.face_color, s.face_alpha);
    layer("border", s.border_enable, s.border_color, s.border_alpha);
    layer("shadow", s.shadow_enable, s.shadow_color, s.shadow_alpha);
    std::cout << "\"entries\":{\"count\":" << document.cues.size() << ",\"first_start\":" << first
              << ",\"last_end\":" << last << ",\"longest_text\":" << JsonString(longest_text) << "}";
    if (source.from_file) {
      std::cout << ",\"file\":{\"encoding\":" << JsonString(source.encoding) << ",\"skipped\":" << source.skipped
                << "}";
    }
    std::cout << "}\n";
  } else {
    std::printf("face    %s, colour %u, alpha %d\n", on(s.face_enable) ? "on" : "off", s.face_color, s.face_alpha);
    std::printf("border  %s, colour %u, alpha %d\n", on(s.border_enable) ? "on" : "off", s.border_color,
                s.border_alpha);
    std::printf("shadow  %s, colour %u, alpha %d\n", on(s.shadow_enable) ? "on" : "off", s.shadow_color,
                s.shadow_alpha);
    std::printf("entries %zu, from %lld to %lld ms\nlongest %s\n", document.cues.size(), static_cast<long long>(first),
                static_cast<long long>(last), longest_text.c_str());
    if (source.from_file)
      std::printf("file    %s, %zu malformed cues skipped\n", source.encoding.c_str(), source.skipped);
  }
  return 0;
}

int Fonts(const Arguments& a) {
  const StoredDocument document = ReadStoredDocument(a.Input());
  const FontReport report;
  const orvel::TitleFontInfo font = FontRecord(document.style);
  int uncovered = 0;
  for (std::size_t i = 0; i < document.cues.size(); ++i) {
    const std::u16string& text = document.cues[i].text;
    std::printf("entry %zu:", i);
    uncovered += report.Describe(
        font, text,
        [&](const KestrinFontRun& run) {
          std::printf(" \"%s\" %s%s", orvel::reader::Utf16ToUtf8(text.substr(run.start, run.length)).c_str(),
                      run.family, run.fallback ? " (fallback)" : "");
        },
        [](std::uint32_t code_point, std::int32_t index) {
          std::printf(" [U+%04X at %d: no installed font]", code_point, index);
        });
    std::printf("\n");
  }
  if (uncovered > 0) std::fprintf(stderr, "%s: %d characters no installed font covers\n", a.Input().c_str(), uncovered);
  return uncovered > 0 ? 1 : 0;
}

}  // namespace tool
