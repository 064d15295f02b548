#include "host/subtitle_host.h"

#include "host/call_boundary.h"
#include "title/style_transfer.h"
#include "title/subtitle_render.h"

namespace orvel {
namespace {

// Getters accept a null out pointer and then store nothing.
template <typename T>
HRESULT Report(T* out, T value) {
  if (out != nullptr) *out = value;
  return S_OK;
}

// T is deduced from both arguments, so a setter whose parameter type differs from its field fails
// to compile instead of converting silently. Values are stored without a range check.
template <typename T>
HRESULT Store(T& field, T value) {
  field = value;
  return S_OK;
}

}  // namespace

// The body runs once all members exist, title_ still being an empty optional, so the engine is
// taken after document_ is built. If taking it throws, those members are destroyed again and no
// host results.
Orvel_Subtitle::Orvel_Subtitle() { title_.emplace(); }

// The third argument is ignored. The size is only kept in render_, which later goes to the style
// transfer and to each rendering.
HRESULT Orvel_Subtitle::SetCanvasSize(std::int32_t width, std::int32_t height, std::int32_t) {
  render_.canvas_width = width;
  render_.canvas_height = height;
  return S_OK;
}

HRESULT Orvel_Subtitle::SetRenderColors(std::uint32_t face, std::uint32_t background, std::uint32_t border) {
  render_.face_color = face;
  render_.background_color = background;
  render_.border_color = border;
  return S_OK;
}

HRESULT Orvel_Subtitle::LoadFromFileW(const OrvelWideChar* path) {
  // FinishLoad runs inside the boundary too, so an exception from the style transfer is turned
  // into a code just like one from reading the file.
  return AtBoundary([&] { return FinishLoad(LoadSubtitleFile(document_, style_, entries_, path)); });
}

HRESULT Orvel_Subtitle::LoadFromFileA(const char* path) {
  return AtBoundary([&] { return FinishLoad(LoadSubtitleFile(document_, style_, entries_, path)); });
}

HRESULT Orvel_Subtitle::FinishLoad(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::kFailed:
      return E_FAIL;
    case LoadOutcome::kNothingRead:
      return S_FALSE;
    case LoadOutcome::kRead:
      return S_OK;
    case LoadOutcome::kReadWithEntries:
      break;
  }
  return TransferStyle(title_->get(), style_, render_, title_->canvas()) < 0 ? E_FAIL : S_OK;
}

HRESULT Orvel_Subtitle::SaveToFileW(const OrvelWideChar* path) {
  return AtBoundary([&] { return SaveSubtitleFile(document_, style_, entries_, path); });
}

HRESULT Orvel_Subtitle::SaveToFileA(const char* path) {
  return AtBoundary([&] { return SaveSubtitleFile(document_, style_, entries_, path); });
}

HRESULT Orvel_Subtitle::GetSubtitleCount(std::int32_t* count) {
  // An empty list is reported as a failure and leaves *count unwritten, so callers must check the
  // result before using the number.
  if (entries_.empty()) return E_FAIL;
  return Report(count, entries_.count());
}

HRESULT Orvel_Subtitle::RenderSubtitle(std::int32_t index, std::uint32_t* pixels, std::int64_t* start,
                                       std::int64_t* end) {
  return orvel::RenderSubtitle(title_->get(), render_, title_->canvas(), entries_, index, pixels, start, end);
}

// The getters report style_ as last set or loaded, whether or not the engine has received it.
HRESULT Orvel_Subtitle::GetFaceEnable(std::uint8_t* v) { return Report(v, style_.face_enable); }
HRESULT Orvel_Subtitle::GetBorderEnable(std::uint8_t* v) { return Report(v, style_.border_enable); }
HRESULT Orvel_Subtitle::GetShadowEnable(std::uint8_t* v) { return Report(v, style_.shadow_enable); }
HRESULT Orvel_Subtitle::GetFaceColor(std::uint32_t* v) { return Report(v, style_.face_color); }
HRESULT Orvel_Subtitle::GetFaceAlpha(std::int32_t* v) { return Report(v, style_.face_alpha); }
HRESULT Orvel_Subtitle::GetBorderColor(std::uint32_t* v) { return Report(v, style_.border_color); }
HRESULT Orvel_Subtitle::GetBorderAlpha(std::int32_t* v) { return Report(v, style_.border_alpha); }
HRESULT Orvel_Subtitle::GetShadowColor(std::uint32_t* v) { return Report(v, style_.shadow_color); }
HRESULT Orvel_Subtitle::GetShadowAlpha(std::int32_t* v) { return Report(v, style_.shadow_alpha); }

HRESULT Orvel_Subtitle::SetFaceEnable(std::uint8_t v) { return Store(style_.face_enable, v); }
HRESULT Orvel_Subtitle::SetFaceColor(std::uint32_t v) { return Store(style_.face_color, v); }
HRESULT Orvel_Subtitle::SetFaceAlpha(std::int32_t v) { return Store(style_.face_alpha, v); }
HRESULT Orvel_Subtitle::SetBorderEnable(std::uint8_t v) { return Store(style_.border_enable, v); }
HRESULT Orvel_Subtitle::SetBorderColor(std::uint32_t v) { return Store(style_.border_color, v); }
HRESULT Orvel_Subtitle::SetBorderAlpha(std::int32_t v) { return Store(style_.border_alpha, v); }
HRESULT Orvel_Subtitle::SetBorderSize(std::int32_t v) { return Store(style_.border_size, v); }
HRESULT Orvel_Subtitle::SetShadowEnable(std::uint8_t v) { return Store(style_.shadow_enable, v); }
HRESULT Orvel_Subtitle::SetShadowColor(std::uint32_t v) { return Store(style_.shadow_color, v); }
HRESULT Orvel_Subtitle::SetShadowAlpha(std::int32_t v) { return Store(style_.shadow_alpha, v); }
HRESULT Orvel_Subtitle::SetShadowDirection(std::uint32_t v) { return Store(style_.shadow_direction, v); }
HRESULT Orvel_Subtitle::SetShadowFill(std::uint8_t v) { return Store(style_.shadow_fill, v); }
HRESULT Orvel_Subtitle::SetFontItalic(std::uint8_t v) { return Store(style_.font_italic, v); }
HRESULT Orvel_Subtitle::SetFontBold(std::uint8_t v) { return Store(style_.font_bold, v); }
HRESULT Orvel_Subtitle::SetFontHeight(float v) { return Store(style_.font_height, v); }
HRESULT Orvel_Subtitle::SetFontCharset(std::uint8_t v) { return Store(style_.font_charset, v); }
HRESULT Orvel_Subtitle::SetAlignment(std::uint32_t v) { return Store(style_.alignment, v); }

HRESULT Orvel_Subtitle::SetShadowOffset(float x, float y) {
  style_.shadow_offset_x = x;
  style_.shadow_offset_y = y;
  return S_OK;
}

HRESULT Orvel_Subtitle::SetFontName(const OrvelWideChar* name) {
  orvel::SetFontName(style_, name);
  return S_OK;
}

// Starts a new list, dropping the present entries. A count of 10 reserves room for 13; -3 still
// passes with room 0, while -4 gives -1 and throws, which becomes E_INVALIDARG where exceptions
// are caught.
HRESULT Orvel_Subtitle::BeginSubtitleList(std::int32_t expected_count) {
  return AtBoundary([&] {
    entries_.Begin(expected_count);  // the list is empty even when this throws
    return S_OK;
  });
}

// Returns the list's count, not a status: the first addition gives 1, the same number as S_FALSE.
// Where exceptions are caught, a failed addition to a list of two returns 2, so a count that did
// not grow is the sign of failure. Null text is stored as an empty string.
HRESULT Orvel_Subtitle::AddSubtitle(std::int32_t id, const OrvelWideChar* text, std::int64_t start, std::int64_t end,
                                    float x, float y) {
  // A failed addition leaves the list as it was: its count is the result.
  return AtBoundary(
      [&] { return entries_.Append(id, text != nullptr ? WideString(text) : WideString(), start, end, x, y); },
      [&](HRESULT) { return entries_.count(); });
}

}  // namespace orvel
