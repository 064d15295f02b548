#include "compose.h"

#include <cstdlib>
#include <string_view>

#include "compose_kernels.h"

namespace kestrin {
namespace {

void Sse2Cells(std::uint32_t* out, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
               std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  ComposeInto(KeepPixels{out}, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

void Sse2Onto(std::uint32_t* canvas, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
              std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  ComposeInto(DrawPixels{canvas}, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

// The blur's own loop takes the whole row.
std::size_t Sse2BlurRow(std::uint16_t*, std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::size_t,
                        std::uint16_t) {
  return 0;
}

// The compiler vectorises the blur's own loops for SSE2.
std::size_t Sse2ShrinkRow(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) { return 0; }
std::size_t Sse2EnlargeRow(const std::uint16_t*, std::uint8_t*, std::size_t) { return 0; }

constexpr ComposeKernelSet kSse2Set = {Sse2Cells, Sse2Onto, Sse2BlurRow, Sse2ShrinkRow, Sse2EnlargeRow};

const ComposeKernelSet& TheKernels() {
  static const ComposeKernelSet& chosen = []() -> const ComposeKernelSet& {
    const char* const setting = std::getenv("ORVEL_ENGINE_KERNELS");
    if (setting != nullptr && std::string_view(setting) == "sse2") return kSse2Set;
    const ComposeKernelSet* const avx2 = Avx2ComposeKernels();
    return avx2 != nullptr ? *avx2 : kSse2Set;
  }();
  return chosen;
}

}  // namespace

void ComposeCells(std::uint32_t* out, const std::uint8_t* shadow, const std::uint8_t* border, const std::uint8_t* face,
                  std::int32_t count, const Ink& shadow_ink, const Ink& border_ink, const Ink& face_ink) {
  TheKernels().cells(out, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

void ComposeOnto(std::uint32_t* canvas, const std::uint8_t* shadow, const std::uint8_t* border,
                 const std::uint8_t* face, std::int32_t count, const Ink& shadow_ink, const Ink& border_ink,
                 const Ink& face_ink) {
  TheKernels().onto(canvas, shadow, border, face, count, shadow_ink, border_ink, face_ink);
}

std::size_t BlurRowStart(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                         const std::uint8_t* leaving, std::size_t width, std::uint16_t reciprocal) {
  return TheKernels().blur_row(sums, out, entering, leaving, width, reciprocal);
}

std::size_t ShrinkRowStart(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::size_t pairs) {
  return TheKernels().shrink_row(top, bottom, out, pairs);
}

std::size_t EnlargeRowStart(const std::uint16_t* mixed, std::uint8_t* row, std::size_t pairs) {
  return TheKernels().enlarge_row(mixed, row, pairs);
}

ComposeKernels ComposeKernelsInUse() {
  return &TheKernels() == &kSse2Set ? ComposeKernels::kSse2 : ComposeKernels::kAvx2;
}

}  // namespace kestrin
