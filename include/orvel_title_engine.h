// The title engine of the sibling library "Orvel_Kestrin.dll" (on Linux
// libOrvel_Kestrin.so): its records, its operations and the units they use,
// for the host and for anyone who writes an engine. Both are a binary
// contract: every record field sits at a fixed byte position and every
// operation at a fixed virtual-table position, checked below or marked by
// its slot number.
#ifndef ORVEL_TITLE_ENGINE_H
#define ORVEL_TITLE_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "orvel_subtitle.h"

namespace orvel {

// Positions, heights, sizes and offsets are measured on this canvas; the
// canvas record's scales turn them into pixels.
constexpr int kReferenceCanvasWidth = 320;
constexpr int kReferenceCanvasHeight = 240;

// The paragraph alignments an engine is given.
constexpr std::int32_t kAlignLeft = 0;
constexpr std::int32_t kAlignRight = 2;
constexpr std::int32_t kAlignCentre = 6;

// Flags in records are 32-bit 0 or 1. Bytes marked reserved belong to the
// engine: the host hands them back exactly as the engine's get left them.
struct TitleFontInfo {
  OrvelWideChar name[32];  // NUL-terminated
  std::uint8_t charset;
  std::uint8_t reserved_65[3];
  float height;
  std::int32_t bold;
  std::int32_t italic;
};

struct TitleFaceInfo {
  std::int32_t enable;
  std::uint32_t color;
  std::uint32_t color_repeated;
  std::uint8_t reserved_12[4];
  std::uint8_t alpha;
  std::uint8_t reserved_17[3];
};

struct TitleBorderInfo {
  std::int32_t enable;
  std::int32_t size;
  std::uint32_t color;
  std::uint32_t color_repeated;
  std::uint8_t reserved_16[4];
  std::uint8_t alpha;
  std::uint8_t reserved_21[3];
};

struct TitleShadowInfo {
  std::int32_t enable;
  std::int32_t enable_repeated;
  std::uint32_t color;
  std::uint32_t color_repeated;
  std::uint32_t direction;
  std::uint8_t alpha;
  std::uint8_t reserved_21[3];
  std::int32_t blur_radius;
  float offset_x;
  float offset_y;
  std::int32_t fill;
};

struct TitleAspectInfo {
  float factor;
};

struct TitleParagraphInfo {
  std::int32_t alignment;  // kAlignLeft, kAlignRight or kAlignCentre
};

struct TitleCanvasInfo {
  std::uint8_t reserved_0[8];
  std::uint32_t cleared_8;
  std::uint8_t reserved_12[8];
  std::int32_t width;
  std::int32_t height;
  float width_scale;   // width / kReferenceCanvasWidth
  float height_scale;  // height / kReferenceCanvasHeight
  std::uint8_t cleared_36[8];
  std::int32_t width_repeated;
  std::int32_t height_repeated;
};

struct TitlePositionInfo {
  float x;  // on the reference canvas
  float y;
};

#define ORVEL_FIELD_AT(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "::" #field " must be at " #offset)
ORVEL_FIELD_AT(TitleFontInfo, name, 0);
ORVEL_FIELD_AT(TitleFontInfo, charset, 64);
ORVEL_FIELD_AT(TitleFontInfo, height, 68);
ORVEL_FIELD_AT(TitleFontInfo, bold, 72);
ORVEL_FIELD_AT(TitleFontInfo, italic, 76);
ORVEL_FIELD_AT(TitleFaceInfo, enable, 0);
ORVEL_FIELD_AT(TitleFaceInfo, color, 4);
ORVEL_FIELD_AT(TitleFaceInfo, color_repeated, 8);
ORVEL_FIELD_AT(TitleFaceInfo, alpha, 16);
ORVEL_FIELD_AT(TitleBorderInfo, enable, 0);
ORVEL_FIELD_AT(TitleBorderInfo, size, 4);
ORVEL_FIELD_AT(TitleBorderInfo, color, 8);
ORVEL_FIELD_AT(TitleBorderInfo, color_repeated, 12);
ORVEL_FIELD_AT(TitleBorderInfo, alpha, 20);
ORVEL_FIELD_AT(TitleShadowInfo, enable, 0);
ORVEL_FIELD_AT(TitleShadowInfo, enable_repeated, 4);
ORVEL_FIELD_AT(TitleShadowInfo, color, 8);
ORVEL_FIELD_AT(TitleShadowInfo, color_repeated, 12);
ORVEL_FIELD_AT(TitleShadowInfo, direction, 16);
ORVEL_FIELD_AT(TitleShadowInfo, alpha, 20);
ORVEL_FIELD_AT(TitleShadowInfo, blur_radius, 24);
ORVEL_FIELD_AT(TitleShadowInfo, offset_x, 28);
ORVEL_FIELD_AT(TitleShadowInfo, offset_y, 32);
ORVEL_FIELD_AT(TitleShadowInfo, fill, 36);
ORVEL_FIELD_AT(TitleAspectInfo, factor, 0);
ORVEL_FIELD_AT(TitleParagraphInfo, alignment, 0);
ORVEL_FIELD_AT(TitleCanvasInfo, cleared_8, 8);
ORVEL_FIELD_AT(TitleCanvasInfo, width, 20);
ORVEL_FIELD_AT(TitleCanvasInfo, height, 24);
ORVEL_FIELD_AT(TitleCanvasInfo, width_scale, 28);
ORVEL_FIELD_AT(TitleCanvasInfo, height_scale, 32);
ORVEL_FIELD_AT(TitleCanvasInfo, cleared_36, 36);
ORVEL_FIELD_AT(TitleCanvasInfo, width_repeated, 44);
ORVEL_FIELD_AT(TitleCanvasInfo, height_repeated, 48);
ORVEL_FIELD_AT(TitlePositionInfo, x, 0);
ORVEL_FIELD_AT(TitlePositionInfo, y, 4);
#undef ORVEL_FIELD_AT
// The extent of the fields the host knows. An engine's own records may be
// larger; the host hands over records with room beyond (engine_record.h).
static_assert(sizeof(TitleFontInfo) == 80 && sizeof(TitleFaceInfo) == 20 && sizeof(TitleBorderInfo) == 24 &&
                  sizeof(TitleShadowInfo) == 40 && sizeof(TitleAspectInfo) == 4 && sizeof(TitleParagraphInfo) == 4 &&
                  sizeof(TitleCanvasInfo) == 52 && sizeof(TitlePositionInfo) == 8,
              "record sizes are part of the engine's binary interface");

// The font fields a host owns, from its style: the name through its
// terminator (the units after it stay as the record had them), the character
// set, the height, bold and italic.
inline void FillFontRecord(TitleFontInfo& font, const OrvelWideChar (&name)[32], std::uint8_t charset, float height,
                           std::int32_t bold, std::int32_t italic) {
  for (std::size_t i = 0; i < sizeof font.name / sizeof font.name[0]; ++i) {
    font.name[i] = name[i];
    if (name[i] == 0) break;
  }
  font.charset = charset;
  font.height = height;
  font.bold = bold;
  font.italic = italic;
}

// The leading zero arguments are passed pointer-wide: a callee that reads a
// 32-bit value still sees 0, and one that reads 64 bits sees no stale high half.
using TitleZero = std::intptr_t;

// A get fills the whole record; the matching set stands 8 slots lower. The
// unused slots exist in the engine and are never called. No result is read.
// The slot numbers stand in a column.
// clang-format off
class TitleHost {
 public:
  virtual HRESULT PreTextSecond() = 0;                                              // 0
  virtual HRESULT Unused1() = 0;                                                    // 1
  virtual HRESULT PreTextFirst() = 0;                                               // 2
  virtual HRESULT SetTitleText(TitleZero, TitleZero, const OrvelWideChar* text) = 0;  // 3
  virtual HRESULT Unused4() = 0;                                                    // 4
  virtual HRESULT SetFontInfo(const TitleFontInfo* info) = 0;                       // 5
  virtual HRESULT SetFaceInfo(const TitleFaceInfo* info) = 0;                       // 6
  virtual HRESULT SetBorderInfo(const TitleBorderInfo* info) = 0;                   // 7
  virtual HRESULT SetShadowInfo(const TitleShadowInfo* info) = 0;                   // 8
  virtual HRESULT SetAspectInfo(const TitleAspectInfo* info) = 0;                   // 9
  virtual HRESULT SetParagraphInfo(const TitleParagraphInfo* info) = 0;             // 10
  virtual HRESULT SetPositionInfo(const TitlePositionInfo* info) = 0;               // 11
  virtual HRESULT SetCanvasInfo(const TitleCanvasInfo* info) = 0;                   // 12
  virtual HRESULT GetFontInfo(TitleZero, TitleZero, TitleFontInfo* info) = 0;       // 13
  virtual HRESULT GetFaceInfo(TitleZero, TitleZero, TitleFaceInfo* info) = 0;       // 14
  virtual HRESULT GetBorderInfo(TitleZero, TitleZero, TitleBorderInfo* info) = 0;   // 15
  virtual HRESULT GetShadowInfo(TitleZero, TitleZero, TitleShadowInfo* info) = 0;   // 16
  virtual HRESULT GetAspectInfo(TitleZero, TitleZero, TitleAspectInfo* info) = 0;   // 17
  virtual HRESULT GetParagraphInfo(TitleZero, TitleZero, TitleParagraphInfo* info) = 0;  // 18
  virtual HRESULT GetPositionInfo(TitleZero, TitlePositionInfo* info) = 0;          // 19
  virtual HRESULT GetCanvasInfo(TitleCanvasInfo* info) = 0;                         // 20
  virtual HRESULT Unused21() = 0;
  virtual HRESULT Unused22() = 0;
  virtual HRESULT Unused23() = 0;
  virtual HRESULT Unused24() = 0;
  virtual HRESULT Unused25() = 0;
  virtual HRESULT Unused26() = 0;
  virtual HRESULT Unused27() = 0;
  virtual HRESULT Unused28() = 0;
  virtual HRESULT Unused29() = 0;
  virtual HRESULT Unused30() = 0;
  virtual HRESULT Unused31() = 0;
  virtual HRESULT Unused32() = 0;
  virtual HRESULT Unused33() = 0;
  virtual HRESULT Unused34() = 0;
  virtual HRESULT Unused35() = 0;
  virtual HRESULT RenderToBuffer(std::uint32_t* pixels, float scale) = 0;           // 36

 protected:
  ~TitleHost() = default;  // the library disposes of it through ReleaseTitleHost
};
// clang-format on

// The library's two entry points, looked up by these names.
using GetTitleHostFunction = TitleHost* (*)();
using ReleaseTitleHostFunction = HRESULT (*)(TitleHost* engine);
constexpr const char* kGetTitleHostName = "GetTitleHost";
constexpr const char* kReleaseTitleHostName = "ReleaseTitleHost";

}  // namespace orvel

#endif  // ORVEL_TITLE_ENGINE_H
