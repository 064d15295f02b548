// The faces one engine draws with: the requested face found by fontconfig,
// and fallback faces for the characters it lacks, each opened once with
// FreeType and HarfBuzz and kept for the engine's life.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

struct Face {
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  std::string family;
  std::string file;
  int id = 0;  // stable within one FontSet, for cache keys
};

struct FontRequest {
  std::string family;  // UTF-8
  bool bold = false;
  bool italic = false;
  std::uint8_t charset = 1;  // the platform's character-set number: a hint for the script

  bool operator==(const FontRequest& other) const {
    return family == other.family && bold == other.bold && italic == other.italic && charset == other.charset;
  }
};

class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Chooses the faces for a request; nothing happens when it is the current one.
  void Select(const FontRequest& request);
  // Sizes every face, now and as it is opened, to `pixels` per em.
  void SetPixelSize(double pixels);

  const Face* primary() const { return primary_; }
  // The face that draws `code_point`: the requested one when it has the
  // glyph, else the first fallback that has; null when no font covers it.
  const Face* FaceFor(char32_t code_point);

 private:
  const Face* Open(const std::string& file, int index);
  void ApplySize(Face& face) const;

  FT_Library library_ = nullptr;
  FontRequest request_;
  bool selected_ = false;
  double pixels_ = 16.0;
  std::vector<std::unique_ptr<Face>> faces_;
  std::unordered_map<std::string, const Face*> by_file_;
  const Face* primary_ = nullptr;
  struct SortedFonts {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
  };
  // Every installed face, closest to the request first, with its coverage.
  std::unique_ptr<FcFontSet, SortedFonts> sorted_;
  std::unordered_map<char32_t, const Face*> by_code_point_;
};

}  // namespace kestrin
