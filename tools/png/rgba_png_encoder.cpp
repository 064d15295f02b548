#include "rgba_png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvel::png {
namespace {

void AppendBigEndian(std::string* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string* out, const char (&type)[5], const std::string& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out->size();
  out->append(type, 4);
  out->append(data);
  const auto* checked = reinterpret_cast<const Bytef*>(out->data() + start);
  AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(out->size() - start))));
}

std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return reversed;
}

// Deflate's bit order: values from their least significant bit, Huffman codes from their most.
class BitWriter {
 public:
  explicit BitWriter(std::string* out) : out_(out) {}
  void Put(std::uint32_t value, int count) {
    pending_ |= std::uint64_t{value} << filled_;
    filled_ += count;
    for (; filled_ >= 8; filled_ -= 8, pending_ >>= 8) out_->push_back(static_cast<char>(pending_ & 0xFF));
  }
  void PutCode(std::uint32_t code, int length) { Put(Reversed(code, length), length); }
  void AlignToByte() {
    if (filled_ > 0) Put(0, 8 - filled_);
  }
  // Bits another writer recorded, as it put them.
  void PutRecorded(const std::vector<std::uint32_t>& words, std::size_t count) {
    for (const std::uint32_t word : words) {
      const int taken = static_cast<int>(std::min<std::size_t>(count, 32));
      Put(taken == 32 ? word : word & ((1u << taken) - 1), taken);
      count -= static_cast<std::size_t>(taken);
    }
  }

 private:
  std::string* out_;
  std::uint64_t pending_ = 0;
  int filled_ = 0;
};

// The fixed Huffman code of a literal byte, and of a match length with its extra bits.
template <typename Bits>
void PutLiteral(Bits& bits, std::uint32_t byte) {
  bits.PutCode(0x30 + byte, 8);
}
template <typename Bits>
void PutLength(Bits& bits, std::uint32_t length) {
  struct Range {
    std::uint32_t base, extra;
  };
  static constexpr Range kLengths[] = {{3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},  {8, 0},  {9, 0},  {10, 0},
                                       {11, 1},  {13, 1},  {15, 1},  {17, 1},  {19, 2}, {23, 2}, {27, 2}, {31, 2},
                                       {35, 3},  {43, 3},  {51, 3},  {59, 3},  {67, 4}, {83, 4}, {99, 4}, {115, 4},
                                       {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}};
  std::uint32_t index = 0;
  while (index + 1 < std::size(kLengths) && kLengths[index + 1].base <= length) ++index;
  const std::uint32_t symbol = 257 + index;
  if (symbol < 280) {
    bits.PutCode(symbol - 256, 7);
  } else {
    bits.PutCode(0xC0 + (symbol - 280), 8);
  }
  bits.Put(length - kLengths[index].base, static_cast<int>(kLengths[index].extra));
}

// The bits of one row of the "up" filter (type 2) with nothing changed: the
// filter byte, a zero, and the other zeros as matches at distance one.
class UnchangedRow {
 public:
  explicit UnchangedRow(std::size_t row_bytes) {
    Recorder bits{words_, count_};
    PutLiteral(bits, 2);
    PutLiteral(bits, 0);
    for (std::size_t left = row_bytes - 1; left > 0;) {
      if (left < 3) {
        PutLiteral(bits, 0);
        --left;
        continue;
      }
      std::size_t length = std::min<std::size_t>(left, 258);
      if (left - length > 0 && left - length < 3) length = left - 3;  // the rest stays a match
      PutLength(bits, static_cast<std::uint32_t>(length));
      bits.PutCode(0, 5);  // distance 1
      left -= length;
    }
    if (bits.filled > 0) words_.push_back(static_cast<std::uint32_t>(bits.pending));
  }
  void PutInto(BitWriter& bits) const { bits.PutRecorded(words_, count_); }

 private:
  // Keeps the bits as a BitWriter puts them, 32 to a word.
  struct Recorder {
    void Put(std::uint32_t value, int count) {
      pending |= std::uint64_t{value} << filled;
      filled += count;
      total += static_cast<std::size_t>(count);
      for (; filled >= 32; filled -= 32, pending >>= 32) words.push_back(static_cast<std::uint32_t>(pending));
    }
    void PutCode(std::uint32_t code, int length) { Put(Reversed(code, length), length); }
    std::vector<std::uint32_t>& words;
    std::size_t& total;
    std::uint64_t pending = 0;
    int filled = 0;
  };
  std::vector<std::uint32_t> words_;
  std::size_t count_ = 0;
};

// `rows` unchanged rows in a block of fixed codes; then an empty stored
// block, which ends on a byte.
void PutUnchangedRows(std::string* out, const UnchangedRow& row, std::int32_t rows) {
  BitWriter bits(out);
  bits.Put(0, 1);  // not the last block
  bits.Put(1, 2);  // fixed codes
  for (std::int32_t i = 0; i < rows; ++i) row.PutInto(bits);
  bits.PutCode(0, 7);  // end of block
  bits.Put(0, 3);
  bits.AlignToByte();
  out->append("\x00\x00\xFF\xFF", 4);
}

struct DeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

// Feeds `stream` until it has taken its input and, with `flush`, flushed it.
bool Drain(z_stream& stream, int flush, std::string* out) {
  char buffer[1 << 15];
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int result = deflate(&stream, flush);
    if (result == Z_STREAM_ERROR) return false;
    out->append(buffer, sizeof buffer - stream.avail_out);
  } while (stream.avail_out == 0 || stream.avail_in != 0);
  return true;
}

}  // namespace

std::string EncodeRgbaPng(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height) {
  return EncodeRgbaPng(pixels, width, height, 0, 0);
}

std::string EncodeRgbaPng(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                          std::int32_t offset, std::uint32_t background) {
  if (width <= 0 || height <= 0 || width > (1 << 28) ||
      pixels.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    return {};
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const std::int32_t moved = std::clamp(offset, -height, height);
  const std::vector<std::uint32_t> background_row(moved != 0 ? static_cast<std::size_t>(width) : 0, background);
  const auto line_at = [&](std::int32_t y) {
    const std::int32_t from = y - moved;
    return from >= 0 && from < height ? pixels.data() + static_cast<std::size_t>(from) * width : background_row.data();
  };
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  const std::unique_ptr<z_stream, DeflateEnd> owner(&stream);

  std::string data("\x78\x01", 2);  // zlib: deflate in a 32 KB window, the fastest level
  const UnchangedRow unchanged_row(row_bytes);
  std::vector<unsigned char> row(row_bytes + 1, 0);
  row[0] = 2;
  const uLong unchanged_adler = adler32(1, row.data(), static_cast<uInt>(row.size()));
  uLong adler = 1;
  row[0] = 0;  // rows through zlib go unfiltered
  for (std::int32_t y = 0; y < height;) {
    const std::uint32_t* line = line_at(y);
    std::int32_t unchanged = 0;
    for (; y + unchanged < height && y + unchanged > 0; ++unchanged) {
      const std::uint32_t *here = line_at(y + unchanged), *above = line_at(y + unchanged - 1);
      if (here != above && std::memcmp(here, above, row_bytes) != 0) break;
    }
    if (unchanged > 0) {
      // zlib's matches must not reach back over what it has not seen: a full flush forgets.
      if (!Drain(stream, Z_FULL_FLUSH, &data)) return {};
      PutUnchangedRows(&data, unchanged_row, unchanged);
      for (std::int32_t i = 0; i < unchanged; ++i) {
        adler = adler32_combine(adler, unchanged_adler, static_cast<z_off_t>(row.size()));
      }
      y += unchanged;
      continue;
    }
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = line[x];
      unsigned char* out = row.data() + 1 + static_cast<std::size_t>(x) * 4;
      out[0] = static_cast<unsigned char>(pixel >> 16), out[1] = static_cast<unsigned char>(pixel >> 8);
      out[2] = static_cast<unsigned char>(pixel), out[3] = static_cast<unsigned char>(pixel >> 24);
    }
    adler = adler32(adler, row.data(), static_cast<uInt>(row.size()));
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    if (!Drain(stream, Z_NO_FLUSH, &data)) return {};
    ++y;
  }
  if (!Drain(stream, Z_FINISH, &data)) return {};
  AppendBigEndian(&data, static_cast<std::uint32_t>(adler));

  std::string header;
  AppendBigEndian(&header, static_cast<std::uint32_t>(width));
  AppendBigEndian(&header, static_cast<std::uint32_t>(height));
  header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits a channel, RGBA, deflate, adaptive filters, not interlaced
  std::string png("\x89PNG\r\n\x1A\n", 8);
  AppendChunk(&png, "IHDR", header);
  AppendChunk(&png, "IDAT", data);
  AppendChunk(&png, "IEND", std::string());
  return png;
}

}  // namespace orvel::png
