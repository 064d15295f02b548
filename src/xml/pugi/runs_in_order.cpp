#include "xml/pugi/runs_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/wide_string.h"

namespace orvel::xml::pugi_dom {
namespace {

// A run made in the file's encoding, in a slot of the ring the runs go round.
struct MadeRun {
  std::string utf8;
  WideString utf16;
  std::string_view bytes;
  bool ready = false;
};

class RunsInOrder {
 public:
  RunsInOrder(const PlaceContent& content, PieceWriter& out, std::size_t threads)
      : content_(content),
        out_(out),
        runs_((content.children + content.run - 1) / content.run),
        ring_(2 * threads),
        writers_(threads) {}

  // The caller writes, and makes a run only when no other thread is making
  // the next one to be written: where the pool has no threads it does all.
  void Serve(std::size_t thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_) return;
      if (thread == 0) {
        if (written_ == runs_) return;
        MadeRun& next = ring_[written_ % ring_.size()];
        if (next.ready) {
          lock.unlock();
          Stopping([&] { out_.WriteEncoded(next.bytes); });
          lock.lock();
          next.ready = false;
          ++written_;
          if (!out_.writing()) stop_ = true;
          room_.notify_all();
          continue;
        }
        if (claimed_ > written_) {
          made_.wait(lock);
          continue;
        }
      }
      if (claimed_ == runs_) return;
      if (claimed_ == written_ + ring_.size()) {
        room_.wait(lock);
        continue;
      }
      const std::size_t index = claimed_++;
      lock.unlock();
      Stopping([&] { Make(thread, index); });
      lock.lock();
      ring_[index % ring_.size()].ready = true;
      made_.notify_one();
    }
  }

 private:
  void Make(std::size_t thread, std::size_t index) {
    std::unique_ptr<ChildWriter>& writer = writers_[thread];
    if (!writer) writer = content_.make_writer();
    MadeRun& run = ring_[index % ring_.size()];
    run.utf8.clear();
    StringWriter text(run.utf8);
    writer->Write(index * content_.run, std::min(content_.children, (index + 1) * content_.run), text);
    run.bytes = out_.utf16() ? PieceWriter::ToUtf16LittleEndian(run.utf8, run.utf16) : std::string_view(run.utf8);
  }

  // A step that fails stops every thread, then fails the whole.
  template <typename Step>
  void Stopping(Step step) {
    try {
      step();
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      made_.notify_all();
      room_.notify_all();
      throw;
    }
  }

  const PlaceContent& content_;
  PieceWriter& out_;
  const std::size_t runs_;
  std::vector<MadeRun> ring_;
  std::vector<std::unique_ptr<ChildWriter>> writers_;
  std::mutex mutex_;
  std::condition_variable made_, room_;
  std::size_t claimed_ = 0, written_ = 0;
  bool stop_ = false;
};

}  // namespace

void WriteInOrder(const PlaceContent& content, PieceWriter& out, platform::WorkerPool& workers) {
  if (content.workers < 2 || content.children <= content.run) {
    content.make_writer()->Write(0, content.children, out);
    return;
  }
  RunsInOrder runs(content, out, content.workers);
  workers.Run(content.workers, [&](std::size_t thread) { runs.Serve(thread); });
}

}  // namespace orvel::xml::pugi_dom
