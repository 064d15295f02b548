// The host object: one style, its render settings, one entry list, one XML
// document and the title engine, behind both public interfaces.
#pragma once

#include <optional>

#include "document/subtitle_file.h"
#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "title/title_engine.h"
#include "xml/xml_document_helper.h"

namespace orvel {

class Orvel_Subtitle final : public IOrvel_SubtitleParser, public IOrvel_SubtitleDumper {
 public:
  Orvel_Subtitle();
  Orvel_Subtitle(const Orvel_Subtitle&) = delete;
  Orvel_Subtitle& operator=(const Orvel_Subtitle&) = delete;
  ~Orvel_Subtitle() = default;

  // IOrvel_SubtitleParser
  HRESULT SetCanvasSize(std::int32_t width, std::int32_t height, std::int32_t unused) override;
  HRESULT LoadFromFileW(const OrvelWideChar* path) override;
  HRESULT LoadFromFileA(const char* path) override;
  HRESULT SetRenderColors(std::uint32_t face, std::uint32_t background, std::uint32_t border) override;
  HRESULT GetSubtitleCount(std::int32_t* count) override;
  HRESULT RenderSubtitle(std::int32_t index, std::uint32_t* pixels, std::int64_t* start, std::int64_t* end) override;
  HRESULT GetFaceEnable(std::uint8_t* enable) override;
  HRESULT GetBorderEnable(std::uint8_t* enable) override;
  HRESULT GetShadowEnable(std::uint8_t* enable) override;
  HRESULT GetFaceColor(std::uint32_t* color) override;
  HRESULT GetFaceAlpha(std::int32_t* alpha) override;
  HRESULT GetBorderColor(std::uint32_t* color) override;
  HRESULT GetBorderAlpha(std::int32_t* alpha) override;
  HRESULT GetShadowColor(std::uint32_t* color) override;
  HRESULT GetShadowAlpha(std::int32_t* alpha) override;

  // IOrvel_SubtitleDumper
  HRESULT SetFaceEnable(std::uint8_t enable) override;
  HRESULT SetFaceColor(std::uint32_t color) override;
  HRESULT SetFaceAlpha(std::int32_t alpha) override;
  HRESULT SetBorderEnable(std::uint8_t enable) override;
  HRESULT SetBorderColor(std::uint32_t color) override;
  HRESULT SetBorderAlpha(std::int32_t alpha) override;
  HRESULT SetBorderSize(std::int32_t size) override;
  HRESULT SetShadowEnable(std::uint8_t enable) override;
  HRESULT SetShadowColor(std::uint32_t color) override;
  HRESULT SetShadowAlpha(std::int32_t alpha) override;
  HRESULT SetShadowOffset(float x, float y) override;
  HRESULT SetShadowDirection(std::uint32_t direction) override;
  HRESULT SetShadowFill(std::uint8_t fill) override;
  HRESULT SetFontName(const OrvelWideChar* name) override;
  HRESULT SetFontItalic(std::uint8_t italic) override;
  HRESULT SetFontBold(std::uint8_t bold) override;
  HRESULT SetFontHeight(float height) override;
  HRESULT SetFontCharset(std::uint8_t charset) override;
  HRESULT SetAlignment(std::uint32_t alignment) override;
  HRESULT BeginSubtitleList(std::int32_t expected_count) override;
  HRESULT AddSubtitle(std::int32_t id, const OrvelWideChar* text, std::int64_t start, std::int64_t end, float x,
                      float y) override;
  HRESULT SaveToFileW(const OrvelWideChar* path) override;
  HRESULT SaveToFileA(const char* path) override;

 private:
  // Hands the style to the engine when the load reached the document's entries.
  HRESULT FinishLoad(LoadOutcome outcome);

  // Destruction runs backwards through these: the document goes first, then
  // the list, and the engine last (handed back, then its library unloaded).
  // The engine is declared first but taken only once the document exists.
  std::optional<TitleEngine> title_;
  SubtitleStyle style_;
  SubtitleList entries_;
  RenderSettings render_;
  xml::XmlDocumentHelper document_;
};

}  // namespace orvel
