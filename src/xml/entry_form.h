// How a document holds the entries of a list: one element each, its fields
// as attributes, described by a table the document layer keeps; and the one
// reading and writing of a field's value, which every backend's entry list
// goes through, whatever form it holds the value in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "host/subtitle_list.h"
#include "text/line_feeds.h"
#include "text/wide_string.h"
#include "xml/number_text.h"

namespace orvel::xml {

using EntryMember = std::variant<std::int32_t SubtitleEntry::*, std::int64_t SubtitleEntry::*, float SubtitleEntry::*,
                                 WideString SubtitleEntry::*>;

struct EntryField {
  const char* name;  // plain name bytes: letters, digits and "_.:-"
  EntryMember member;
  // How a text field's line feeds are read; it is written as it is.
  LineFeeds line_feeds = LineFeeds::kAsTheyAre;
};

struct EntryForm {
  const char* element;                 // the entry's element name, plain name bytes
  std::span<const EntryField> fields;  // in the order they are written
};

// Reads fields into an entry from their attribute values, as the document's
// typed readers would: numbers in their text forms (number_text.h), zero or
// empty where the attribute is missing. One for each thread that reads.
class EntryFieldReader {
 public:
  // Readies an entry for the fields of the next element: what no field sets
  // reads as zero or empty, the text's storage kept for its read to reuse.
  static void Renew(SubtitleEntry& entry) {
    entry.id = 0;
    entry.text.clear();
    entry.start_time = entry.end_time = 0;
    entry.position_x = entry.position_y = 0.0f;
  }
  // From a UTF-16 value; null where the attribute is missing.
  void FromUtf16(const EntryField& field, const WideString* value, SubtitleEntry& entry);
  // From a terminated UTF-8 value, of which `readable` bytes from `value` on
  // may be read where it lies in a larger buffer (0: up to the terminator).
  // Inline, since a backend that holds UTF-8 reads every field so.
  void FromUtf8(const EntryField& field, const char* value, std::size_t readable, SubtitleEntry& entry) {
    const EntryMember& member = field.member;
    if (const auto* number = std::get_if<std::int32_t SubtitleEntry::*>(&member)) {
      ReadNumber(value, entry.**number);
    } else if (const auto* wide = std::get_if<std::int64_t SubtitleEntry::*>(&member)) {
      ReadNumber(value, entry.**wide);
    } else if (const auto* real = std::get_if<float SubtitleEntry::*>(&member)) {
      ReadNumber(value, entry.**real);
    } else {
      DecodeText(value, readable, field.line_feeds, entry.**std::get_if<WideString SubtitleEntry::*>(&member));
    }
  }

 private:
  template <typename Number>
  void ReadNumber(const char* value, Number& target) {
    if (!ParseUtf8Number(value, &target)) target = Converted<Number>(value);
  }
  // A number's UTF-8 value in other than plain ASCII, read from UTF-16.
  template <typename Number>
  Number Converted(const char* value);
  void DecodeText(std::string_view bytes, std::size_t readable, LineFeeds line_feeds, WideString& text);

  WideString converted_;  // a number's value in UTF-16, where only that form reads it
  // Where a text is decoded before it is copied out at its size; it only
  // grows (up to a limit), so that no read fills it first.
  WideString decoding_room_;
};

// A field's attribute value as it is written: numbers as plain ASCII (the
// same text in every narrow encoding), texts with only the characters XML
// allows. Valid until the next call. One for each thread that writes.
class EntryFieldWriter {
 public:
  struct Value {
    bool ascii;
    std::string_view bytes;  // where ascii
    WideStringView text;     // otherwise
  };
  Value Of(const EntryField& field, const SubtitleEntry& entry);

 private:
  NumberBuffer number_;
  WideString storage_;
};

}  // namespace orvel::xml
