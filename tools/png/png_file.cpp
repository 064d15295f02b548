#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "rgba_png_encoder.h"

namespace orvel::png {
namespace {

// 0xAARRGGBB words are B, G, R, A bytes on the little-endian machines this runs on.
constexpr png_uint_32 kWordFormat = PNG_FORMAT_BGRA;

png_image Image(std::int32_t width, std::int32_t height, png_uint_32 format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  return image;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::int32_t width,
              std::int32_t height) {
  const std::string bytes = EncodeRgbaPng(pixels, width, height);
  if (bytes.empty()) return false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  return std::fflush(file.get()) == 0;
}

bool WriteIndexedPng(const std::string& path, const std::vector<std::uint8_t>& indices, std::int32_t width,
                     std::int32_t height, const std::vector<std::uint32_t>& palette) {
  // With the color map flag the word format describes the palette entries, while each pixel is a
  // one-byte index.
  png_image image = Image(width, height, kWordFormat | PNG_FORMAT_FLAG_COLORMAP);
  image.colormap_entries = static_cast<png_uint_32>(palette.size());
  return png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, palette.data()) != 0;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two calls, this makes libpng convert whatever the file holds.
  image.format = kWordFormat;
  pixels->assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<std::int32_t>(image.width);
  *height = static_cast<std::int32_t>(image.height);
  return true;
}

}  // namespace orvel::png
