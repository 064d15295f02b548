#include "xml/pugi/piece_writer.h"

#include <algorithm>
#include <bit>

#include "text/utf8.h"

namespace orvel::xml::pugi_dom {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

PieceWriter::PieceWriter(const platform::WritePiece& write, bool utf16) : write_(write), utf16_(utf16) {
  buffer_.reserve(kPieceBytes);
  if (utf16_) Pass("\xFF\xFE");  // the byte order mark
}

void PieceWriter::write(const void* data, size_t size) {
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kPieceBytes) Flush();
}

void PieceWriter::Flush() {
  if (!utf16_) {
    Pass(buffer_);
    buffer_.clear();
    return;
  }
  const std::size_t complete = CompleteUtf8Length(buffer_);
  Pass(ToUtf16LittleEndian(std::string_view(buffer_).substr(0, complete), wide_));
  buffer_.erase(0, complete);  // a sequence cut at the end waits for the rest
}

void PieceWriter::WriteEncoded(std::string_view bytes) {
  Flush();
  for (; !bytes.empty(); bytes.remove_prefix(std::min(bytes.size(), kPieceBytes))) Pass(bytes.substr(0, kPieceBytes));
}

std::string_view PieceWriter::ToUtf16LittleEndian(std::string_view utf8, WideString& room) {
  const std::size_t needed = Utf16Room(utf8.size(), LineFeeds::kAsTheyAre);
  if (room.size() < needed) room.resize(needed);
  const std::size_t units =
      static_cast<std::size_t>(Utf8ToUtf16(utf8, room.data(), LineFeeds::kAsTheyAre) - room.data());
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < units; ++i) {
      room[i] = static_cast<WideChar>((room[i] >> 8 & 0xFF) | (room[i] & 0xFF) << 8);
    }
  }
  return std::string_view(reinterpret_cast<const char*>(room.data()), units * sizeof(WideChar));
}

}  // namespace orvel::xml::pugi_dom
