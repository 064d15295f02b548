#include "document/subtitle_document.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "platform/worker_threads.h"

namespace orvel {

using xml::DomNode;
using xml::DomNodePtr;
using xml::XmlDocumentHelper;

namespace {

// The style as the document holds it: one table for writing and reading.
// Attributes stand in the order they are written; a reader finds them by name.
using StyleField =
    std::variant<std::uint8_t SubtitleStyle::*, std::int32_t SubtitleStyle::*, std::uint32_t SubtitleStyle::*,
                 float SubtitleStyle::*, WideChar (SubtitleStyle::*)[kFontNameUnits]>;

struct StyleAttribute {
  const char* name;
  StyleField field;  // a one-byte field is written and read as a boolean
};

struct StyleElement {
  const char* name;
  // The first attribute is the part's Enable flag: the others are read only
  // while it reads true.
  bool gated;
  std::span<const StyleAttribute> attributes;
};

constexpr StyleAttribute kFont[] = {
    {"Name", &SubtitleStyle::font_name},
    {"Italic", &SubtitleStyle::font_italic},
    {"Bold", &SubtitleStyle::font_bold},
    {"Charset", &SubtitleStyle::font_charset},  // a flag in the document: "true" for any set but 0
    {"Height", &SubtitleStyle::font_height},
};
constexpr StyleAttribute kFace[] = {
    {"Enable", &SubtitleStyle::face_enable},
    {"Color", &SubtitleStyle::face_color},
    {"Alpha", &SubtitleStyle::face_alpha},
};
constexpr StyleAttribute kBorder[] = {
    {"Enable", &SubtitleStyle::border_enable},
    {"Color", &SubtitleStyle::border_color},
    {"Alpha", &SubtitleStyle::border_alpha},
    {"Size", &SubtitleStyle::border_size},
};
constexpr StyleAttribute kShadow[] = {
    {"Enable", &SubtitleStyle::shadow_enable},       {"Color", &SubtitleStyle::shadow_color},
    {"Alpha", &SubtitleStyle::shadow_alpha},         {"BlurRadius", &SubtitleStyle::shadow_blur_radius},
    {"OffsetX", &SubtitleStyle::shadow_offset_x},    {"OffsetY", &SubtitleStyle::shadow_offset_y},
    {"Direction", &SubtitleStyle::shadow_direction}, {"Fill", &SubtitleStyle::shadow_fill},
};
constexpr StyleAttribute kParagraph[] = {
    {"Alignment", &SubtitleStyle::alignment},
    {"AspectX", &SubtitleStyle::aspect_x},
    {"AspectY", &SubtitleStyle::aspect_y},
};
constexpr StyleElement kStyleElements[] = {
    {"Font", false, kFont},           {"Face", true, kFace}, {"Border", true, kBorder}, {"Shadow", true, kShadow},
    {"Paragraph", false, kParagraph},
};

// Overloads by field type, so that the table's variant picks the form.
HRESULT Write(XmlDocumentHelper& d, const char* name, const WideChar* text) { return d.SetAttributeTextW(name, text); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::uint8_t flag) { return d.SetAttributeBool(name, flag); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::int32_t value) { return d.SetAttributeInt32(name, value); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::uint32_t value) { return d.SetAttributeUInt32(name, value); }
HRESULT Write(XmlDocumentHelper& d, const char* name, float value) { return d.SetAttributeFloat(name, value); }

void Read(XmlDocumentHelper& d, const char* name, WideChar (&text)[kFontNameUnits]) {
  std::int32_t capacity = kFontNameUnits;
  d.GetAttributeTextW(name, text, &capacity);
}
void Read(XmlDocumentHelper& d, const char* name, std::uint8_t& flag) { d.GetAttributeBool(name, &flag); }
void Read(XmlDocumentHelper& d, const char* name, std::int32_t& value) { d.GetAttributeInt32(name, &value); }
void Read(XmlDocumentHelper& d, const char* name, std::uint32_t& value) { d.GetAttributeUInt32(name, &value); }
void Read(XmlDocumentHelper& d, const char* name, float& value) { d.GetAttributeFloat(name, &value); }

// A new child element made current for the attribute writes of `write`,
// which returns the first failure of them. Any failure fails the build.
template <typename WriteAttributes>
HRESULT WriteElement(XmlDocumentHelper& document, DomNode* parent, const char* name, WriteAttributes write) {
  DomNodePtr element = document.CreateChildElement(parent, name);
  if (!element || document.SelectElement(element.get()) < 0) return E_FAIL;
  const HRESULT result = write();
  document.ClearSelection();
  return result;
}

HRESULT WriteStyle(XmlDocumentHelper& document, DomNode* parent, const SubtitleStyle& style) {
  for (const StyleElement& element : kStyleElements) {
    const HRESULT result = WriteElement(document, parent, element.name, [&] {
      for (const StyleAttribute& attribute : element.attributes) {
        const HRESULT written =
            std::visit([&](auto field) { return Write(document, attribute.name, style.*field); }, attribute.field);
        if (written < 0) return written;
      }
      return S_OK;
    });
    if (result < 0) return result;
  }
  return S_OK;
}

// The first child of each style element's name is made current; without one
// nothing is current and every read gives its failure value.
void ReadStyle(XmlDocumentHelper& document, DomNode* parent, SubtitleStyle& style) {
  for (const StyleElement& element : kStyleElements) {
    DomNodePtr found = document.FindChild(parent, element.name);
    document.SelectElement(found.get());
    for (const StyleAttribute& attribute : element.attributes) {
      std::visit([&](auto field) { Read(document, attribute.name, style.*field); }, attribute.field);
      // The part's other values count only while it is enabled.
      if (element.gated && &attribute == &element.attributes.front() &&
          style.*std::get<std::uint8_t SubtitleStyle::*>(attribute.field) == 0) {
        break;
      }
    }
    document.ClearSelection();
  }
}

HRESULT WriteEntry(XmlDocumentHelper& document, const SubtitleEntry& entry) {
  const HRESULT results[] = {
      document.SetAttributeInt32("Id", entry.id),
      document.SetAttributeInt64("StartTime", entry.start_time),
      document.SetAttributeInt64("EndTime", entry.end_time),
      document.SetAttributeFloat("PositionX", entry.position_x),
      document.SetAttributeFloat("PositionY", entry.position_y),
      document.SetAttributeTextW("String", entry.text.c_str()),
  };
  for (HRESULT result : results) {
    if (result < 0) return result;
  }
  return S_OK;
}

// How many threads share the work on `count` entries.
std::size_t WorkersFor(std::size_t count, const WorkOptions& options) {
  return count >= options.threads_from ? platform::WorkersFor(count, options.entries_per_worker) : 1;
}

// How many entries a list has at least for its read to hand back its elements:
// only there is it worth the page faults of the memory's next use.
std::size_t ReleaseElementsFrom(const WorkOptions& options) {
  const std::size_t batch = std::max<std::size_t>(options.entries_per_release, 1);
  return std::max(options.release_from, batch > SIZE_MAX / 8 ? SIZE_MAX : 8 * batch);
}

// Hands a reader's Subtitle elements back to their list `per_release` at a
// time (never for 0), from `first` on, once `starts_at` of them have been
// read; Finish hands back the rest, up to `end`.
class ElementRelease {
 public:
  ElementRelease(xml::DomNodeList& list, std::size_t per_release, std::size_t first, std::size_t starts_at = 0)
      : list_(list), per_release_(per_release), first_(first), starts_at_(starts_at) {}
  void Read(std::size_t index) {
    const std::size_t next = index + 1;
    if (per_release_ != 0 && next >= starts_at_ && next - first_ >= per_release_) Release(next);
  }
  void Finish(std::size_t end) {
    if (per_release_ != 0 && end >= starts_at_ && end > first_) Release(end);
  }

 private:
  void Release(std::size_t end) {
    list_.ReleaseItems(static_cast<long>(first_), static_cast<long>(end));
    first_ = end;
  }

  xml::DomNodeList& list_;
  const std::size_t per_release_;
  std::size_t first_;
  const std::size_t starts_at_;
};

// The current Subtitle element read into `entry`: a read sets every field, to
// zero or empty where its attribute is missing, and the text's storage stays
// for the text read to reuse.
void ReadEntry(XmlDocumentHelper& document, SubtitleEntry& entry) {
  static constexpr XmlDocumentHelper::PlainName kNames[] = {"Id",        "StartTime", "EndTime",
                                                            "PositionX", "PositionY", "String"};
  XmlDocumentHelper::AttributeReads reads(document, kNames);
  reads.Read(0, &entry.id);
  reads.Read(1, &entry.start_time);
  reads.Read(2, &entry.end_time);
  reads.Read(3, &entry.position_x);
  reads.Read(4, &entry.position_y);
  reads.ReadWithCrLf(5, &entry.text);
}

// The entries of a large document, read on several threads at once: each
// takes its share of the Subtitle elements by their index in the list, with
// an element reader of its own, and hands them back `per_release` at a time.
// Each also takes its share of the texts of `earlier`, the entries read
// before, one for each entry it reads to reuse (and frees what is left):
// freed on one thread, they would cost as much as the read.
std::vector<SubtitleEntry> ReadEntriesOnWorkers(xml::DomNodeList& subtitles, std::size_t count, std::size_t workers,
                                                std::size_t per_release, std::vector<SubtitleEntry>& earlier) {
  std::vector<SubtitleEntry> read(count);
  std::vector<char> found(count, 0);
  platform::RunOnWorkers(workers, [&](std::size_t worker) {
    std::size_t stale = earlier.size() * worker / workers;
    const std::size_t stale_end = earlier.size() * (worker + 1) / workers;
    XmlDocumentHelper reader{XmlDocumentHelper::ElementAccess{}};
    const std::size_t begin = count * worker / workers, end = count * (worker + 1) / workers;
    DomNodePtr subtitle;
    ElementRelease release(subtitles, per_release, begin);
    std::size_t i = begin;
    for (; i < end && subtitles.GetItem(static_cast<long>(i), subtitle); ++i) {
      if (stale < stale_end) read[i].text = std::move(earlier[stale++].text);
      reader.SelectElement(subtitle.get());
      ReadEntry(reader, read[i]);
      found[i] = 1;
      release.Read(i);
    }
    release.Finish(i);
    for (; stale < stale_end; ++stale) WideString().swap(earlier[stale].text);
  });
  // A node a list could not give is left out, as a single reader leaves it out.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (found[i] == 0) continue;
    if (kept != i) read[kept] = std::move(read[i]);
    ++kept;
  }
  read.resize(kept);
  return read;
}

// The Subtitle elements, written in shares on several threads where the
// document allows it: each share through a child writer and an element
// writer of its own, the writers made in the order of their shares.
HRESULT WriteEntries(XmlDocumentHelper& document, DomNode* list, const SubtitleList& entries,
                     const WorkOptions& options) {
  const auto count = static_cast<std::size_t>(entries.count());
  const std::size_t shares = document.BuildsConcurrently() ? WorkersFor(count, options) : 1;
  std::vector<xml::DomChildWriterPtr> writers(shares);
  for (xml::DomChildWriterPtr& writer : writers) {
    writer = document.CreateChildWriter(list, "Subtitle");
    if (!writer) return E_FAIL;
  }
  std::vector<HRESULT> results(shares, S_OK);
  platform::RunOnWorkers(shares, [&](std::size_t share) {
    XmlDocumentHelper element_writer{XmlDocumentHelper::ElementAccess{}};
    xml::DomChildWriter& writer = *writers[share];
    const std::size_t end = count * (share + 1) / shares;
    for (std::size_t i = count * share / shares; i < end; ++i) {
      DomNode* const element = writer.Next();
      if (element == nullptr || element_writer.SelectElement(element) < 0 ||
          WriteEntry(element_writer, entries.at(i)) < 0) {
        results[share] = E_FAIL;
        return;
      }
      element_writer.ClearSelection();
    }
    results[share] = writer.Finish();
  });
  return std::all_of(results.begin(), results.end(), [](HRESULT result) { return result >= 0; }) ? S_OK : E_FAIL;
}

}  // namespace

HRESULT BuildDocument(XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                      const WorkOptions& options) {
  if (entries.empty()) return E_FAIL;
  DomNodePtr title = document.CreateRootElement("Title");
  DomNodePtr attributes = document.CreateChildElement(title.get(), "SubtitleAttributes");
  if (!attributes || WriteStyle(document, attributes.get(), style) < 0) return E_FAIL;
  DomNodePtr list = document.CreateChildElement(title.get(), "SubtitleList");
  if (!list) return E_FAIL;
  return WriteEntries(document, list.get(), entries, options);
}

bool ReadDocument(XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                  const WorkOptions& options) {
  DomNodePtr title = document.FindRoot("Title");
  if (!title) return false;
  DomNodePtr attributes = document.FindChild(title.get(), "SubtitleAttributes");
  if (!attributes) return false;
  ReadStyle(document, attributes.get(), style);

  DomNodePtr list = document.FindChild(title.get(), "SubtitleList");
  xml::DomNodeListPtr subtitles = document.FindChildren(list.get(), "Subtitle");
  if (!subtitles) return false;
  const std::size_t batch = std::max<std::size_t>(options.entries_per_release, 1);
  // Shared among threads only where the list is long enough, which only its
  // length tells (no list reaches SIZE_MAX).
  if (document.ReadsConcurrently() && platform::MostWorkers() > 1 && options.threads_from != SIZE_MAX) {
    const long length = subtitles->Length();
    const std::size_t count = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t workers = WorkersFor(count, options);
    if (workers > 1) {
      const std::size_t per_release = count >= ReleaseElementsFrom(options) ? batch : 0;
      std::vector<SubtitleEntry> earlier = entries.TakeEntries();
      entries.Assign(ReadEntriesOnWorkers(*subtitles, count, workers, per_release, earlier));
      return true;
    }
  }
  // In order on this thread, the list found as it is walked: a list as long
  // as a shared read would hand back starts to once it has been read that far.
  // Each entry read takes the place of an earlier one, whose text's storage
  // the new text reuses where it fits (as on the workers). The list keeps its room.
  std::vector<SubtitleEntry> read = entries.TakeEntries();
  ElementRelease release(*subtitles, batch, 0, ReleaseElementsFrom(options));
  std::size_t i = 0;
  for (; document.SelectNext(*subtitles); ++i) {
    if (i == read.size()) read.emplace_back();
    ReadEntry(document, read[i]);
    release.Read(i);
  }
  release.Finish(i);
  read.resize(i);
  entries.Assign(std::move(read));
  return true;
}

xml::LoadInParts DocumentParts() { return {"Subtitle"}; }

}  // namespace orvel
