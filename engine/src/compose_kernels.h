// The entry points of one kernel set of the composition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blend.h"

namespace kestrin {

using ComposeRowFunction = void (*)(std::uint32_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                    std::int32_t, const Ink&, const Ink&, const Ink&);

// One row of a blur's column pass from x = 0, as far as the set goes: the
// row's means out, then the window's sums moved down; returns where it stopped.
using BlurRowFunction = std::size_t (*)(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                                        const std::uint8_t* leaving, std::size_t width, std::uint16_t reciprocal);

// The half-resolution blur's rows, from the first pair of cells or the first
// half column, as far as the set goes: a row of means of 2 by 2 cells, and a
// row enlarged from its half columns' mixes (HalfResolutionBlur's loops).
using ShrinkRowFunction = std::size_t (*)(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out,
                                          std::size_t pairs);
using EnlargeRowFunction = std::size_t (*)(const std::uint16_t* mixed, std::uint8_t* row, std::size_t pairs);

struct ComposeKernelSet {
  ComposeRowFunction cells;  // into an image
  ComposeRowFunction onto;   // over a canvas
  BlurRowFunction blur_row;
  ShrinkRowFunction shrink_row;
  EnlargeRowFunction enlarge_row;
};

// The AVX2 set, or null where the processor (or the build's target) has none.
const ComposeKernelSet* Avx2ComposeKernels();

}  // namespace kestrin
