#include "document/subtitle_file.h"

#include "document/subtitle_document.h"

#include <type_traits>

namespace orvel {
namespace {

template <typename Char>
HRESULT Save(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
             const Char* path) {
  if (entries.empty()) return E_FAIL;
  if (document.Reset() < 0) return E_FAIL;
  const xml::DomWorkPtr work = document.HoldWork();  // what the build and the save share
  if (BuildDocument(document, style, entries) < 0) return E_FAIL;
  const HRESULT saved = [&] {
    if constexpr (std::is_same_v<Char, char>) {
      return document.SaveFileA(path);
    } else {
      return document.SaveFileW(path);
    }
  }();
  return saved < 0 ? E_FAIL : S_OK;
}

template <typename Char>
LoadOutcome Load(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries, const Char* path) {
  const xml::LoadInParts parts = DocumentParts();
  const xml::DomWorkPtr work = document.HoldWork();  // what the load and the read share
  const HRESULT loaded = [&] {
    if constexpr (std::is_same_v<Char, char>) {
      return document.LoadFileA(path, parts);
    } else {
      return document.LoadFileW(path, parts);
    }
  }();
  if (loaded < 0) return LoadOutcome::kFailed;
  // S_FALSE: a file that could not be read or parsed left an empty document.
  if (loaded != S_OK) return LoadOutcome::kNothingRead;
  return ReadDocument(document, style, entries) ? LoadOutcome::kReadWithEntries : LoadOutcome::kRead;
}

}  // namespace

HRESULT SaveSubtitleFile(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                         const WideChar* path) {
  return Save(document, style, entries, path);
}

HRESULT SaveSubtitleFile(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                         const char* path) {
  return Save(document, style, entries, path);
}

LoadOutcome LoadSubtitleFile(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                             const WideChar* path) {
  return Load(document, style, entries, path);
}

LoadOutcome LoadSubtitleFile(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                             const char* path) {
  return Load(document, style, entries, path);
}

}  // namespace orvel
