// Every allocation of an operation, failed in turn: the operation throws
// std::bad_alloc, keeps its guarantees, and leaves a host that works and is
// released without leaks (LeakSanitizer watches the sanitizer runs).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "support/failing_allocator.h"
#include "support/hosts.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

const std::filesystem::path kData = ORVEL_TEST_DATA_DIR;

// Runs `operation` with its first, second, ... allocation failing until it
// completes; `check(failed)` runs after every attempt. Returns the number of
// allocation steps covered.
long ForEveryAllocation(const std::function<void()>& setup, const std::function<void()>& operation,
                        const std::function<void(bool failed)>& check) {
  // An operation with N allocations takes N + 1 attempts: attempts 1 to N each fail a different
  // one, and the last runs to its end. With three allocations, step 4 completes and the result is
  // 3.
  for (long step = 1;; ++step) {
    // Runs before the failure is armed, so its own allocations are neither counted nor failed.
    setup();
    bool threw = false;
    bool reached = false;
    {
      // Armed for this block only. The destructor disarms it before the expectations and the check
      // below, which allocate too.
      FailingAllocation failure(step);
      try {
        operation();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      reached = failure.failed();
    }
    // The two must agree: a failure reached without an exception was swallowed, and an exception
    // without a reached failure came from somewhere else.
    EXPECT_EQ(threw, reached) << "step " << step;
    // Also runs after the final, successful attempt, then with false, so every check covers both
    // outcomes.
    check(threw);
    if (!reached) {
      std::printf("[ covered  ] %ld allocation steps\n", step - 1);
      return step - 1;
    }
    if (step > 100000) {
      ADD_FAILURE() << "no end to the allocations";
      return step;
    }
  }
}

class OutOfMemory : public ::testing::Test {
 protected:
  // Four entries in room for four: the next addition must grow the list.
  void WriteFourEntries(IOrvel_SubtitleDumper& writer) {
    // The hint of 1 plus three gives room for exactly four.
    writer.BeginSubtitleList(1);
    for (int i = 0; i < 4; ++i) {
      writer.AddSubtitle(i, ORVEL_WIDE("an entry text long enough to need its own storage"), i, i + 1, 0, 0);
    }
  }

  std::string Saved(IOrvel_SubtitleDumper& writer, const std::string& name) {
    EXPECT_EQ(writer.SaveToFileW(Wide(dir_ / name).c_str()), S_OK);
    return ReadBytes(dir_ / name);
  }

  TempDir dir_;
};

TEST_F(OutOfMemory, AFailedAdditionLeavesTheListAsItWas) {
  DumperHost reference = NewDumper();
  WriteFourEntries(*reference);
  // The list cannot be compared directly through the interface, so its saved bytes stand for it.
  const std::string before = Saved(*reference, "reference.xml");
  DumperHost writer;
  const long steps = ForEveryAllocation(
      [&] {
        // The assignment releases the host of the previous attempt, which also shows that a host
        // can be released after a failure.
        writer = NewDumper();
        WriteFourEntries(*writer);
      },
      [&] { writer->AddSubtitle(9, ORVEL_WIDE("one more entry, also long enough for the heap"), 9, 10, 0, 0); },
      [&](bool failed) {
        if (failed) {
          EXPECT_EQ(Saved(*writer, "after.xml"), before);
        }
        // The four entries plus this one make 5 after a failure; after a success the ninth-id
        // entry is there as well, which makes 6.
        EXPECT_EQ(writer->AddSubtitle(1, nullptr, 0, 0, 0, 0), failed ? 5 : 6);
      });
  EXPECT_GE(steps, 2);  // the text and the grown list
  writer.reset();
}

TEST_F(OutOfMemory, AFailedBeginLeavesAnEmptyUsableList) {
  DumperHost writer;
  // Room for 1003 entries does not fit in the storage for four, so Begin must allocate. Whether
  // that fails or not, the old entries are gone and the next addition returns 1.
  const long steps = ForEveryAllocation(
      [&] {
        writer = NewDumper();
        WriteFourEntries(*writer);
      },
      [&] { writer->BeginSubtitleList(1000); },
      [&](bool) { EXPECT_EQ(writer->AddSubtitle(1, nullptr, 0, 0, 0, 0), 1); });
  EXPECT_GE(steps, 1);
  writer.reset();
}

TEST_F(OutOfMemory, AFailedLoadLeavesAHostThatLoadsAgain) {
  ParserHost reader;
  const long steps = ForEveryAllocation(
      [&] { reader = NewParser(); }, [&] { reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()); },
      [&](bool) {
        // The same host loads again, so whatever the broken attempt left behind must neither block
        // this load nor add to its single entry.
        EXPECT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
        std::int32_t count = 0;
        EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
        EXPECT_EQ(count, 1);
      });
  // A lower bound, so that the test cannot pass by covering almost no allocations.
  EXPECT_GE(steps, 10);
  reader.reset();
}

TEST_F(OutOfMemory, AFailedSaveKeepsTheEarlierDocumentAndLeavesNoTemporaryFile) {
  const auto target = dir_ / "target.xml";
  DumperHost writer;
  const long steps = ForEveryAllocation(
      [&] {
        // Needed before every attempt, because the check of the previous one ends with a save that
        // replaces this content.
        WriteBytes(target, "earlier document");
        writer = NewDumper();
        WriteFourEntries(*writer);
      },
      [&] { writer->SaveToFileW(Wide(target).c_str()); },
      [&](bool failed) {
        if (failed) {
          EXPECT_EQ(ReadBytes(target), "earlier document");
        }
        // Holds after failure and success alike: the target is the only name in the directory. It
        // is checked before the next save, which could otherwise hide a leftover file.
        EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
        EXPECT_EQ(writer->SaveToFileW(Wide(target).c_str()), S_OK);
      });
  EXPECT_GE(steps, 10);
  writer.reset();
}

// A long list is made on threads while the caller writes it: an allocation
// failing on the caller, as it writes or makes a run, stops every thread and
// fails the save, which then works again. One that fails a thread's start
// leaves the caller more of the runs, and the save whole.
TEST_F(OutOfMemory, AFailedSaveOfAListMadeOnThreadsKeepsTheEarlierDocument) {
  const auto target = dir_ / "target.xml";
  DumperHost writer = NewDumper();
  writer->BeginSubtitleList(1);
  for (int i = 0; i < 10000; ++i) writer->AddSubtitle(i, ORVEL_WIDE("a line of subtitle text"), i, i + 1, 0, 0);
  const std::string whole = Saved(*writer, "whole.xml");
  std::filesystem::remove(dir_ / "whole.xml");
  long failures = 0;
  for (long step = 1;; ++step) {
    SCOPED_TRACE(step);
    WriteBytes(target, "earlier document");
    bool threw = false;
    bool reached = false;
    {
      FailingAllocation failure(step);
      try {
        writer->SaveToFileW(Wide(target).c_str());
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      reached = failure.failed();
    }
    failures += threw;
    EXPECT_EQ(ReadBytes(target), threw ? "earlier document" : whole);
    EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
    if (!reached || step > 100000) break;
  }
  EXPECT_GE(failures, 20);
  EXPECT_EQ(Saved(*writer, "again.xml"), whole);
}

}  // namespace
}  // namespace orvel::testing
