#include "reading_host.h"

#include "cues.h"
#include "files.h"

namespace tool {

RenderColors ColorsOf(const orvel::SubtitleStyle& style) {
  RenderColors colors;
  colors.face = style.face_color & 0x00FFFFFFu;
  colors.border = style.border_color & 0x00FFFFFFu;
  return colors;
}

ReadingHost::ReadingHost(const std::string& path, std::int32_t width, std::int32_t height, RenderColors colors)
    : host_(GetSubtitleParserHost()), width_(width), height_(height) {
  CheckReadableFile(path);
  host_->SetCanvasSize(width, height, 0);
  host_->SetRenderColors(colors.face, colors.background, colors.border);
  // A host without a title engine reads the document, then reports the load as failed.
  if (host_->LoadFromFileA(path.c_str()) != S_OK || host_->GetSubtitleCount(&count_) != S_OK) {
    throw WorkError(
        "the reference title engine libOrvel_Kestrin.so was not found beside libOrvel_Subtitle.so "
        "or on LD_LIBRARY_PATH");
  }
}

void ReadingHost::Render(std::int32_t index, std::vector<std::uint32_t>& pixels) {
  pixels.resize(static_cast<std::size_t>(width_) * height_);
  std::int64_t start = 0, end = 0;
  if (host_->RenderSubtitle(index, pixels.data(), &start, &end) != S_OK) {
    throw WorkError("entry " + std::to_string(index) + " could not be rendered");
  }
}

}  // namespace tool
