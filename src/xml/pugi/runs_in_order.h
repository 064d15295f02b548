// The children of a place in a saved file, made in runs on several threads
// and written in their order as the runs are done.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/worker_threads.h"
#include "xml/pugi/piece_writer.h"

namespace orvel::xml::pugi_dom {

// Writes a run of the children of a place, in order, as pugixml writes them.
class ChildWriter {
 public:
  virtual ~ChildWriter() = default;
  virtual void Write(std::size_t begin, std::size_t end, pugi::xml_writer& out) = 0;
};

// What stands in a place: `children` children, made only when the document is
// saved, `run` at a time, by writers of `make_writer` on up to `workers`
// threads (one: all of them by one writer, straight into the file).
struct PlaceContent {
  std::size_t children = 0;
  std::size_t run = 1;
  std::size_t workers = 1;
  std::function<std::unique_ptr<ChildWriter>()> make_writer;
};

// The children of `content` into `out`, in order. On several threads each
// takes the next run to make while the caller writes the made runs in order,
// at most two a thread ahead of it: the text is never whole in memory, and a
// slow thread holds back only its own run. A failed write stops the making.
void WriteInOrder(const PlaceContent& content, PieceWriter& out, platform::WorkerPool& workers);

}  // namespace orvel::xml::pugi_dom
