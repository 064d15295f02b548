// The entry points of one kernel set of the composition.
#pragma once

#include <cstdint>

#include "blend.h"

namespace kestrin {

using ComposeRowFunction = void (*)(std::uint32_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                    std::int32_t, const Ink&, const Ink&, const Ink&);

struct ComposeKernelSet {
  ComposeRowFunction cells;  // into an image
  ComposeRowFunction onto;   // over a canvas
};

// The AVX2 set, or null where the processor (or the build's target) has none.
const ComposeKernelSet* Avx2ComposeKernels();

}  // namespace kestrin
