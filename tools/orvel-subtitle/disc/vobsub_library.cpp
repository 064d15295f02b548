#include "disc/vobsub_library.h"

#include <dlfcn.h>

#include "cues.h"

namespace tool::disc {

std::unique_ptr<StreamWriter> MakeVobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height,
                                               const StyleColours& colours, const std::string& language) {
  // Found as the tool's own libraries are, through its RUNPATH (the build tree's lib/, or the installed one);
  // never closed, as the writers it makes run its code.
  void* const library = dlopen("liborvel_vobsub.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    throw WorkError(std::string("VobSub: cannot load liborvel_vobsub.so: ") + (reason ? reason : "not found"));
  }
  const auto make = reinterpret_cast<MakeVobSubWriterFunction>(dlsym(library, kMakeVobSubWriter));
  if (make == nullptr) throw WorkError("VobSub: liborvel_vobsub.so has no " + std::string(kMakeVobSubWriter));
  return std::unique_ptr<StreamWriter>(make(index_path, width, height, colours, language));
}

}  // namespace tool::disc
