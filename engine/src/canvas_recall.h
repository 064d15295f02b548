// The repeated draw's hot loop, on the kernel set in use: a canvas's spans
// checked against the one colour they held, and the title's changes put back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrin {

// Pixels of a title over a stretch of one canvas row.
struct Span {
  std::size_t canvas_at;  // the stretch's first pixel in the canvas
  std::size_t source_at;  // and the title's pixel over it
  std::int32_t count;
};

// A stretch of pixels that a draw over the one colour left otherwise.
struct Change {
  std::size_t canvas_at, at;  // in the canvas and in the changed pixels
  std::int32_t count;
};

// The spans from `first` on that hold only `colour` on the canvas take their
// changes (those of span i are changes[first_change[i]] up to
// changes[first_change[i + 1]]); returns the first that holds anything else,
// untouched, or `count`.
using RecallFunction = std::size_t (*)(const Span* spans, std::size_t count, std::size_t first, std::uint32_t colour,
                                       const Change* changes, const std::size_t* first_change,
                                       const std::uint32_t* changed, std::uint32_t* canvas);

std::size_t RecallSpans(const Span* spans, std::size_t count, std::size_t first, std::uint32_t colour,
                        const Change* changes, const std::size_t* first_change, const std::uint32_t* changed,
                        std::uint32_t* canvas);

// The AVX2 loop, or null where the processor (or the build's target) has none.
RecallFunction Avx2Recall();

}  // namespace kestrin
