#include "xml/pugi/spliced_save.h"

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "xml/pugi/well_formed.h"

namespace orvel::xml::pugi_dom {
namespace {

// An element's start and end tags as pugixml writes them around its children:
// those of a copy without children, written with an end tag.
std::pair<std::string, std::string> TagsAround(pugi::xml_node element) {
  pugi::xml_document copy;
  pugi::xml_node bare = Allocated(copy.append_child(element.name()));
  for (const pugi::xml_attribute attribute : element.attributes()) {
    Allocated(Allocated(bare.append_attribute(attribute.name())).set_value(attribute.value()));
  }
  std::string tags;
  StringWriter writer(tags);
  copy.save(writer, "", kSaveFlags | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
  const std::size_t start_length = tags.size() - (std::strlen(element.name()) + 3);  // "</" name ">"
  return {tags.substr(0, start_length), tags.substr(start_length)};
}

bool DeclaredEncodingIsUtf16(const pugi::xml_document& document) {
  for (pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_declaration) {
      return EqualsIgnoringCase(node.attribute("encoding").value(), "UTF-16");
    }
  }
  return false;
}

}  // namespace

// A text node and an element after it, appended to `place`.
pugi::xml_node AppendTextAndElementAt(pugi::xml_node place, const char* text, const char* name) {
  Allocated(Allocated(place.append_child(pugi::node_pcdata)).set_value(text));
  pugi::xml_node element = Allocated(place.append_child(pugi::node_element));
  Allocated(element.set_name(name));
  return element;
}

std::string& SplicedSave::AddPlace(pugi::xml_node parent) {
  written_.reserve(written_.size() + 1);
  auto written = std::make_unique<WrittenChildren>();
  // An empty text node holds the place; written as it is, it would write nothing.
  written->place = Allocated(parent.append_child(pugi::node_pcdata));
  written_.push_back(std::move(written));
  return written_.back()->utf8;
}

// What each entry writer wrote, in the file's encoding: converted to
// UTF-16 on a thread for each writer, as many as shared the build.
struct SplicedSave::EncodedChildren {
  std::vector<WideString> utf16;
  std::vector<std::string_view> bytes;
};
SplicedSave::EncodedChildren SplicedSave::Encode(bool utf16, platform::WorkerPool& workers) const {
  EncodedChildren encoded{std::vector<WideString>(utf16 ? written_.size() : 0),
                          std::vector<std::string_view>(written_.size())};
  for (std::size_t i = 0; i < written_.size(); ++i) encoded.bytes[i] = written_[i]->utf8;
  if (utf16) {
    workers.Run(written_.size(), [&](std::size_t i) {
      encoded.bytes[i] = PieceWriter::ToUtf16LittleEndian(written_[i]->utf8, encoded.utf16[i]);
    });
  }
  return encoded;
}

// The tree as pugixml writes it, with each entry writer's children where
// its place holder stands.
void SplicedSave::WriteSpliced(pugi::xml_node node, PieceWriter& out, const EncodedChildren& children) const {
  for (std::size_t i = 0; i < written_.size(); ++i) {
    if (written_[i]->place != node) continue;
    out.WriteEncoded(children.bytes[i]);
    return;
  }
  if (!HoldsAPlace(node)) {
    node.print(out, "", kSaveFlags, pugi::encoding_utf8);
    return;
  }
  const bool element = node.type() == pugi::node_element;
  std::pair<std::string, std::string> tags;
  if (element) {
    tags = TagsAround(node);
    out.write(tags.first.data(), tags.first.size());
  }
  for (const pugi::xml_node child : node.children()) WriteSpliced(child, out, children);
  if (element) out.write(tags.second.data(), tags.second.size());
}

bool SplicedSave::HoldsAPlace(pugi::xml_node node) const {
  for (const auto& written : written_) {
    for (pugi::xml_node above = written->place.parent(); above; above = above.parent()) {
      if (above == node) return true;
    }
  }
  return false;
}

HRESULT SplicedSave::Save(const pugi::xml_document& document, const WideString& path,
                          platform::WorkerPool& workers) const {
  const bool utf16 = DeclaredEncodingIsUtf16(document);
  return platform::WriteWholeFile(path, [&](const platform::WritePiece& write) {
    PieceWriter writer(write, utf16);
    if (written_.empty()) {
      document.save(writer, "", kSaveFlags, pugi::encoding_utf8);
    } else {
      WriteSpliced(document, writer, Encode(utf16, workers));
    }
    writer.Flush();
  });
}

}  // namespace orvel::xml::pugi_dom
