#include "xml/pugi/runs_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/worker_threads.h"

namespace orvel::xml::pugi_dom {
namespace {

// Writes each child as its number after a space, counting what it made;
// child `failing` throws instead.
class NumberWriter final : public ChildWriter {
 public:
  NumberWriter(std::atomic<std::size_t>& made, std::size_t failing) : made_(made), failing_(failing) {}
  void Write(std::size_t begin, std::size_t end, pugi::xml_writer& out) override {
    for (std::size_t i = begin; i < end; ++i) {
      if (i == failing_) throw std::runtime_error("no child");
      const std::string text = " " + std::to_string(i);
      out.write(text.data(), text.size());
      ++made_;
    }
  }

 private:
  std::atomic<std::size_t>& made_;
  const std::size_t failing_;
};

struct Outcome {
  std::string file;
  std::size_t made = 0;
};

// `children` numbers written in runs of `run` on `workers` threads into a
// file whose `refusing`-th piece (from 1) fails.
void WriteNumbers(Outcome& outcome, std::size_t children, std::size_t run, std::size_t workers, bool utf16 = false,
                  std::size_t refusing = SIZE_MAX, std::size_t failing = SIZE_MAX) {
  std::atomic<std::size_t> made{0};
  std::size_t pieces = 0;
  const platform::WritePiece write = [&](std::string_view piece) {
    if (++pieces == refusing) return false;
    outcome.file.append(piece);
    return true;
  };
  PieceWriter out(write, utf16);
  const PlaceContent content{children, run, workers, [&] { return std::make_unique<NumberWriter>(made, failing); }};
  platform::WorkerPool pool;
  try {
    WriteInOrder(content, out, pool);
  } catch (...) {
    outcome.made = made;
    throw;
  }
  out.Flush();
  outcome.made = made;
}

Outcome Written(std::size_t children, std::size_t run, std::size_t workers, bool utf16 = false,
                std::size_t refusing = SIZE_MAX) {
  Outcome outcome;
  WriteNumbers(outcome, children, run, workers, utf16, refusing);
  return outcome;
}

std::string Numbers(std::size_t count) {
  std::string numbers;
  for (std::size_t i = 0; i < count; ++i) numbers += " " + std::to_string(i);
  return numbers;
}

TEST(RunsInOrder, WriteEveryChildOnceInOrder) {
  const struct {
    std::size_t children, run, workers;
  } cases[] = {{10, 3, 2},    {1000, 7, 5},  {1000, 1, 16}, {5, 10, 4},
               {100, 100, 3}, {101, 100, 3}, {3000, 1, 2},  {64, 4, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.children << " in runs of " << c.run << " on " << c.workers);
    const Outcome outcome = Written(c.children, c.run, c.workers);
    EXPECT_EQ(outcome.file, Numbers(c.children));
    EXPECT_EQ(outcome.made, c.children);
  }
}

TEST(RunsInOrder, WriteUtf16LittleEndianWithItsMark) {
  const std::string ascii = Numbers(500);
  std::string utf16 = "\xFF\xFE";
  for (const char c : ascii) utf16 += std::string{c, '\0'};
  EXPECT_EQ(Written(500, 9, 6, true).file, utf16);
}

// The threads go no further than the ring of made runs lets them past the
// run whose write failed.
TEST(RunsInOrder, StopMakingOnceAWriteFailed) {
  const Outcome outcome = Written(100000, 10, 4, false, 3);
  EXPECT_EQ(outcome.file, Numbers(20));
  EXPECT_LE(outcome.made, (3 + 2 * 4 + 4) * 10u);
}

TEST(RunsInOrder, StopEveryThreadAtAChildThatFails) {
  const struct { std::size_t failing, workers; } cases[] = {{0, 4}, {5, 4}, {5000, 4}, {5000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "child " << c.failing << " on " << c.workers);
    Outcome outcome;
    EXPECT_THROW(WriteNumbers(outcome, 100000, 10, c.workers, false, SIZE_MAX, c.failing), std::runtime_error);
    EXPECT_LE(outcome.made, c.failing + (2 * 4 + 4) * 10);
    EXPECT_EQ(Numbers(100000).compare(0, outcome.file.size(), outcome.file), 0);  // a beginning of the list
  }
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
