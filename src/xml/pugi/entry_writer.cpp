#include "xml/pugi/entry_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "text/utf8.h"

namespace orvel::xml::pugi_dom {
namespace {

// Entries serialised as the form's elements, each after the separator.
class EntryChildWriter final : public ChildWriter {
 public:
  EntryChildWriter(const std::string& separator, const EntryForm& form, const SubtitleList& entries)
      : serializer_(separator, form.element), form_(form), entries_(entries) {}

  void Write(std::size_t begin, std::size_t end, pugi::xml_writer& out) override {
    for (std::size_t i = begin; i < end; ++i) {
      serializer_.Next(out);
      for (const EntryField& field : form_.fields) {
        const EntryFieldWriter::Value value = values_.Of(field, entries_.at(i));
        if (value.ascii) {
          serializer_.element().Set(field.name, value.bytes);
        } else {
          Utf16ToUtf8(value.text, utf8_);
          serializer_.element().Set(field.name, utf8_);
        }
      }
    }
    serializer_.Complete(out);
  }

 private:
  ChildSerializer serializer_;
  const EntryForm& form_;
  const SubtitleList& entries_;
  EntryFieldWriter values_;
  std::string utf8_;
};

}  // namespace

void WriteEntryList(SplicedSave& save, pugi::xml_node list, const std::string& separator, const EntryForm& form,
                    const SubtitleList& entries, const EntryWork& work) {
  const auto count = static_cast<std::size_t>(entries.count());
  PlaceContent content{.children = count,
                       .run = std::max<std::size_t>(work.entries_per_worker, 1),
                       .workers = WorkersFor(count, work),
                       .make_writer = [separator, &form, &entries] {
                         return std::make_unique<EntryChildWriter>(separator, form, entries);
                       }};
  save.AddPlace(list, std::move(content));
}

}  // namespace orvel::xml::pugi_dom
