// Title pixels composed from a row of each layer's cells, and a blur's column step,
// on the kernel set chosen once for the processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blend.h"

namespace kestrin {

// `count` title pixels, each as ComposePixel puts it, from three rows of cells.
void ComposeCells(std::uint32_t* out, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
                  std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink);

// The same pixels drawn over `canvas` as OverVisiblePixels draws them, without
// keeping them.
void ComposeOnto(std::uint32_t* canvas, const std::uint8_t* shadow, const std::uint8_t* border,
                 const std::uint8_t* face, std::int32_t count, const Ink& shadow_ink, const Ink& border_ink,
                 const Ink& face_ink);

// The first cells of a row of a blur's column pass, as the set in use takes
// them (BlurRowFunction); returns where the caller goes on.
std::size_t BlurRowStart(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                         const std::uint8_t* leaving, std::size_t width, std::uint16_t reciprocal);

// The first cells of the half-resolution blur's rows, likewise
// (ShrinkRowFunction, EnlargeRowFunction).
std::size_t ShrinkRowStart(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::size_t pairs);
std::size_t EnlargeRowStart(const std::uint16_t* mixed, std::uint8_t* row, std::size_t pairs);

enum class ComposeKernels { kSse2, kAvx2 };

// The set in use: the processor's best, or SSE2 when the environment's
// ORVEL_ENGINE_KERNELS says "sse2" (the tests run on both).
ComposeKernels ComposeKernelsInUse();

}  // namespace kestrin
