#include "coverage_layer.h"

#include <algorithm>

#include "blend.h"
#include "compose.h"

namespace kestrin {
namespace {

// From this radius on, blurs run at half resolution.
constexpr std::int32_t kHalfResolutionRadius = 4;

// A rectangle of cells, rows `stride` apart.
struct Cells {
  std::uint8_t* data;
  std::int32_t width, height, stride;
  std::uint8_t* row(std::int32_t y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// `buffer` with room for `cells` cells, as it is.
template <typename Cell>
Cell* Room(std::vector<Cell>& buffer, std::size_t cells) {
  if (buffer.size() < cells) buffer.resize(cells);
  return buffer.data();
}

// Sums of a window of 2 * radius + 1 cells back to a mean, in 16.16.
std::uint32_t Reciprocal(std::int32_t radius) {
  const std::uint32_t window = 2 * static_cast<std::uint32_t>(radius) + 1;
  return (65536u + window / 2) / window;
}

// One row of a box blur's step down the columns: the means of the window's
// sums out, then the window moved down a row. The sums take sixteen-bit lanes,
// where (sum * reciprocal) >> 16 is the high half of a product: the engine's
// radii are 1 to 128, so a window holds at most 257 cells of 255 and the
// reciprocal is below 2^16.
void BlurRow(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering, const std::uint8_t* leaving,
             std::size_t width, std::uint16_t reciprocal) {
  std::size_t x = BlurRowStart(sums, out, entering, leaving, width, reciprocal);
#if KESTRIN_SSE2
  // Eight at a time; the means stay far below 2^15, where packing saturates them at 255.
  const __m128i scale = _mm_set1_epi16(static_cast<short>(reciprocal)), zero = _mm_setzero_si128();
  for (; x + 8 <= width; x += 8) {
    __m128i* at = reinterpret_cast<__m128i*>(sums + x);
    const __m128i sum = _mm_loadu_si128(at);
    const __m128i mean = _mm_mulhi_epu16(sum, scale);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mean, mean));
    const __m128i in = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entering + x)), zero);
    const __m128i off = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(leaving + x)), zero);
    _mm_storeu_si128(at, _mm_sub_epi16(_mm_add_epi16(sum, in), off));
  }
#endif
  for (; x < width; ++x) {
    const std::uint32_t scaled = (std::uint32_t{sums[x]} * reciprocal) >> 16;
    out[x] = static_cast<std::uint8_t>(scaled < 255 ? scaled : 255);
    sums[x] = static_cast<std::uint16_t>(sums[x] + entering[x] - leaving[x]);
  }
}

// Three box blurs down every column in one sweep, row by row so that memory
// is read in order. Each pass lags the one before by radius + 1 rows, so a
// pass's output is complete below each row the next one takes in; the first
// two passes' rows wait in rings of the 2 * radius + 2 still in their windows.
// The last pass writes rows the first has already left.
void BlurColumns3(const Cells& cells, std::int32_t radius, BlurScratch& scratch) {
  const auto width = static_cast<std::size_t>(cells.width);
  const std::int32_t height = cells.height, lag = radius + 1, kept = 2 * radius + 2;
  std::uint8_t* const rings = Room(scratch.copy, width * (2 * static_cast<std::size_t>(kept) + 1));
  std::uint8_t* const discarded = rings + 2 * width * static_cast<std::size_t>(kept);
  const std::uint8_t* const none = Room(scratch.zeros, width);  // rows outside the cells count as 0
  std::vector<std::uint16_t>& sums = scratch.sums;
  sums.assign(3 * width, 0);
  const auto reciprocal = static_cast<std::uint16_t>(Reciprocal(radius));
  // Each row's place in a ring, counted once: a division for every row a pass takes costs more than the pass.
  std::vector<std::int32_t>& slots = scratch.slots;
  slots.resize(static_cast<std::size_t>(height));
  for (std::int32_t y = 0, slot = 0; y < height; ++y, slot = slot + 1 == kept ? 0 : slot + 1) slots[y] = slot;
  // Row y of pass `pass`'s output: in the cells for the last pass, else in its ring.
  const auto output = [&](int pass, std::int32_t y) -> std::uint8_t* {
    if (y < 0) return discarded;
    if (pass == 2) return cells.row(y);
    return rings + (static_cast<std::size_t>(pass) * kept + static_cast<std::size_t>(slots[y])) * width;
  };
  // Row y of pass `pass`'s input.
  const auto input = [&](int pass, std::int32_t y) -> const std::uint8_t* {
    if (y < 0 || y >= height) return none;
    return pass == 0 ? cells.row(y) : output(pass - 1, y);
  };
  // Pass p's window starts empty at row -radius - 1 - p * lag; each step puts
  // out the mean at its row and takes in the row radius + 1 below it.
  for (std::int32_t step = 0; step < height + 3 * lag; ++step) {
    for (int pass = 0; pass < 3; ++pass) {
      const std::int32_t y = step - lag - pass * lag;
      if (y < -lag || y >= height) continue;
      BlurRow(sums.data() + pass * width, output(pass, y), input(pass, y + lag), input(pass, y - radius), width,
              reciprocal);
    }
  }
}

#if KESTRIN_SSE2
// A block of 16 by 16 cells transposed in registers: unpacking bytes, then
// pairs, quads and eights of them leaves column k of the block in register k.
void TransposeBlock(const Cells& from, std::int32_t x0, std::int32_t y0, const Cells& to) {
  __m128i rows[16], pairs[16], quads[16];
  for (int i = 0; i < 16; ++i) rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.row(y0 + i) + x0));
  for (int i = 0; i < 8; ++i) {
    pairs[i] = _mm_unpacklo_epi8(rows[2 * i], rows[2 * i + 1]);      // columns 0-7
    pairs[i + 8] = _mm_unpackhi_epi8(rows[2 * i], rows[2 * i + 1]);  // columns 8-15
  }
  for (int half = 0; half < 2; ++half) {
    for (int j = 0; j < 4; ++j) {
      const __m128i* p = pairs + 8 * half;
      quads[8 * half + j] = _mm_unpacklo_epi16(p[2 * j], p[2 * j + 1]);      // 4 of the columns, rows 4j to 4j+3
      quads[8 * half + j + 4] = _mm_unpackhi_epi16(p[2 * j], p[2 * j + 1]);  // the next 4
    }
  }
  for (int group = 0; group < 4; ++group) {  // columns 4 * group to 4 * group + 3
    const __m128i* q = quads + 4 * group;
    const __m128i low01 = _mm_unpacklo_epi32(q[0], q[1]), high01 = _mm_unpackhi_epi32(q[0], q[1]);
    const __m128i low23 = _mm_unpacklo_epi32(q[2], q[3]), high23 = _mm_unpackhi_epi32(q[2], q[3]);
    const __m128i columns[4] = {_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
                                _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)};
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to.row(x0 + 4 * group + k) + y0), columns[k]);
    }
  }
}
#endif

// `from` written into `to` (from.height wide, from.width high) with rows and
// columns exchanged, in blocks of 16 by 16 so that both sides stay in cache.
void Transpose(const Cells& from, const Cells& to) {
  constexpr std::int32_t kBlock = 16;
  for (std::int32_t y0 = 0; y0 < from.height; y0 += kBlock) {
    const std::int32_t y1 = std::min(from.height, y0 + kBlock);
    for (std::int32_t x0 = 0; x0 < from.width; x0 += kBlock) {
      const std::int32_t x1 = std::min(from.width, x0 + kBlock);
#if KESTRIN_SSE2
      if (x1 - x0 == kBlock && y1 - y0 == kBlock) {
        TransposeBlock(from, x0, y0, to);
        continue;
      }
      // A block cut by an edge goes through a whole one.
      std::uint8_t whole[2][kBlock * kBlock] = {};
      const Cells in{whole[0], kBlock, kBlock, kBlock}, out{whole[1], kBlock, kBlock, kBlock};
      for (std::int32_t y = y0; y < y1; ++y) std::copy(from.row(y) + x0, from.row(y) + x1, in.row(y - y0));
      TransposeBlock(in, 0, 0, out);
      for (std::int32_t x = x0; x < x1; ++x) std::copy(out.row(x - x0), out.row(x - x0) + (y1 - y0), to.row(x) + y0);
      continue;
#endif
      for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = from.row(y);
        for (std::int32_t x = x0; x < x1; ++x) to.row(x)[y] = row[x];
      }
    }
  }
}

// Three box blurs each way of `from` into `to` (the same size; they may be
// the same cells): close to a Gaussian. The blurs along rows run down the
// columns of the transposed cells, where they vectorise.
void BoxBlur3(const Cells& from, const Cells& to, std::int32_t radius, BlurScratch& scratch) {
  std::uint8_t* const transposed = Room(scratch.transposed, static_cast<std::size_t>(from.width) * from.height);
  const Cells across{transposed, from.height, from.width, from.height};
  Transpose(from, across);
  BlurColumns3(across, radius, scratch);
  Transpose(across, to);
  BlurColumns3(to, radius, scratch);
}

// The same blur of `cells` into `to` at half resolution, for wide radii where a soft shadow has no
// detail to lose: a quarter of the cells to blur, then a bilinear enlargement.
void HalfResolutionBlur(const Cells& cells, const Cells& to, std::int32_t radius, BlurScratch& scratch) {
  const std::int32_t half_width = (cells.width + 1) / 2, half_height = (cells.height + 1) / 2;
  std::uint8_t* const half = Room(scratch.half, static_cast<std::size_t>(half_width) * half_height);
  // Each half cell is the mean of the 2 by 2 cells it stands for; cells past
  // an odd edge count as 0.
  const std::vector<std::uint8_t> empty_row(static_cast<std::size_t>(cells.width) + 1, 0);
  for (std::int32_t y = 0; y < half_height; ++y) {
    const std::uint8_t* top = cells.row(2 * y);
    const std::uint8_t* bottom = 2 * y + 1 < cells.height ? cells.row(2 * y + 1) : empty_row.data();
    std::uint8_t* out = half + static_cast<std::size_t>(y) * half_width;
    const std::int32_t pairs = cells.width / 2;
    for (auto x = static_cast<std::int32_t>(ShrinkRowStart(top, bottom, out, static_cast<std::size_t>(pairs)));
         x < pairs; ++x) {  // sixteen bits suffice, and the compiler vectorises it
      const std::uint16_t sum =
          static_cast<std::uint16_t>(top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1]);
      out[x] = static_cast<std::uint8_t>((sum + 2) >> 2);
    }
    if (pairs < half_width) out[pairs] = static_cast<std::uint8_t>((top[2 * pairs] + bottom[2 * pairs] + 2u) / 4);
  }
  // Half the radius at twice the cell size spreads about as far.
  const Cells halves{half, half_width, half_height, half_width};
  BoxBlur3(halves, halves, radius / 2, scratch);
  // On each axis a cell's centre lies a quarter of a half cell from its own
  // half cell's centre and three quarters from the nearer neighbour's:
  // weights 3/4 and 1/4, first down the rows, then along them.
  const auto half_row = [&](std::int32_t y) {
    return half + static_cast<std::size_t>(std::clamp(y, 0, half_height - 1)) * half_width;
  };
  // Sixteen bits hold every sum (at most 16 * 255 + 8), and the loops vectorise.
  std::vector<std::uint16_t> mixed(static_cast<std::size_t>(half_width) + 2);
  for (std::int32_t y = 0; y < cells.height; ++y) {
    const std::uint8_t* near = half_row(y / 2);
    const std::uint8_t* far = half_row(y % 2 == 0 ? y / 2 - 1 : y / 2 + 1);
    // mixed[i + 1] for half column i, with the edge columns repeated beside it.
    for (std::int32_t x = 0; x < half_width; ++x) mixed[x + 1] = static_cast<std::uint16_t>(3 * near[x] + far[x]);
    mixed[0] = mixed[1];
    mixed[half_width + 1] = mixed[half_width];
    // Half column i gives cells 2i (its left neighbour the far one) and 2i + 1 (its right).
    std::uint8_t* row = to.row(y);
    const std::int32_t pairs = cells.width / 2;
    for (auto i = static_cast<std::int32_t>(EnlargeRowStart(mixed.data(), row, static_cast<std::size_t>(pairs)));
         i < pairs; ++i) {
      const std::uint16_t own = static_cast<std::uint16_t>(3 * mixed[i + 1] + 8);
      row[2 * i] = static_cast<std::uint8_t>((own + mixed[i]) >> 4);
      row[2 * i + 1] = static_cast<std::uint8_t>((own + mixed[i + 2]) >> 4);
    }
    if (pairs < half_width) row[2 * pairs] = static_cast<std::uint8_t>((3 * mixed[pairs + 1] + mixed[pairs] + 8) >> 4);
  }
}

}  // namespace

CoverageLayer::CoverageLayer(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    : left_(left),
      top_(top),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      coverage_(static_cast<std::size_t>(width_) * height_, 0) {}

void CoverageLayer::Reset(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  for (std::int32_t y = covered_y0_; y < covered_y1_; ++y) {
    std::uint8_t* row = coverage_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + covered_x0_, row + covered_x1_, std::uint8_t{0});
  }
  left_ = left, top_ = top, width_ = std::max(width, 0), height_ = std::max(height, 0);
  covered_x0_ = covered_y0_ = covered_x1_ = covered_y1_ = 0;
  const std::size_t cells = static_cast<std::size_t>(width_) * height_;
  if (coverage_.size() < cells) coverage_.resize(cells, 0);
}

void CoverageLayer::CopyFrom(const CoverageLayer& other) {
  Reset(other.left_, other.top_, other.width_, other.height_);
  Cover(other.covered_x0_, other.covered_y0_, other.covered_x1_, other.covered_y1_);
  for (std::int32_t y = covered_y0_; y < covered_y1_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    std::copy(other.coverage_.data() + row + covered_x0_, other.coverage_.data() + row + covered_x1_,
              coverage_.data() + row + covered_x0_);
  }
}

void CoverageLayer::Cover(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_), y1 = std::min(y1, height_);
  if (x0 >= x1 || y0 >= y1) return;
  if (covered_x0_ >= covered_x1_) {
    covered_x0_ = x0, covered_y0_ = y0, covered_x1_ = x1, covered_y1_ = y1;
    return;
  }
  covered_x0_ = std::min(covered_x0_, x0), covered_y0_ = std::min(covered_y0_, y0);
  covered_x1_ = std::max(covered_x1_, x1), covered_y1_ = std::max(covered_y1_, y1);
}

void CoverageLayer::Stamp(const GlyphMask& glyph, std::int32_t x, std::int32_t baseline) {
  const std::int32_t x0 = x + glyph.left - left_, y0 = baseline - glyph.top - top_;
  Cover(x0, y0, x0 + glyph.width, y0 + glyph.height);
  // The part of the glyph inside the layer, in glyph cells.
  const std::int32_t column_begin = std::max(0, -x0), column_end = std::min(glyph.width, width_ - x0);
  const std::int32_t row_begin = std::max(0, -y0), row_end = std::min(glyph.height, height_ - y0);
  for (std::int32_t row = row_begin; row < row_end; ++row) {
    const std::uint8_t* source = glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width;
    std::uint8_t* cells = coverage_.data() + static_cast<std::size_t>(y0 + row) * width_ + x0;
    for (std::int32_t column = column_begin; column < column_end; ++column) {
      cells[column] = std::max(cells[column], source[column]);
    }
  }
}

void CoverageLayer::Merge(const CoverageLayer& other) {
  for (std::int32_t y = other.covered_y0_; y < other.covered_y1_ && y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    for (std::int32_t x = other.covered_x0_; x < other.covered_x1_ && x < width_; ++x) {
      coverage_[row + x] = std::max(coverage_[row + x], other.coverage_[row + x]);
    }
  }
  Cover(other.covered_x0_, other.covered_y0_, other.covered_x1_, other.covered_y1_);
}

void CoverageLayer::Blur(std::int32_t radius) {
  if (radius <= 0 || covered_x0_ >= covered_x1_) return;
  // Three passes spread the coverage by three radii each way; cells further
  // out stay 0, so only the covered box so grown is blurred.
  Cover(covered_x0_ - 3 * radius, covered_y0_ - 3 * radius, covered_x1_ + 3 * radius, covered_y1_ + 3 * radius);
  const Cells box{coverage_.data() + static_cast<std::ptrdiff_t>(covered_y0_) * width_ + covered_x0_,
                  covered_x1_ - covered_x0_, covered_y1_ - covered_y0_, width_};
  if (radius >= kHalfResolutionRadius) {
    HalfResolutionBlur(box, box, radius, scratch_);
  } else {
    BoxBlur3(box, box, radius, scratch_);
  }
}

void CoverageLayer::BlurredFrom(const CoverageLayer& source, std::int32_t radius) {
  if (radius <= 0 || source.empty()) {
    CopyFrom(source);
    return;
  }
  const std::int32_t x0 = std::max(source.covered_x0_ - 3 * radius, 0);
  const std::int32_t y0 = std::max(source.covered_y0_ - 3 * radius, 0);
  const std::int32_t x1 = std::min(source.covered_x1_ + 3 * radius, source.width_);
  const std::int32_t y1 = std::min(source.covered_y1_ + 3 * radius, source.height_);
  // The blur writes every cell of the grown box: of the last use's cells at
  // the same row length, only those outside it are cleared.
  const bool same_rows = source.width_ == width_;
  for (std::int32_t y = covered_y0_; y < covered_y1_; ++y) {
    std::uint8_t* row = coverage_.data() + static_cast<std::size_t>(y) * width_;
    if (!same_rows || y < y0 || y >= y1) {
      std::fill(row + covered_x0_, row + covered_x1_, std::uint8_t{0});
      continue;
    }
    std::fill(row + covered_x0_, row + std::max(covered_x0_, std::min(covered_x1_, x0)), std::uint8_t{0});
    std::fill(row + std::min(covered_x1_, std::max(covered_x0_, x1)), row + covered_x1_, std::uint8_t{0});
  }
  width_ = source.width_;
  left_ = source.left_, top_ = source.top_, height_ = source.height_;
  const std::size_t cells = static_cast<std::size_t>(width_) * height_;
  if (coverage_.size() < cells) coverage_.resize(cells, 0);
  covered_x0_ = x0, covered_y0_ = y0, covered_x1_ = x1, covered_y1_ = y1;
  const auto box = [&](const std::vector<std::uint8_t>& coverage) {
    return Cells{const_cast<std::uint8_t*>(coverage.data()) + static_cast<std::ptrdiff_t>(y0) * width_ + x0, x1 - x0,
                 y1 - y0, width_};
  };
  if (radius >= kHalfResolutionRadius) {
    HalfResolutionBlur(box(source.coverage_), box(coverage_), radius, scratch_);
  } else {
    BoxBlur3(box(source.coverage_), box(coverage_), radius, scratch_);
  }
}

const std::uint8_t* CoverageLayer::Row(std::int32_t x, std::int32_t y, std::int32_t count, std::int32_t dx,
                                       std::int32_t dy) {
  const std::int32_t row = y - dy - top_, column = x - dx - left_;
  const bool row_covered = row >= covered_y0_ && row < covered_y1_;
  const std::size_t at = static_cast<std::size_t>(row) * width_;
  if (row_covered && column >= 0 && column <= width_ - count) return coverage_.data() + at + column;
  std::uint8_t* const cells = Room(row_, static_cast<std::size_t>(std::max(count, 0)));
  std::fill(cells, cells + std::max(count, 0), std::uint8_t{0});
  const std::int32_t begin = std::max(column, covered_x0_), end = std::min(column + count, covered_x1_);
  if (row_covered && begin < end) {
    std::copy(coverage_.data() + at + begin, coverage_.data() + at + end, cells + (begin - column));
  }
  return cells;
}

}  // namespace kestrin
