#include "xml/pugi/entry_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "xml/pugi/entry_index.h"
#include "xml/pugi/element_list.h"
#include "xml/pugi/name_words.h"

namespace orvel::xml::pugi_dom {
namespace {

// The fields of one element after another, found in one pass over each
// element's attributes and read where the parsed text holds them.
class ElementReader {
 public:
  ElementReader(const ParsedTree& tree, const EntryForm& form) : text_(tree.parsed_text()), form_(form) {
    for (std::size_t i = 0; i < std::min(form.fields.size(), kMostInOnePass); ++i) {
      names_[i] = NameWords(form.fields[i].name);
    }
  }

  void Read(pugi::xml_node element, SubtitleEntry& entry) {
    EntryFieldReader::Renew(entry);
    const std::size_t held = std::min(HoldAttributes(element), kMostInOnePass);
    const std::span<const EntryField> fields = form_.fields;
    // Names usually come in the attributes' order, each at its own place;
    // from the first that does not, each is searched for. A name is taken by
    // its first attribute, as a lookup by name finds it.
    std::size_t f = 0;
    for (; f < std::min(held, fields.size()) && IsField(f, held_[f]); ++f) Take(fields[f], held_[f], entry);
    for (; f < fields.size(); ++f) {
      const Held* found = nullptr;
      if (f < kMostInOnePass) {
        for (std::size_t i = 0; i < held && found == nullptr; ++i) {
          if (IsField(f, held_[i])) found = &held_[i];
        }
      }
      if (found != nullptr) {
        Take(fields[f], *found, entry);
      } else {
        LookUp(element, fields[f], entry);
      }
    }
  }
  // An element whose attributes are the form's fields in order, from where
  // the check found their values.
  void Read(const EntryIndex::Element& element, SubtitleEntry& entry) {
    EntryFieldReader::Renew(entry);
    for (std::size_t f = 0; f < form_.fields.size(); ++f) {
      const std::size_t at = std::size_t{element.name} + element.values[f];
      fields_.FromUtf8(form_.fields[f], text_.data() + at, text_.size() - at, entry);
    }
  }

 private:
  static constexpr std::size_t kMostInOnePass = 16;
  struct Held {
    const char* name;
    const char* value;
    std::size_t name_readable;
    std::size_t value_readable;
  };

  // The first attributes in document order, as many as there is room for;
  // returns how many there are in all. Past the last attribute pugixml gives
  // an empty name, as for an attribute made with one: the pass ends there
  // either way (one call an attribute less).
  std::size_t HoldAttributes(pugi::xml_node element) {
    std::size_t count = 0;
    for (pugi::xml_attribute attribute = element.first_attribute();; attribute = attribute.next_attribute(), ++count) {
      const char* const name = attribute.name();
      if (*name == '\0') return count;
      if (count < kMostInOnePass) {
        const char* const value = attribute.value();
        held_[count] = {name, value, ReadableBytesFrom(text_, name), ReadableBytesFrom(text_, value)};
      }
    }
  }
  bool IsField(std::size_t f, const Held& held) const {
    return f < kMostInOnePass && names_[f].Match(held.name, held.name_readable, form_.fields[f].name);
  }
  void Take(const EntryField& field, const Held& held, SubtitleEntry& entry) {
    fields_.FromUtf8(field, held.value, held.value_readable, entry);
  }
  // A field not among those held, by its name (past an attribute without
  // one, or beyond the first few).
  void LookUp(pugi::xml_node element, const EntryField& field, SubtitleEntry& entry) {
    const pugi::xml_attribute attribute = element.attribute(field.name);
    if (attribute) {
      fields_.FromUtf8(field, attribute.value(), ReadableBytesFrom(text_, attribute.value()), entry);
    } else {
      fields_.FromUtf16(field, nullptr, entry);
    }
  }

  const std::span<const char> text_;
  const EntryForm& form_;
  std::array<NameWords, kMostInOnePass> names_;
  std::array<Held, kMostInOnePass> held_;
  EntryFieldReader fields_;
};

// How many entries a list has at least for its read to give back its text:
// only there is it worth the page faults of the memory's next use.
std::size_t ReleaseTextFrom(const EntryWork& work) {
  const std::size_t batch = std::max<std::size_t>(work.entries_per_release, 1);
  return std::max(work.release_from, batch > SIZE_MAX / 8 ? SIZE_MAX : 8 * batch);
}

// Gives back the text of a reader's elements `per_release` at a time (never
// for 0), from `first` on, once `starts_at` of them have been read; Finish
// gives back the rest, up to `end`.
class TextRelease {
 public:
  TextRelease(ElementList& elements, std::size_t per_release, std::size_t first, std::size_t starts_at = 0)
      : elements_(elements), per_release_(per_release), first_(first), starts_at_(starts_at) {}
  void Read(std::size_t index) {
    const std::size_t next = index + 1;
    if (per_release_ != 0 && next >= starts_at_ && next - first_ >= per_release_) Release(next);
  }
  void Finish(std::size_t end) {
    if (per_release_ != 0 && end >= starts_at_ && end > first_) Release(end);
  }

 private:
  void Release(std::size_t end) {
    elements_.ReleaseText(static_cast<long>(first_), static_cast<long>(end));
    first_ = end;
  }

  ElementList& elements_;
  const std::size_t per_release_;
  std::size_t first_;
  const std::size_t starts_at_;
};

// The entries of a long list, read on several threads at once: each takes
// its share of the elements by their index, and gives back their text
// `per_release` at a time. Each also takes its share of the texts of
// `earlier`, the entries read before, one for each entry it reads to reuse
// (and frees what is left): freed on one thread, they would cost as much as
// the read.
std::vector<SubtitleEntry> ReadOnWorkers(const ParsedTree& tree, ElementList& elements, const EntryForm& form,
                                         platform::WorkerPool& pool, std::size_t workers, std::size_t per_release,
                                         std::vector<SubtitleEntry>& earlier) {
  const std::size_t count = elements.Length();
  std::vector<SubtitleEntry> read(count);
  pool.Run(workers, [&](std::size_t worker) {
    std::size_t stale = earlier.size() * worker / workers;
    const std::size_t stale_end = earlier.size() * (worker + 1) / workers;
    ElementReader reader(tree, form);
    const std::size_t begin = count * worker / workers, end = count * (worker + 1) / workers;
    TextRelease release(elements, per_release, begin);
    for (std::size_t i = begin; i < end; ++i) {
      if (stale < stale_end) read[i].text = std::move(earlier[stale++].text);
      reader.Read(elements.At(static_cast<long>(i)), read[i]);
      release.Read(i);
    }
    release.Finish(end);
    for (; stale < stale_end; ++stale) WideString().swap(earlier[stale].text);
  });
  return read;
}

// The list's elements as the check of the parse noted them, in order on this
// thread, each entry read taking the place of an earlier one as below. The
// text of each `batch` read is given back once `release_from` are read, from
// one element's name to the next one's, as TextRelease does.
void ReadIndexed(const ParsedTree& tree, const EntryForm& form, std::size_t batch, std::size_t release_from,
                 SubtitleList& entries) {
  const std::span<char> text = tree.parsed_text();
  const std::span<const EntryIndex::Element> elements = tree.entry_index().elements();
  const std::span<const pugi::xml_node> others = tree.entry_index().others();
  const auto release = [&](std::size_t first, std::size_t end) {
    const std::uint32_t from = elements[first].name, to = elements[end].name;
    if (to > from) platform::ReleaseWholePages(text.data() + from, to - from);
  };
  std::vector<SubtitleEntry> read = entries.TakeEntries();
  read.reserve(elements.size());  // its pages are touched as the entries are read
  ElementReader reader(tree, form);
  std::size_t first = 0, other = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i - first >= batch && i >= release_from) {
      release(first, i);
      first = i;
    }
    if (i == read.size()) read.emplace_back();
    if (elements[i].values[0] != 0) {
      reader.Read(elements[i], read[i]);
    } else {
      reader.Read(others[other++], read[i]);
    }
  }
  if (elements.size() >= release_from && elements.size() > first) release(first, elements.size() - 1);
  read.resize(elements.size());
  entries.Assign(std::move(read));
}

}  // namespace

void ReadEntryList(const ParsedTree& tree, pugi::xml_node list, const EntryForm& form, SubtitleList& entries,
                   const EntryWork& work, platform::WorkerPool& pool) {
  const std::size_t batch = std::max<std::size_t>(work.entries_per_release, 1);
  const EntryIndex& index = tree.entry_index();
  if (index.form() == &form && index.parent() == list) {
    const std::size_t count = index.elements().size();
    if (count < work.threads_from || WorkersFor(count, work) <= 1) {
      ReadIndexed(tree, form, batch, ReleaseTextFrom(work), entries);
      return;
    }
  }
  ElementList elements(tree, list, form.element);
  // Shared among threads only where the list is long enough, which is known
  // before the processors are asked for (the first ask costs a system call
  // or several, more than a short list's read). No list reaches SIZE_MAX.
  if (work.threads_from != SIZE_MAX && elements.HasAtLeast(work.threads_from)) {
    const std::size_t workers = WorkersFor(elements.Length(), work);
    if (workers > 1) {
      const std::size_t per_release = elements.Length() >= ReleaseTextFrom(work) ? batch : 0;
      std::vector<SubtitleEntry> earlier = entries.TakeEntries();
      entries.Assign(ReadOnWorkers(tree, elements, form, pool, workers, per_release, earlier));
      return;
    }
  }
  // In order on this thread, the list found as it is walked: a list as long
  // as a shared read would give back text starts to once it has been read
  // that far. Each entry read takes the place of an earlier one, whose text's
  // storage the new text reuses where it fits (as on the workers). The list
  // keeps its room.
  std::vector<SubtitleEntry> read = entries.TakeEntries();
  ElementReader reader(tree, form);
  TextRelease release(elements, batch, 0, ReleaseTextFrom(work));
  std::size_t i = 0;
  for (pugi::xml_node element = elements.At(0); element; element = elements.At(static_cast<long>(++i))) {
    if (i == read.size()) read.emplace_back();
    reader.Read(element, read[i]);
    release.Read(i);
  }
  release.Finish(i);
  read.resize(i);
  entries.Assign(std::move(read));
}

}  // namespace orvel::xml::pugi_dom
