/*
 * Turns a font request into a sorted list of candidate fonts and finds a face in it for each code
 * point. Select builds the list and opens the primary face; FaceFor tries that face first, then
 * walks the list, so without a Select it finds nothing. Opened faces stay until the destructor,
 * across requests, and all share one pixel size.
 */
#include "font_set.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>

#include <cmath>

namespace kestrin {
namespace {

// Language hints for the platform's character-set numbers, so that fallback
// faces suit the script a document was made for.
const char* LanguageFor(std::uint8_t charset) {
  switch (charset) {
    case 128:
      return "ja";  // Shift-JIS
    case 129:
      return "ko";  // Hangul
    case 134:
      return "zh-cn";  // GB2312
    case 136:
      return "zh-tw";  // Big5
    case 161:
      return "el";
    case 162:
      return "tr";
    case 177:
      return "he";
    case 178:
      return "ar";
    case 204:
      return "ru";
    case 222:
      return "th";
    default:
      return nullptr;
  }
}

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

Pattern MakePattern(const FontRequest& request) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (const char* language = LanguageFor(request.charset)) {
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
  }
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  // Runs after the configuration's rules, since it fills in only what they left unset.
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

bool FileOf(FcPattern* font, std::string* file, int* index) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
  *file = reinterpret_cast<const char*>(path);
  *index = 0;
  // The index picks a face within a collection file; a pattern without one leaves it 0.
  FcPatternGetInteger(font, FC_INDEX, 0, index);
  return true;
}

}  // namespace

FontSet::FontSet() { FT_Init_FreeType(&library_); }

FontSet::~FontSet() {
  for (auto& face : faces_) {
    // The HarfBuzz font holds its own reference to the FreeType face, so both must be let go, and
    // before the library that owns the faces.
    hb_font_destroy(face->hb);
    FT_Done_Face(face->ft);
  }
  FT_Done_FreeType(library_);
}

void FontSet::Select(const FontRequest& request) {
  if (selected_ && request == request_) return;
  request_ = request;
  selected_ = true;
  primary_ = nullptr;
  // These answers came from the old list. Faces cached by file do not depend on the request and
  // stay.
  by_code_point_.clear();

  Pattern pattern = MakePattern(request);
  FcResult result;
  // Sorted by closeness to the request: the first is the requested face (or
  // its metric-compatible substitute), the rest serve as fallbacks.
  sorted_.reset(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  if (!sorted_) return;
  // Entries that have no file or fail to open are passed over, so the primary is the first usable
  // one.
  for (int i = 0; i < sorted_->nfont && primary_ == nullptr; ++i) {
    std::string file;
    int index;
    if (FileOf(sorted_->fonts[i], &file, &index)) primary_ = Open(file, index);
  }
}

void FontSet::SetPixelSize(double pixels) {
  if (pixels == pixels_) return;
  pixels_ = pixels;
  for (auto& face : faces_) ApplySize(*face);
}

void FontSet::ApplySize(Face& face) const {
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 12.5 pixels become
  // 800. The floor of 64 is one pixel.
  const auto size = static_cast<FT_F26Dot6>(std::lround(pixels_ * 64.0));
  FT_Set_Char_Size(face.ft, 0, size > 64 ? size : 64, 72, 72);
  // HarfBuzz keeps its own scale, which would stay at the old size without this call.
  hb_ft_font_changed(face.hb);
}

const Face* FontSet::Open(const std::string& file, int index) {
  const std::string key = file + "#" + std::to_string(index);
  if (auto found = by_file_.find(key); found != by_file_.end()) return found->second;
  FT_Face ft = nullptr;
  if (FT_New_Face(library_, file.c_str(), index, &ft) != 0) {
    // A failure is remembered too, so the file is not tried again.
    by_file_[key] = nullptr;
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  face->ft = ft;
  face->hb = hb_ft_font_create_referenced(ft);
  hb_ft_font_set_load_flags(face->hb, FT_LOAD_NO_HINTING);
  face->family = ft->family_name != nullptr ? ft->family_name : "";
  face->file = file;
  face->id = static_cast<int>(faces_.size());
  ApplySize(*face);
  faces_.push_back(std::move(face));
  // The vector holds pointers, so a face keeps its address as more are added.
  return by_file_[key] = faces_.back().get();
}

const Face* FontSet::FaceFor(char32_t code_point) {
  if (primary_ != nullptr && FT_Get_Char_Index(primary_->ft, code_point) != 0) return primary_;
  if (auto found = by_code_point_.find(code_point); found != by_code_point_.end()) return found->second;
  const Face* chosen = nullptr;
  for (int i = 0; sorted_ && i < sorted_->nfont && chosen == nullptr; ++i) {
    FcCharSet* coverage = nullptr;
    std::string file;
    int index;
    // The pattern's character set is checked first, so that only fonts claiming the character are
    // opened; the face's own character map then has to confirm it.
    if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &coverage) != FcResultMatch ||
        !FcCharSetHasChar(coverage, code_point) || !FileOf(sorted_->fonts[i], &file, &index)) {
      continue;
    }
    const Face* face = Open(file, index);
    if (face != nullptr && FT_Get_Char_Index(face->ft, code_point) != 0) chosen = face;
  }
  // Null is stored as well, which spares a second walk for a character no font has.
  return by_code_point_[code_point] = chosen;
}

}  // namespace kestrin
