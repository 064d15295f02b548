// Orvel_Subtitle: one styled list of timed subtitles, saved as and loaded from
// an XML subtitle document, and drawn entry by entry by a title engine.
//
// This header is the library's whole public surface. It stands alone: it needs
// nothing but the C++ standard library.
//
// Binary interface: callers reach the interface operations by their position in
// the virtual table, so the order of the declarations below is fixed forever.
// Neither interface has a virtual destructor, reference counting or a query.
#ifndef ORVEL_SUBTITLE_H
#define ORVEL_SUBTITLE_H

#include <cstdint>
#include <exception>
#include <memory>

// Wide strings are UTF-16 code units on every platform.
#if defined(_WIN32)
typedef wchar_t OrvelWideChar;
#define ORVEL_WIDE(literal) L##literal
#else
typedef char16_t OrvelWideChar;
#define ORVEL_WIDE(literal) u##literal
#endif

// A 32-bit signed result code; negative values are failures.
#ifndef _HRESULT_DEFINED
#define _HRESULT_DEFINED
#if defined(_WIN32)
typedef long HRESULT;
#else
typedef std::int32_t HRESULT;
#endif
#endif

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#endif

#if defined(_WIN32)
#if defined(ORVEL_SUBTITLE_BUILD)
#define ORVEL_SUBTITLE_API extern "C" __declspec(dllexport)
#else
#define ORVEL_SUBTITLE_API extern "C" __declspec(dllimport)
#endif
#else
#define ORVEL_SUBTITLE_API extern "C" __attribute__((visibility("default")))
#endif

// Thrown through the interfaces when text cannot be handed to the XML layer
// (too long for a 32-bit length, or refused by the system's conversion).
// Running out of memory throws std::bad_alloc.
class OrvelResultError : public std::exception {
 public:
  explicit OrvelResultError(HRESULT code) noexcept : code_(code) {}
  HRESULT code() const noexcept { return code_; }
  const char* what() const noexcept override { return "Orvel_Subtitle: text conversion failed"; }

 private:
  HRESULT code_;
};

// The slot numbers of both interfaces stand in a column.
// clang-format off

// Reading and rendering. Every getter accepts a null out pointer.
struct IOrvel_SubtitleParser {
  virtual HRESULT SetCanvasSize(std::int32_t width, std::int32_t height, std::int32_t unused) = 0;  // 0
  virtual HRESULT LoadFromFileW(const OrvelWideChar* path) = 0;                                     // 1
  virtual HRESULT LoadFromFileA(const char* path) = 0;                                              // 2
  virtual HRESULT SetRenderColors(std::uint32_t face, std::uint32_t background, std::uint32_t border) = 0;  // 3
  virtual HRESULT GetSubtitleCount(std::int32_t* count) = 0;                                        // 4
  virtual HRESULT RenderSubtitle(std::int32_t index, std::uint32_t* pixels, std::int64_t* start,
                                 std::int64_t* end) = 0;                                            // 5
  virtual HRESULT GetFaceEnable(std::uint8_t* enable) = 0;                                          // 6
  virtual HRESULT GetBorderEnable(std::uint8_t* enable) = 0;                                        // 7
  virtual HRESULT GetShadowEnable(std::uint8_t* enable) = 0;                                        // 8
  virtual HRESULT GetFaceColor(std::uint32_t* color) = 0;                                           // 9
  virtual HRESULT GetFaceAlpha(std::int32_t* alpha) = 0;                                            // 10
  virtual HRESULT GetBorderColor(std::uint32_t* color) = 0;                                         // 11
  virtual HRESULT GetBorderAlpha(std::int32_t* alpha) = 0;                                          // 12
  virtual HRESULT GetShadowColor(std::uint32_t* color) = 0;                                         // 13
  virtual HRESULT GetShadowAlpha(std::int32_t* alpha) = 0;                                          // 14

 protected:
  ~IOrvel_SubtitleParser() = default;  // released through ReleaseSubtitleParserHost only
};

// Writing.
struct IOrvel_SubtitleDumper {
  virtual HRESULT SetFaceEnable(std::uint8_t enable) = 0;                  // 0
  virtual HRESULT SetFaceColor(std::uint32_t color) = 0;                   // 1
  virtual HRESULT SetFaceAlpha(std::int32_t alpha) = 0;                    // 2
  virtual HRESULT SetBorderEnable(std::uint8_t enable) = 0;                // 3
  virtual HRESULT SetBorderColor(std::uint32_t color) = 0;                 // 4
  virtual HRESULT SetBorderAlpha(std::int32_t alpha) = 0;                  // 5
  virtual HRESULT SetBorderSize(std::int32_t size) = 0;                    // 6
  virtual HRESULT SetShadowEnable(std::uint8_t enable) = 0;                // 7
  virtual HRESULT SetShadowColor(std::uint32_t color) = 0;                 // 8
  virtual HRESULT SetShadowAlpha(std::int32_t alpha) = 0;                  // 9
  virtual HRESULT SetShadowOffset(float x, float y) = 0;                   // 10
  virtual HRESULT SetShadowDirection(std::uint32_t direction) = 0;         // 11
  virtual HRESULT SetShadowFill(std::uint8_t fill) = 0;                    // 12
  virtual HRESULT SetFontName(const OrvelWideChar* name) = 0;              // 13: at most 31 units
  virtual HRESULT SetFontItalic(std::uint8_t italic) = 0;                  // 14
  virtual HRESULT SetFontBold(std::uint8_t bold) = 0;                      // 15
  virtual HRESULT SetFontHeight(float height) = 0;                         // 16
  virtual HRESULT SetFontCharset(std::uint8_t charset) = 0;                // 17
  virtual HRESULT SetAlignment(std::uint32_t alignment) = 0;               // 18: 0 left, 2 right, 6 centre
  virtual HRESULT BeginSubtitleList(std::int32_t expected_count) = 0;      // 19
  // Returns the number of entries after the addition, not a result code.
  virtual HRESULT AddSubtitle(std::int32_t id, const OrvelWideChar* text, std::int64_t start,
                              std::int64_t end, float x, float y) = 0;     // 20
  virtual HRESULT SaveToFileW(const OrvelWideChar* path) = 0;              // 21
  virtual HRESULT SaveToFileA(const char* path) = 0;                       // 22

 protected:
  ~IOrvel_SubtitleDumper() = default;  // released through ReleaseSubtitleDumperHost only
};
// clang-format on

// Export ordinals 1 to 4, in this order. The create functions never return
// null; the release functions accept null and always return S_OK.
ORVEL_SUBTITLE_API IOrvel_SubtitleDumper* GetSubtitleDumperHost();
ORVEL_SUBTITLE_API IOrvel_SubtitleParser* GetSubtitleParserHost();
ORVEL_SUBTITLE_API HRESULT ReleaseSubtitleDumperHost(IOrvel_SubtitleDumper* host);
ORVEL_SUBTITLE_API HRESULT ReleaseSubtitleParserHost(IOrvel_SubtitleParser* host);

// Owners for C++ callers: each releases its host exactly once, with the
// function that matches the one that created it.
struct OrvelParserRelease {
  void operator()(IOrvel_SubtitleParser* host) const noexcept { ReleaseSubtitleParserHost(host); }
};
struct OrvelDumperRelease {
  void operator()(IOrvel_SubtitleDumper* host) const noexcept { ReleaseSubtitleDumperHost(host); }
};
using OrvelParserHost = std::unique_ptr<IOrvel_SubtitleParser, OrvelParserRelease>;
using OrvelDumperHost = std::unique_ptr<IOrvel_SubtitleDumper, OrvelDumperRelease>;

#endif  // ORVEL_SUBTITLE_H
