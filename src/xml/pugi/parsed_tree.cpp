#include "xml/pugi/parsed_tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "xml/pugi/cuts.h"
#include "xml/pugi/file_reads.h"
#include "xml/pugi/utf16_input.h"
#include "xml/pugi/well_formed.h"

namespace orvel::xml::pugi_dom {
namespace {

// Only predefined entities and character references are expanded. A document
// type is kept as a node, which HasSingleRoot then refuses, as the platform
// DOM does: none of its entities is expanded and nothing it names is fetched.
// Fragment mode keeps text outside the root, which HasSingleRoot refuses too.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment | pugi::parse_doctype;

}  // namespace

HRESULT ParsedTree::Load(const WideString& path, const LoadInParts& parts, platform::WorkerPool& workers) {
  Clear();
  platform::FileBytes text(pugi::get_memory_allocation_function(), pugi::get_memory_deallocation_function());
  bool utf8 = false;
  if (!ReadText(path, &text, &utf8, workers)) return S_FALSE;
  const std::size_t count = parts.at != nullptr && utf8 ? platform::WorkersFor(text.size, parts.bytes_per_part) : 1;
  if (count > 1) {
    switch (LoadParts(text, parts.at, count, workers)) {
      case Parted::kLoaded:
        return S_OK;
      case Parted::kNotCut:
        break;
      case Parted::kToReadAgain:  // parsed in place in part: the text is read again
        Clear();
        if (!ReadText(path, &text, &utf8, workers)) return S_FALSE;
    }
  }
  return LoadWhole(std::move(text), utf8, parts.entries);
}

void ParsedTree::Clear() {
  document_.reset();
  parts_.clear();
  parts_place_ = pugi::xml_node();
  text_.Clear();
  parsed_text_ = {};
  entry_index_.Clear();
}

// The file's text as pugixml reads it; `utf8` tells whether it is sure to
// be UTF-8 (a UTF-16 file converted here). False when it cannot be read, or
// is UTF-16 with a lone surrogate.
bool ParsedTree::ReadText(const WideString& path, platform::FileBytes* text, bool* utf8,
                          platform::WorkerPool& workers) {
  switch (ReadAsUtf8InPieces(path, text)) {
    case PieceRead::kConverted:
      *utf8 = true;
      return true;
    case PieceRead::kFailed:
      return false;
    case PieceRead::kWhole:
      break;
  }
  if (ReadWholeFile(path, text, workers) < 0) return false;
  *utf8 = AsUtf16LittleEndian(*text);
  return !*utf8 || AsUtf8(std::move(*text), text, workers);
}

// The file's bytes go to pugixml, which parses UTF-8 where it lies and frees
// text in another encoding as soon as it has converted it, before the tree
// is built: the file and the tree are never in memory together. Text
// converted here from UTF-16 (`converted`) stays with this document: its
// storage is not pugixml's to free.
HRESULT ParsedTree::LoadWhole(platform::FileBytes bytes, bool converted, const EntryForm* form) {
  const std::size_t size = bytes.size;
  const bool utf8_mark = size >= 3 && std::memcmp(bytes.data.get(), "\xEF\xBB\xBF", 3) == 0;
  char* text = nullptr;
  if (converted) {
    text_ = std::move(bytes);
    text = text_.data.get();
  } else {
    text = bytes.data.release();
  }
  const pugi::xml_parse_result parsed =
      converted ? document_.load_buffer_inplace(text, size, kParseOptions, pugi::encoding_auto)
                : document_.load_buffer_inplace_own(text, size, kParseOptions, pugi::encoding_auto);
  if (parsed.status == pugi::status_out_of_memory) {
    Clear();
    throw std::bad_alloc();  // a document too large for memory is not "no document"
  }
  // Parsed where it lies: names and values point into this text.
  const bool in_place = parsed && parsed.encoding == pugi::encoding_utf8;
  entry_index_.Start(in_place ? form : nullptr, std::span<const char>(text, size));
  if (!parsed || !HasSingleRoot(document_) ||
      !DeclarationFits(document_, EncodedAs(parsed.encoding, converted, utf8_mark)) ||
      RepeatsAnAttribute(document_, entry_index_)) {
    Clear();
    return S_FALSE;
  }
  if (in_place) parsed_text_ = std::span<char>(text, size);
  return S_OK;
}

// A UTF-8 text cut before start tags of elements named `name` into up to
// `count` pieces, all parsed at once: the pieces between the first cut and
// the last each into a tree of its own, the rest (what comes before the
// first cut, a place holder, what comes from the last) into the document.
// The cuts are only guesses, found as bytes: pugixml's parse of each piece
// proves them. A cut inside a comment, a section, a tag or a deeper element
// leaves some piece unterminated or unbalanced, which pugixml refuses; a
// declaration, a document type or text at the top of a piece, and a NUL
// character anywhere, which a parse in one piece treats otherwise, are
// refused here. Then the document with each tree's nodes where the place
// holder stands is the tree of the whole. The text is converted UTF-16.
ParsedTree::Parted ParsedTree::LoadParts(platform::FileBytes& text, const char* name, std::size_t count,
                                         platform::WorkerPool& workers) {
  const std::string_view all(text.data.get(), text.size);
  const std::vector<std::size_t> cuts = CutsBefore(all, std::string("<") + name, count);
  if (cuts.size() < 2) return Parted::kNotCut;

  constexpr std::string_view kPlace = "<_/>";
  const std::size_t head = cuts.front(), tail = all.size() - cuts.back();
  platform::FileBytes frame(pugi::get_memory_allocation_function(), pugi::get_memory_deallocation_function());
  frame.Reserve(head + kPlace.size() + tail);
  frame.size = frame.capacity;
  all.copy(frame.data.get(), head);
  kPlace.copy(frame.data.get() + head, kPlace.size());
  all.copy(frame.data.get() + head + kPlace.size(), tail, cuts.back());
  const char* const place_name = frame.data.get() + head + 1;
  std::vector<std::unique_ptr<pugi::xml_document>> trees(cuts.size() - 1);
  for (auto& tree : trees) tree = std::make_unique<pugi::xml_document>();
  std::vector<pugi::xml_parse_status> parsed(cuts.size(), pugi::status_ok);
  // pugixml ends the text at a NUL character, which would end only its piece.
  const auto holds_nul = [](const char* bytes, std::size_t size) { return std::memchr(bytes, 0, size) != nullptr; };
  // Each tree is checked for repeated attributes on its thread, just parsed.
  const auto checked = [](pugi::xml_parse_status status, const pugi::xml_document& tree) {
    return status == pugi::status_ok && RepeatsAnAttribute(tree) ? pugi::status_bad_attribute : status;
  };
  workers.Run(cuts.size(), [&](std::size_t job) {
    if (job == 0) {
      // The document owns the frame once it parses it.
      parsed[0] = holds_nul(frame.data.get(), frame.size)
                      ? pugi::status_bad_pcdata
                      : checked(document_
                                    .load_buffer_inplace_own(frame.data.release(), frame.size, kParseOptions,
                                                             pugi::encoding_auto)
                                    .status,
                                document_);
      return;
    }
    char* const piece = text.data.get() + cuts[job - 1];
    const std::size_t size = cuts[job] - cuts[job - 1];
    parsed[job] =
        holds_nul(piece, size)
            ? pugi::status_bad_pcdata
            : checked(trees[job - 1]->load_buffer_inplace(piece, size, kParseOptions, pugi::encoding_utf8).status,
                      *trees[job - 1]);
  });
  const auto failed = [](pugi::xml_parse_status status) { return status != pugi::status_ok; };
  if (std::find(parsed.begin(), parsed.end(), pugi::status_out_of_memory) != parsed.end()) {
    Clear();
    throw std::bad_alloc();
  }
  const pugi::xml_node place = document_.find_node(
      [place_name](pugi::xml_node node) { return node.type() == pugi::node_element && node.name() == place_name; });
  const auto elements_only = [](const std::unique_ptr<pugi::xml_document>& tree) {
    for (pugi::xml_node node = tree->first_child(); node; node = node.next_sibling()) {
      if (node.type() != pugi::node_element) return false;
    }
    return true;
  };
  if (std::any_of(parsed.begin(), parsed.end(), failed) || !HasSingleRoot(document_) ||
      !DeclarationFits(document_, Encoded::kUtf16) || !place ||
      !std::all_of(trees.begin(), trees.end(), elements_only)) {
    Clear();
    return Parted::kToReadAgain;
  }
  parts_ = std::move(trees);
  parts_place_ = place;
  text_ = std::move(text);
  parsed_text_ = std::span<char>(text_.data.get(), text_.size);
  return Parted::kLoaded;
}

}  // namespace orvel::xml::pugi_dom
