#include "xml/pugi/entry_writer.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/worker_threads.h"
#include "text/utf8.h"

namespace orvel::xml::pugi_dom {

// Each share of the entries is serialised by a writer of its own, the
// writers' places made in the order of their shares.
void WriteEntryList(SplicedSave& save, pugi::xml_node list, const std::string& separator, const EntryForm& form,
                    const SubtitleList& entries, const EntryWork& work, platform::WorkerPool& workers) {
  const auto count = static_cast<std::size_t>(entries.count());
  const std::size_t shares = WorkersFor(count, work);
  std::vector<std::unique_ptr<ChildSerializer>> writers;
  writers.reserve(shares);
  for (std::size_t share = 0; share < shares; ++share) {
    writers.push_back(std::make_unique<ChildSerializer>(save.AddPlace(list), separator, form.element));
  }
  workers.Run(shares, [&](std::size_t share) {
    ChildSerializer& writer = *writers[share];
    EntryFieldWriter values;
    std::string utf8;
    const std::size_t end = count * (share + 1) / shares;
    for (std::size_t i = count * share / shares; i < end; ++i) {
      writer.Next();
      for (const EntryField& field : form.fields) {
        const EntryFieldWriter::Value value = values.Of(field, entries.at(i));
        if (value.ascii) {
          writer.element().Set(field.name, value.bytes);
        } else {
          Utf16ToUtf8(value.text, utf8);
          writer.element().Set(field.name, utf8);
        }
      }
    }
    writer.Complete();
  });
}

}  // namespace orvel::xml::pugi_dom
