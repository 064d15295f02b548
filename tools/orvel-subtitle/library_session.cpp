/*
 * Writes and reads subtitle documents through the library's host objects. WriteDocument passes the
 * chosen style to a writing host, announces the number of cues, adds them in order and saves.
 * DocumentReader sets up a reading host, looks up two report functions in the engine library and
 * only then loads the file. Render draws an entry and right after asks the engine which title it
 * was given, as the host itself returns only pixels and times. Failures surface as WorkError,
 * apart from the font report, which answers -1 when it is unavailable.
 */
#include "library_session.h"

#include <dlfcn.h>

#include <filesystem>


namespace tool {
namespace {

// Reinterprets the string's own buffer without copying, so the pointer is good only while the
// string lives unchanged.
const OrvelWideChar* Wide(const std::u16string& text) { return reinterpret_cast<const OrvelWideChar*>(text.c_str()); }

// Lets unique_ptr give the host back on every way out of WriteDocument, the throw after a failed
// save included.
struct DumperRelease {
  void operator()(IOrvel_SubtitleDumper* host) const { ReleaseSubtitleDumperHost(host); }
};

}  // namespace

void WriteDocument(const Cues& cues, const StyleOptions& s, std::pair<float, float> position,
                   const std::string& path) {
  if (cues.empty()) throw WorkError(path + ": nothing to write, the input holds no cues");
  std::unique_ptr<IOrvel_SubtitleDumper, DumperRelease> writer(GetSubtitleDumperHost());
  if (s.font_name) writer->SetFontName(Wide(*s.font_name));
  if (s.font_height) writer->SetFontHeight(*s.font_height);
  if (s.bold) writer->SetFontBold(*s.bold);
  if (s.italic) writer->SetFontItalic(*s.italic);
  if (s.charset) writer->SetFontCharset(*s.charset);
  if (s.face) writer->SetFaceEnable(*s.face);
  if (s.face_color) writer->SetFaceColor(*s.face_color);
  if (s.face_alpha) writer->SetFaceAlpha(*s.face_alpha);
  if (s.border) writer->SetBorderEnable(*s.border);
  if (s.border_color) writer->SetBorderColor(*s.border_color);
  if (s.border_alpha) writer->SetBorderAlpha(*s.border_alpha);
  if (s.border_size) writer->SetBorderSize(*s.border_size);
  if (s.shadow) writer->SetShadowEnable(*s.shadow);
  if (s.shadow_color) writer->SetShadowColor(*s.shadow_color);
  if (s.shadow_alpha) writer->SetShadowAlpha(*s.shadow_alpha);
  if (s.shadow_offset) writer->SetShadowOffset(s.shadow_offset->first, s.shadow_offset->second);
  if (s.shadow_direction) writer->SetShadowDirection(*s.shadow_direction);
  if (s.shadow_fill) writer->SetShadowFill(*s.shadow_fill);
  if (s.alignment) writer->SetAlignment(*s.alignment);
  writer->BeginSubtitleList(static_cast<std::int32_t>(cues.size()));
  for (const Cue& cue : cues) {
    // Both coordinates come from the same source: the cue's own pair when it is positioned,
    // otherwise the caller's.
    const float x = cue.positioned ? cue.x : position.first, y = cue.positioned ? cue.y : position.second;
    writer->AddSubtitle(cue.id, Wide(cue.text), cue.start_ms, cue.end_ms, x, y);
  }
  if (writer->SaveToFileA(path.c_str()) != S_OK) throw WorkError(path + ": the document could not be saved");
}

// A constructor that throws never runs the destructor, so each failure after the host is acquired
// must release by hand what is held so far.
DocumentReader::DocumentReader(const std::string& path, std::int32_t width, std::int32_t height, RenderColors colors)
    : width_(width), height_(height) {
  // Checked before anything is acquired; a load of a missing file would only report no entries.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw WorkError(path + ": cannot be read");
  host_ = GetSubtitleParserHost();
  host_->SetCanvasSize(width, height, 0);
  host_->SetRenderColors(colors.face, colors.background, colors.border);
  // The host loaded the engine library by name; find that same library.
  engine_library_ = dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD yields a handle only if the library is already in the process. That handle still
  // counts as a reference, so it needs its dlclose.
  if (engine_library_ != nullptr) {
    last_title_ = reinterpret_cast<KestrinLastTitleFunction>(dlsym(engine_library_, KESTRIN_LAST_TITLE));
    describe_fonts_ = reinterpret_cast<KestrinDescribeFontsFunction>(dlsym(engine_library_, KESTRIN_DESCRIBE_FONTS));
  }
  // Covers a missing library and a missing symbol alike. The font report function is optional and
  // may stay null.
  if (last_title_ == nullptr) {
    ReleaseSubtitleParserHost(host_);
    if (engine_library_ != nullptr) dlclose(engine_library_);
    throw WorkError("the reference title engine libOrvel_Kestrin.so was not found beside libOrvel_Subtitle.so "
                    "or on LD_LIBRARY_PATH");
  }
  // The count is asked for only if the load succeeded. The library handle cannot be null here,
  // since last_title_ was found through it.
  if (host_->LoadFromFileA(path.c_str()) != S_OK || host_->GetSubtitleCount(&count_) != S_OK) {
    ReleaseSubtitleParserHost(host_);
    dlclose(engine_library_);
    throw WorkError(path + ": not a subtitle document with entries");
  }
}

DocumentReader::~DocumentReader() {
  ReleaseSubtitleParserHost(host_);
  dlclose(engine_library_);
}

Entry DocumentReader::Render(std::int32_t index, std::vector<std::uint32_t>& pixels) {
  pixels.resize(static_cast<std::size_t>(width_) * height_);
  Entry entry;
  // Indices start at 0 and cue ids at 1, so entry 0 gets id 1.
  entry.cue.id = index + 1;
  if (host_->RenderSubtitle(index, pixels.data(), &entry.cue.start_ms, &entry.cue.end_ms) != S_OK) {
    throw WorkError("entry " + std::to_string(index) + " could not be rendered");
  }
  KestrinTitleView view{};
  if (last_title_(&view) == 1) {
    std::u16string text(reinterpret_cast<const char16_t*>(view.text));
    // A loaded text holds CR LF for every line break; files want LF.
    std::u16string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Only a CR directly before LF goes: "a\r\nb" becomes "a\nb", while a lone CR stays.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      plain += text[i];
    }
    entry.cue.text = plain;
    // Reference units become fractions of the canvas: x 160 gives 0.5 and y 120 gives 0.5.
    entry.cue.x = view.x / 320.0f;
    entry.cue.y = view.y / 240.0f;
    entry.cue.positioned = true;
    entry.font = view.font;
  }
  return entry;
}

std::int32_t DocumentReader::DescribeFonts(const void* font, const std::u16string& text, KestrinRunCallback on_run,
                                           KestrinMissingCallback on_missing, void* context) const {
  // -1 keeps "no report possible" apart from 0, which means that nothing is uncovered.
  if (describe_fonts_ == nullptr || font == nullptr) return -1;
  return describe_fonts_(font, reinterpret_cast<const std::uint16_t*>(text.c_str()), on_run, on_missing, context);
}

}  // namespace tool
