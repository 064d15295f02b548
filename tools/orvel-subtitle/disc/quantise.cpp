/*
 * Turns 32-bit pictures into one byte a pixel, along two separate paths. One gathers the pixels of
 * a whole set of pictures into a single histogram, derives one palette from it and remaps each
 * picture, then moves the clearest colour to index 0. The other matches each pixel against three
 * given colours and asks no library. On both paths index 0 ends up as the most transparent colour,
 * which code working on the indices may rely on.
 */
#include "disc/quantise.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>
#include <string>

#include "cues.h"

namespace tool::disc {
namespace {

struct AttrFree {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageFree {
  void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct HistogramFree {
  void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
struct ResultFree {
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// libimagequant's bytes are R, G, B, A.
std::vector<std::uint8_t> RgbaBytes(const Picture& picture) {
  std::vector<std::uint8_t> bytes(picture.pixels.size() * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t p = picture.pixels[i];
    // Fully transparent pixels all count as one colour.
    const std::uint32_t q = (p >> 24) == 0 ? 0 : p;
    // The cast keeps the low byte of each shift: 0x80FF4020 becomes FF 40 20 80, while 0x00FF4020
    // has already become four zero bytes.
    bytes[i * 4] = static_cast<std::uint8_t>(q >> 16), bytes[i * 4 + 1] = static_cast<std::uint8_t>(q >> 8);
    bytes[i * 4 + 2] = static_cast<std::uint8_t>(q), bytes[i * 4 + 3] = static_cast<std::uint8_t>(q >> 24);
  }
  return bytes;
}

// Squared distance over red, green and blue; the top byte is left out, so alpha has no say. The
// largest sum is 3 * 255 * 255 = 195075, well within an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

std::vector<IndexedPicture> Quantise(const std::vector<Picture>& pictures, int most, Palette& palette) {
  // The work is spread over entries by the caller; the quantiser's own threads
  // would only compete with them.
  static thread_local const bool single = (omp_set_num_threads(1), true);
  (void)single;
  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), most);
  // Text, outline and shadow need few refinement passes: speed 8 takes a third
  // less time than the default 4 and gives no larger streams.
  liq_set_speed(attr.get(), 8);
  std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
  // Each liq_image keeps a pointer to its pixels instead of a copy, so these buffers must outlive
  // the images; being declared first, they are destroyed last. Growth of the outer vector moves
  // the inner ones without moving their heap storage.
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::unique_ptr<liq_image, ImageFree>> images;
  for (const Picture& picture : pictures) {
    bytes.push_back(RgbaBytes(picture));
    images.emplace_back(
        liq_image_create_rgba(attr.get(), bytes.back().data(), picture.box.width, picture.box.height, 0));
    if (!images.back() || liq_histogram_add_image(histogram.get(), attr.get(), images.back().get()) != LIQ_OK) {
      throw WorkError("a picture of " + std::to_string(picture.box.width) + "x" + std::to_string(picture.box.height) +
                      " could not be quantised");
    }
  }
  liq_result* raw = nullptr;
  if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK) throw WorkError("quantisation failed");
  std::unique_ptr<liq_result, ResultFree> result(raw);
  liq_set_dithering_level(result.get(), 0.0f);  // flat runs: smaller streams, crisper edges
  std::vector<IndexedPicture> out;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    IndexedPicture indexed{pictures[i].box, std::vector<std::uint8_t>(pictures[i].pixels.size())};
    liq_write_remapped_image(result.get(), images[i].get(), indexed.indices.data(), indexed.indices.size());
    out.push_back(std::move(indexed));
  }
  // The palette is known only after remapping.
  const liq_palette* entries = liq_get_palette(result.get());
  palette.colours.clear();
  std::size_t clearest = 0;
  for (unsigned i = 0; i < entries->count; ++i) {
    const liq_color& c = entries->entries[i];
    // The channels are widened before the shift, since an alpha of 128 or more shifted by 24 would
    // not fit a signed int.
    palette.colours.push_back(std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    if (c.a < palette.colours[clearest] >> 24) clearest = i;
  }
  // Run-length codes favour index 0, and transparency is the commonest colour.
  if (clearest != 0) {
    std::swap(palette.colours[0], palette.colours[clearest]);
    for (IndexedPicture& picture : out) {
      for (std::uint8_t& index : picture.indices) {
        // The indices must follow the swapped palette entries. With clearest = 3, 0 becomes 3, 3
        // becomes 0 and the rest stay; without the else, a fresh 3 would turn straight back to 0.
        if (index == 0)
          index = static_cast<std::uint8_t>(clearest);
        else if (index == clearest)
          index = 0;
      }
    }
  }
  return out;
}

std::array<std::uint32_t, 4> StylePalette(const StyleColours& colours) {
  // The order is a contract with ReduceToStyle, whose indices are positions in this array.
  return {0x00000000u, colours.face, colours.border, colours.shadow};
}

IndexedPicture ReduceToStyle(const Picture& picture, const StyleColours& colours) {
  const std::array<std::uint32_t, 4> palette = StylePalette(colours);
  IndexedPicture out{picture.box, std::vector<std::uint8_t>(picture.pixels.size(), 0)};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t p = picture.pixels[i];
    // Alpha 0x7F stays at index 0, 0x80 takes a style colour.
    if ((p >> 24) < 0x80) continue;
    int best = 1;
    for (int c = 2; c < 4; ++c) {
      // A tie keeps the lower index. With a white face, black border and 0x808080 shadow, 0xC0C0C0
      // is 11907 from the face, 110592 from the border and 12288 from the shadow, so it becomes
      // face.
      if (Distance(p, palette[c]) < Distance(p, palette[best])) best = c;
    }
    out.indices[i] = static_cast<std::uint8_t>(best);
  }
  return out;
}

}  // namespace tool::disc
