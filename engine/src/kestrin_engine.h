// The reference title engine: keeps the records the host sets and draws the
// current title into the host's buffer.
#pragma once

#include <string>

#include "title_image.h"
#include "font_set.h"
#include "glyph_cache.h"
#include "orvel_title_engine.h"

namespace kestrin {

using orvel::TitleZero;

class KestrinEngine final : public orvel::TitleHost {
 public:
  // The defaults make a title drawable once it has text: 24 units at a height scale of 2.4 give
  // 57.6 pixels per em, and x 160 at 2.25 lands on 360, the middle of the 720-pixel canvas.
  KestrinEngine();

  HRESULT PreTextSecond() override { return S_OK; }
  HRESULT Unused1() override { return S_OK; }
  HRESULT PreTextFirst() override { return S_OK; }
  HRESULT SetTitleText(TitleZero, TitleZero, const OrvelWideChar* text) override;
  HRESULT Unused4() override { return S_OK; }
  HRESULT SetFontInfo(const orvel::TitleFontInfo* r) override { return Keep(font_, r); }
  HRESULT SetFaceInfo(const orvel::TitleFaceInfo* r) override { return Keep(face_, r); }
  HRESULT SetBorderInfo(const orvel::TitleBorderInfo* r) override { return Keep(border_, r); }
  HRESULT SetShadowInfo(const orvel::TitleShadowInfo* r) override { return Keep(shadow_, r); }
  HRESULT SetAspectInfo(const orvel::TitleAspectInfo* r) override { return Keep(aspect_, r); }
  HRESULT SetParagraphInfo(const orvel::TitleParagraphInfo* r) override { return Keep(paragraph_, r); }
  HRESULT SetPositionInfo(const orvel::TitlePositionInfo* r) override { return Keep(position_, r); }
  HRESULT SetCanvasInfo(const orvel::TitleCanvasInfo* r) override { return Keep(canvas_, r); }
  HRESULT GetFontInfo(TitleZero, TitleZero, orvel::TitleFontInfo* r) override { return Give(font_, r); }
  HRESULT GetFaceInfo(TitleZero, TitleZero, orvel::TitleFaceInfo* r) override { return Give(face_, r); }
  HRESULT GetBorderInfo(TitleZero, TitleZero, orvel::TitleBorderInfo* r) override { return Give(border_, r); }
  HRESULT GetShadowInfo(TitleZero, TitleZero, orvel::TitleShadowInfo* r) override { return Give(shadow_, r); }
  HRESULT GetAspectInfo(TitleZero, TitleZero, orvel::TitleAspectInfo* r) override { return Give(aspect_, r); }
  HRESULT GetParagraphInfo(TitleZero, TitleZero, orvel::TitleParagraphInfo* r) override { return Give(paragraph_, r); }
  HRESULT GetPositionInfo(TitleZero, orvel::TitlePositionInfo* r) override { return Give(position_, r); }
  HRESULT GetCanvasInfo(orvel::TitleCanvasInfo* r) override { return Give(canvas_, r); }
  HRESULT Unused21() override { return S_OK; }
  HRESULT Unused22() override { return S_OK; }
  HRESULT Unused23() override { return S_OK; }
  HRESULT Unused24() override { return S_OK; }
  HRESULT Unused25() override { return S_OK; }
  HRESULT Unused26() override { return S_OK; }
  HRESULT Unused27() override { return S_OK; }
  HRESULT Unused28() override { return S_OK; }
  HRESULT Unused29() override { return S_OK; }
  HRESULT Unused30() override { return S_OK; }
  HRESULT Unused31() override { return S_OK; }
  HRESULT Unused32() override { return S_OK; }
  HRESULT Unused33() override { return S_OK; }
  HRESULT Unused34() override { return S_OK; }
  HRESULT Unused35() override { return S_OK; }
  // The buffer needs room for canvas width times height pixels, 414720 by default. A null buffer,
  // a side of zero or less, or more than INT32_MAX pixels gives E_INVALIDARG. When there is
  // nothing to draw, the buffer stays as it was and the result is still S_OK. The scale is
  // ignored.
  HRESULT RenderToBuffer(std::uint32_t* pixels, float scale) override;

  // The font record's face name and style as a fontconfig request.
  static FontRequest RequestFor(const orvel::TitleFontInfo& font);

 private:
  // A null pointer leaves the stored record as it was and gives E_POINTER.
  template <typename Record>
  static HRESULT Keep(Record& state, const Record* in) {
    if (in != nullptr) state = *in;
    return in != nullptr ? S_OK : E_POINTER;
  }
  template <typename Record>
  static HRESULT Give(const Record& state, Record* out) {
    if (out != nullptr) *out = state;
    return out != nullptr ? S_OK : E_POINTER;
  }

  // The last title drawn, with everything it was made from: drawing the same
  // entry again only copies its visible pixels.
  struct DrawnTitle {
    std::u32string text;
    std::string records;   // the bytes of every record that the drawing used
    bool valid = false;    // image_ holds this title
    bool visible = false;  // and it shows something
  };
  std::string Records() const;
  // Composes the current title into image_ and draws it over `canvas`; false when nothing shows.
  bool Draw(std::uint32_t* canvas);

  orvel::TitleFontInfo font_{};
  orvel::TitleFaceInfo face_{};
  orvel::TitleBorderInfo border_{};
  orvel::TitleShadowInfo shadow_{};
  orvel::TitleAspectInfo aspect_{};
  orvel::TitleParagraphInfo paragraph_{};
  orvel::TitlePositionInfo position_{};
  orvel::TitleCanvasInfo canvas_{};
  std::u32string text_;
  FontSet fonts_;
  GlyphCache glyphs_;
  DrawnTitle drawn_;
  // Kept from title to title, so that a render maps and clears only what the
  // last one used.
  CoverageLayer face_layer_, border_layer_, shadow_layer_;
  TitleImage image_;
};

}  // namespace kestrin
