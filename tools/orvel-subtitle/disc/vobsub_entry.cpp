// The entry point of liborvel_vobsub.so (see vobsub_library.h).
#include <memory>

#include "disc/vobsub_library.h"
#include "disc/vobsub_writer.h"

// The writer crosses into the tool as a plain pointer, which MakeVobSubWriter owns at once.
extern "C" __attribute__((visibility("default"))) tool::disc::StreamWriter* OrvelMakeVobSubWriter(
    const std::string& index_path, std::int32_t width, std::int32_t height, const tool::disc::StyleColours& colours,
    const std::string& language) {
  return std::make_unique<tool::disc::VobSubWriter>(index_path, width, height, colours, language).release();
}
