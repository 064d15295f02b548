// The VobSub writer lives in a library of its own, liborvel_vobsub.so, the one
// part of the tool that links libavcodec and libavformat: loaded only when a
// VobSub is written, so that every other run starts without them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disc/quantise.h"
#include "disc/stream_writer.h"

namespace tool::disc {

// The library's one entry point, by this name: a VobSubWriter, owned by the caller.
inline constexpr const char* kMakeVobSubWriter = "OrvelMakeVobSubWriter";
using MakeVobSubWriterFunction = StreamWriter* (*)(const std::string& index_path, std::int32_t width,
                                                   std::int32_t height, const StyleColours& colours,
                                                   const std::string& language);

// A VobSubWriter from the library, which stays loaded until the process ends;
// throws ToolError when it cannot be loaded.
std::unique_ptr<StreamWriter> MakeVobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height,
                                               const StyleColours& colours, const std::string& language);

}  // namespace tool::disc
