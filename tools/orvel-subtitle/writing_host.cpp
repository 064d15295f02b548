#include "writing_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "files.h"
#include "document/document_reader.h"
#include "orvel_subtitle.h"
#include "placement.h"

namespace tool {
namespace {

// Points into the string without copying, so the result holds only while the string lives
// unchanged.
const OrvelWideChar* Wide(const std::u16string& text) { return reinterpret_cast<const OrvelWideChar*>(text.c_str()); }

}  // namespace

void WriteDocument(Cues cues, const StyleOptions& s, std::pair<float, float> position, const std::string& path) {
  if (cues.empty()) throw WorkError(path + ": nothing to write, the input holds no cues");
  OrvelDumperHost writer(GetSubtitleDumperHost());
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
  const float font_height = s.font_height.value_or(orvel::reader::Style{}.font_height);
  writer->BeginSubtitleList(static_cast<std::int32_t>(cues.size()));
  for (Cue& cue : cues) {
    const auto [x, y] = DocumentPosition(cue, font_height, position);
    writer->AddSubtitle(cue.id, Wide(cue.text), cue.start_ms, cue.end_ms, x, y);
    std::u16string().swap(cue.text);
  }
  Cues().swap(cues);
  struct stat target;
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (!exists) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::access(directory.c_str(), W_OK) != 0) {
      throw WorkError(path + ": cannot be written: " + SystemReason(errno) + " (making a new file in " + directory +
                      ")");
    }
  }
  if (exists && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))) {
    // The library replaces the file at a path: a device or a FIFO gets the saved bytes written into it.
    OutputFile into(path);
    const ScratchDirectory scratch;
    const std::string saved = scratch.path() + "/document.xml";
    if (writer->SaveToFileA(saved.c_str()) != S_OK) throw WorkError(path + ": the document could not be saved");
    into.Write(ReadFile(saved));
    into.Commit();
    return;
  }
  // The library's temporary has a name the tool does not know: an interruption waits for the save to end.
  const Uninterrupted uninterrupted;
  errno = 0;
  if (writer->SaveToFileA(path.c_str()) != S_OK) {
    // The library reports a result code alone; the system's last word is most often the reason.
    throw WorkError(path + ": the document could not be saved" + (errno != 0 ? ": " + SystemReason(errno) : ""));
  }
}

}  // namespace tool
