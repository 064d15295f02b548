#include "xml/pugi/utf16_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "text/utf8.h"
#include "xml/pugi/file_reads.h"

namespace orvel::xml::pugi_dom {

bool IsUtf16LittleEndian(const char* start, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(start);
  return size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFE && (bytes[2] != 0 || bytes[3] != 0);
}

bool AsUtf16LittleEndian(platform::FileBytes& text) {
  if (IsUtf16LittleEndian(text.data.get(), text.size)) return true;
  if (text.size < 4) return false;
  auto* const bytes = reinterpret_cast<unsigned char*>(text.data.get());
  const bool big_with_mark = bytes[0] == 0xFE && bytes[1] == 0xFF;
  const bool little_without = bytes[0] == '<' && bytes[1] == 0 && bytes[3] == 0 && bytes[2] != 0;
  const bool big_without = bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] != 0;
  if (big_with_mark || big_without) {
    for (std::size_t i = 0; i + 1 < text.size; i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
  return big_with_mark || little_without || big_without;
}

bool AsUtf8(platform::FileBytes utf16, platform::FileBytes* utf8, platform::WorkerPool& workers) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(utf16.data.get());
  const std::size_t units = utf16.size / 2;  // pugixml, too, ignores an odd last byte
  // Room for the worst case: the pages past the end are never touched.
  *utf8 = platform::FileBytes::ToWrite(3 * units + 1);
  // Units [from, to) into the bytes [at, end) of the UTF-8; where it ends, or null.
  const auto convert = [&](std::size_t from, std::size_t to, std::size_t at, std::size_t end) {
    char* const text = utf8->data.get();
    return Utf16LeBytesToUtf8(bytes + 2 * from, to - from, text + at, text + end);
  };
  const std::size_t parts = platform::WorkersFor(units, kUnitsPerWorker);
  if (parts == 1) {
    utf8->PreferLargePages(utf8->capacity);
    const char* const end = convert(0, units, 0, utf8->capacity);
    utf8->size = end != nullptr ? static_cast<std::size_t>(end - utf8->data.get()) : 0;
    return end != nullptr;
  }
  const auto is_low_surrogate = [bytes](std::size_t unit) { return (bytes[2 * unit + 1] & 0xFC) == 0xDC; };
  std::vector<std::size_t> starts(parts + 1, units);
  for (std::size_t part = 0; part < parts; ++part) {
    std::size_t start = units / parts * part;
    // A low surrogate ends the part before, with the high one of its pair, or
    // alone, which that part then refuses.
    if (start > 0 && is_low_surrogate(start)) ++start;
    starts[part] = std::max(start, part > 0 ? starts[part - 1] : 0);
  }
  std::vector<std::size_t> offsets(parts + 1, 0);
  workers.Run(parts, [&](std::size_t part) {
    offsets[part + 1] = Utf8LengthOfUtf16LeBytes(bytes + 2 * starts[part], starts[part + 1] - starts[part]);
  });
  if (std::find(offsets.begin(), offsets.end(), kHoldsLoneSurrogate) != offsets.end()) return false;
  for (std::size_t part = 0; part < parts; ++part) offsets[part + 1] += offsets[part];
  utf8->PreferLargePages(offsets[parts]);
  // The measure and the conversion are one rule over the same units: each
  // part fills its room exactly (the codec's tests hold them to it).
  workers.Run(parts,
              [&](std::size_t part) { convert(starts[part], starts[part + 1], offsets[part], offsets[part + 1]); });
  utf8->size = offsets[parts];
  return true;
}

PieceRead ReadAsUtf8InPieces(const WideString& path, platform::FileBytes* utf8) {
  constexpr std::size_t kPieceBytes = std::size_t{1} << 15;
  bool whole = false, refused = false;
  const HRESULT read = ReadFileInOrder(path, [&](std::size_t size, const ReadNext& next) {
    char mark[4];
    std::size_t held = 0;  // bytes read, not yet converted
    while (held < sizeof mark) {
      const std::ptrdiff_t got = next(mark + held, sizeof mark - held);
      if (got < 0) return E_FAIL;
      if (got == 0) break;
      held += static_cast<std::size_t>(got);
    }
    if (!IsUtf16LittleEndian(mark, held) || platform::WorkersFor(size / 2, kUnitsPerWorker) > 1) {
      whole = true;
      return S_OK;
    }
    const auto piece = std::make_unique_for_overwrite<char[]>(kPieceBytes);
    std::memcpy(piece.get(), mark, held);
    *utf8 = platform::FileBytes::ToWrite(3 * (size / 2) + 1);  // as AsUtf8 does
    utf8->PreferLargePages(utf8->capacity);
    utf8->Prefault(size / 2);  // a unit takes a byte at least
    const auto* const bytes = reinterpret_cast<const unsigned char*>(piece.get());
    for (;;) {
      const std::ptrdiff_t got = next(piece.get() + held, kPieceBytes - held);
      if (got < 0) return E_FAIL;
      held += static_cast<std::size_t>(got);
      std::size_t units = held / 2;
      // A pair's first half waits for its second, unless the file ends.
      if (got > 0 && units > 0 && (bytes[2 * units - 1] & 0xFC) == 0xD8) --units;
      if (utf8->capacity - utf8->size < 3 * units + 1) {  // the file grew
        utf8->Reserve(std::max(2 * utf8->capacity, utf8->size + 3 * units + 1));
      }
      char* const text = utf8->data.get();
      const char* const end = Utf16LeBytesToUtf8(bytes, units, text + utf8->size, text + utf8->capacity);
      if (end == nullptr) {  // a lone surrogate: no document
        refused = true;
        return S_OK;
      }
      utf8->size = static_cast<std::size_t>(end - text);
      if (got == 0) return S_OK;
      held -= 2 * units;
      std::memmove(piece.get(), piece.get() + 2 * units, held);
    }
  });
  if (read < 0 || refused) return PieceRead::kFailed;
  return whole ? PieceRead::kWhole : PieceRead::kConverted;
}

}  // namespace orvel::xml::pugi_dom
