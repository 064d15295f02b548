// How the pugixml backend shares the work on an entry list among threads,
// and a document of the backend set up with other figures than its own.
#pragma once

#include <cstddef>
#include <memory>

#include "orvel_subtitle.h"
#include "platform/worker_threads.h"
#include "xml/dom.h"

namespace orvel::xml::pugi_dom {

// A list of `threads_from` entries or more is read, and written, on several
// threads: one for every `entries_per_worker` entries at least (see
// platform::WorkersFor). A read of `release_from` entries or more, and of
// eight times `entries_per_release` at least, gives back the text of the
// elements it is done with that many at a time. A shorter list's text is
// small beside the system's work of taking it back, which on several threads
// stops every processor the process runs on to forget the pages.
struct EntryWork {
  std::size_t entries_per_worker = 1024;
  std::size_t entries_per_release = 1024;
  std::size_t release_from = 32768;
  std::size_t threads_from = 8192;
};

// How many threads share the work on `count` entries.
inline std::size_t WorkersFor(std::size_t count, const EntryWork& work) {
  return count >= work.threads_from ? platform::WorkersFor(count, work.entries_per_worker) : 1;
}

// A new, empty document whose entry lists are read and written so.
HRESULT CreatePugiDocument(const EntryWork& work, std::unique_ptr<DomDocument>* document);

}  // namespace orvel::xml::pugi_dom
