/*
 * Borrows a function from an engine library that the parser host has already loaded, and passes
 * its C callbacks on to std::function handlers. The host is created first, as the lookup depends
 * on it.
 */
#include "font_report.h"

#include <dlfcn.h>

#include "cues.h"

namespace tool {

FontReport::FontReport() : host_(GetSubtitleParserHost()) {
  // A host loads the engine library by name at creation, wherever the library finds it.
  engine_library_ = dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_NOLOAD);
  if (engine_library_ != nullptr) {
    describe_ = reinterpret_cast<KestrinDescribeFontsFunction>(dlsym(engine_library_, KESTRIN_DESCRIBE_FONTS));
  }
  if (describe_ == nullptr) {
    // The destructor does not run when a constructor throws.
    if (engine_library_ != nullptr) dlclose(engine_library_);
    throw WorkError(
        "the reference title engine libOrvel_Kestrin.so was not found beside libOrvel_Subtitle.so "
        "or on LD_LIBRARY_PATH");
  }
}

FontReport::~FontReport() { dlclose(engine_library_); }

std::int32_t FontReport::Describe(const orvel::TitleFontInfo& font, const std::u16string& text,
                                  const RunHandler& on_run, const MissingHandler& on_missing) const {
  // Lives on the stack, so the callbacks may use it just until describe_ returns.
  struct Handlers {
    const RunHandler& run;
    const MissingHandler& missing;
  } handlers{on_run, on_missing};
  return describe_(
      &font, reinterpret_cast<const std::uint16_t*>(text.c_str()),
      [](void* context, const KestrinFontRun* run) { static_cast<Handlers*>(context)->run(*run); },
      [](void* context, std::uint32_t code_point, std::int32_t index) {
        static_cast<Handlers*>(context)->missing(code_point, index);
      },
      &handlers);
}

}  // namespace tool
