// Entries drawn as the library's users draw them: through a reading host of
// the public interface, with the title engine the library loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "orvel_subtitle.h"

namespace tool {

struct RenderColors {
  std::uint32_t face = 0x00FFFFFF, background = 0xFF000000, border = 0x00000000;
};

// A document drawn in its style's face and border colours, over black.
RenderColors ColorsOf(const orvel::reader::Style& style);

// A document read once through the document code, shared read-only by every
// drawing thread.
using SharedDocument = orvel::reader::Document;

// Throws a WorkError naming the file when it is not a document with entries.
SharedDocument ReadSharedDocument(const std::string& path);

// A reading host of the public interface that draws entries of a shared
// document: it holds a window of a few hundred entries at a time, written as
// a small document of the same style into `scratch` and loaded as any host
// loads a file, so that a thread's memory does not grow with the document.
class ReadingHost {
 public:
  ReadingHost(const SharedDocument& document, const std::string& scratch, std::int32_t width, std::int32_t height,
              RenderColors colors);
  ReadingHost(const ReadingHost&) = delete;
  ReadingHost& operator=(const ReadingHost&) = delete;

  // Makes `entries` (indices into the document) drawable together: those of one frame.
  void Need(const std::vector<std::int32_t>& entries);
  // Draws entry `index` of the document into `pixels` (resized to width * height).
  void Render(std::int32_t index, std::vector<std::uint32_t>& pixels);

 private:
  const SharedDocument& document_;
  std::string path_;
  OrvelParserHost host_;
  std::int32_t width_, height_;
  std::vector<std::int32_t> window_;  // the document's indices of the host's entries, ascending
  bool loaded_ = false;
};

}  // namespace tool
