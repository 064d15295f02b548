#include "reading_host.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "cues.h"
#include "files.h"

namespace tool {
namespace {

// Entries a host holds at a time: small beside any document, many frames' worth.
constexpr std::int32_t kWindow = 256;

}  // namespace

RenderColors ColorsOf(const orvel::reader::Style& style) {
  RenderColors colors;
  colors.face = style.face_color & 0x00FFFFFFu;
  colors.border = style.border_color & 0x00FFFFFFu;
  return colors;
}

SharedDocument ReadSharedDocument(const std::string& path) {
  CheckReadableFile(path);
  SharedDocument document;
  try {
    if (!orvel::reader::ReadDocument(path, document)) throw WorkError(path + ": not a subtitle document with entries");
  } catch (const std::bad_alloc&) {
    throw WorkError(path + ": out of memory reading the document");
  }
  return document;
}

ReadingHost::ReadingHost(const SharedDocument& document, const std::string& scratch, std::int32_t width,
                         std::int32_t height, RenderColors colors)
    : document_(document), host_(GetSubtitleParserHost()), width_(width), height_(height) {
  static std::atomic<unsigned> hosts{0};
  path_ = scratch + "/host-" + std::to_string(hosts++) + ".xml";
  host_->SetCanvasSize(width, height, 0);
  host_->SetRenderColors(colors.face, colors.background, colors.border);
}

void ReadingHost::Need(const std::vector<std::int32_t>& entries) {
  if (loaded_ && std::all_of(entries.begin(), entries.end(), [&](std::int32_t entry) {
        return std::binary_search(window_.begin(), window_.end(), entry);
      })) {
    return;
  }
  // The entries asked for and those that follow the first of them, which the next frames will want.
  const std::int32_t count = static_cast<std::int32_t>(document_.entries.size());
  const std::int32_t first = entries.empty() ? 0 : *std::min_element(entries.begin(), entries.end());
  window_.assign(entries.begin(), entries.end());
  for (std::int32_t entry = first; entry < std::min(count, first + kWindow); ++entry) window_.push_back(entry);
  std::sort(window_.begin(), window_.end());
  window_.erase(std::unique(window_.begin(), window_.end()), window_.end());
  std::vector<orvel::reader::Entry> list;
  list.reserve(window_.size());
  for (std::int32_t entry : window_) list.push_back(document_.entries[static_cast<std::size_t>(entry)]);
  if (!orvel::reader::WriteDocument(path_, document_.style, std::move(list))) {
    throw WorkError(path_ + ": the entries to draw could not be written");
  }
  // A host without a title engine reads the document, then reports the load as failed.
  std::int32_t loaded = 0;
  if (host_->LoadFromFileA(path_.c_str()) != S_OK || host_->GetSubtitleCount(&loaded) != S_OK ||
      loaded != static_cast<std::int32_t>(window_.size())) {
    throw WorkError(
        "the reference title engine libOrvel_Kestrin.so was not found beside libOrvel_Subtitle.so "
        "or on LD_LIBRARY_PATH");
  }
  loaded_ = true;
}

void ReadingHost::Render(std::int32_t index, std::vector<std::uint32_t>& pixels) {
  Need({index});
  const auto at = std::lower_bound(window_.begin(), window_.end(), index);
  pixels.resize(static_cast<std::size_t>(width_) * height_);
  std::int64_t start = 0, end = 0;
  if (host_->RenderSubtitle(static_cast<std::int32_t>(at - window_.begin()), pixels.data(), &start, &end) != S_OK) {
    throw WorkError("entry " + std::to_string(index) + " could not be rendered");
  }
}

}  // namespace tool
