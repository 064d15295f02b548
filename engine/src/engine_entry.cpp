// The engine library's exports: the engine's two entry points and the font report.
#include <memory>

#include "kestrin_engine.h"
#include "orvel_kestrin_report.h"
#include "text/utf8.h"
#include "text_layout.h"

#define KESTRIN_EXPORT extern "C" __attribute__((visibility("default")))

// Ownership passes to the caller, who must hand the pointer back to ReleaseTitleHost.
KESTRIN_EXPORT orvel::TitleHost* GetTitleHost() { return std::make_unique<kestrin::KestrinEngine>().release(); }

KESTRIN_EXPORT HRESULT ReleaseTitleHost(orvel::TitleHost* engine) {
  // Deletes the engine when `owned` leaves scope; null deletes nothing. The downcast is unchecked,
  // so the pointer must be one from GetTitleHost.
  std::unique_ptr<kestrin::KestrinEngine> owned(static_cast<kestrin::KestrinEngine*>(engine));
  return S_OK;
}

// Returns the number of code points without a face, counting repeats, or -1 when the record or
// text is null. Positions and lengths are in UTF-16 units.
KESTRIN_EXPORT std::int32_t KestrinDescribeFonts(const void* font_record, const std::uint16_t* text,
                                                 KestrinRunCallback on_run, KestrinMissingCallback on_missing,
                                                 void* context) {
  if (font_record == nullptr || text == nullptr) return -1;
  const auto& font = *static_cast<const orvel::TitleFontInfo*>(font_record);
  kestrin::FontSet fonts;
  fonts.Select(kestrin::KestrinEngine::RequestFor(font));
  std::int32_t missing = 0, unit = 0, run_start = 0;
  const kestrin::Face* run_face = nullptr;
  bool run_open = false;
  const auto finish_run = [&](std::int32_t end) {
    // Stretches without a face are not reported as runs. The strings belong to `fonts`, which dies
    // on return, so the callback must copy what it keeps.
    if (run_open && run_face != nullptr && on_run != nullptr) {
      const KestrinFontRun run{run_start, end - run_start, run_face->family.c_str(), run_face->file.c_str(),
                               run_face != fonts.primary()};
      on_run(context, &run);
    }
  };
  for (char32_t c : orvel::Utf16ToCodePoints(reinterpret_cast<const char16_t*>(text))) {
    const std::int32_t width = c >= 0x10000 ? 2 : 1;
    // Line breaks neither look up a face nor end a run, but still advance `unit`: "A\nB" in one
    // face is a single run of length 3.
    if (c != '\r' && c != '\n') {
      const kestrin::Face* face = fonts.FaceFor(c);
      if (face == nullptr) {
        ++missing;
        if (on_missing != nullptr) on_missing(context, static_cast<std::uint32_t>(c), unit);
      }
      if (!run_open || face != run_face) {
        finish_run(unit);
        run_open = true;
        run_face = face;
        run_start = unit;
      }
    }
    unit += width;
  }
  finish_run(unit);
  return missing;
}
