#include "xml/entry_form.h"

#include <algorithm>
#include <type_traits>

#include "text/utf8.h"
#include "xml/xml_characters.h"

namespace orvel::xml {
namespace {

template <typename Number>
Number NumberFromUtf16(WideStringView value) {
  NumberBuffer buffer;
  const char* const text = NumberText(value, buffer);
  if (text == nullptr) return Number{};
  if constexpr (std::is_same_v<Number, std::int32_t>) return static_cast<std::int32_t>(ParseInt32(text));
  if constexpr (std::is_same_v<Number, std::int64_t>) return ParseInt64(text);
  if constexpr (std::is_same_v<Number, float>) return ParseFloat(text);
}

}  // namespace

void EntryFieldReader::FromUtf16(const EntryField& field, const WideString* value, SubtitleEntry& entry) {
  std::visit(
      [&](auto member) {
        auto& target = entry.*member;
        using Target = std::remove_reference_t<decltype(target)>;
        if constexpr (std::is_same_v<Target, WideString>) {
          if (value == nullptr) {
            target.clear();
          } else if (field.line_feeds == LineFeeds::kAsCrLf) {
            target = WithCarriageReturns(*value);
          } else {
            target = *value;
          }
        } else {
          target = value != nullptr ? NumberFromUtf16<Target>(*value) : Target{};
        }
      },
      field.member);
}

template <typename Number>
Number EntryFieldReader::Converted(const char* value) {
  Utf8ToUtf16(value, converted_);
  return NumberFromUtf16<Number>(converted_);
}
template std::int32_t EntryFieldReader::Converted(const char* value);
template std::int64_t EntryFieldReader::Converted(const char* value);
template float EntryFieldReader::Converted(const char* value);

void EntryFieldReader::DecodeText(std::string_view bytes, std::size_t readable, LineFeeds line_feeds,
                                  WideString& text) {
  constexpr std::size_t kMostRoomKept = std::size_t{1} << 16, kShortTextUnits = 16;
  const std::size_t needed = Utf16Room(bytes.size(), line_feeds);
  if (needed > kMostRoomKept) {  // a text of unusual length takes room of its own, and no more than it needs
    Utf8ToUtf16(bytes, text, line_feeds);
    text.shrink_to_fit();
    return;
  }
  WideString& room = decoding_room_;
  if (room.size() < needed) room.resize(std::min(std::max(needed, 2 * room.size()), kMostRoomKept));
  const auto length = static_cast<std::size_t>(Utf8ToUtf16(bytes, room.data(), line_feeds, readable) - room.data());
  // The target's own storage is reused where the text fits it and fills at
  // least half of it; otherwise the text takes storage of its own size.
  if (text.capacity() < length || text.capacity() > 2 * length + kShortTextUnits) {
    WideString(room.data(), length).swap(text);
  } else {
    text.assign(room.data(), length);
  }
}

EntryFieldWriter::Value EntryFieldWriter::Of(const EntryField& field, const SubtitleEntry& entry) {
  return std::visit(
      [&](auto member) -> Value {
        const auto& source = entry.*member;
        using Source = std::remove_cvref_t<decltype(source)>;
        if constexpr (std::is_same_v<Source, WideString>) {
          // Every value a save writes must load again in a strict parser.
          return {false, {}, WithXmlCharactersOnly(source, storage_)};
        } else if constexpr (std::is_same_v<Source, std::int32_t>) {
          return {true, FormatInt32(source, number_), {}};
        } else if constexpr (std::is_same_v<Source, std::int64_t>) {
          return {true, FormatInt64(source, number_), {}};
        } else {
          return {true, FormatFloat(source, number_), {}};
        }
      },
      field.member);
}

}  // namespace orvel::xml
