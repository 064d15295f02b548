// Creation and release of hosts against each kind of title library. Each suite
// runs in a process whose library search path holds the library it names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/call_log.h"
#include "support/hosts.h"
#include "support/test_platform.h"

namespace orvel::testing {
namespace {

using Names = std::vector<std::string>;

HRESULT RenderFirst(IOrvel_SubtitleParser& parser) {
  std::uint32_t pixel = 0;
  std::int64_t start = 0, end = 0;
  return parser.RenderSubtitle(0, &pixel, &start, &end);
}

TEST(RecordingEngineLifecycle, EachCreateFunctionGetsAndReleasesOneEngine) {
  TakeCalls();
  for (bool parser : {true, false}) {
    SCOPED_TRACE(parser ? "parser" : "dumper");
    {
      ParserHost reader = parser ? NewParser() : nullptr;
      DumperHost writer = parser ? nullptr : NewDumper();
      ASSERT_TRUE(reader || writer);
      std::vector<Call> created = TakeCalls();
      ASSERT_EQ(created.size(), 2u);
      EXPECT_EQ(created[0].name, "LibraryLoaded");
      EXPECT_EQ(created[1].name, "GetTitleHost");
      const void* engine = created[1].engine;
      ASSERT_NE(engine, nullptr);

      reader.reset();
      writer.reset();
      std::vector<Call> released = TakeCalls();
      ASSERT_EQ(released.size(), 2u);
      EXPECT_EQ(released[0].name, "ReleaseTitleHost");
      EXPECT_EQ(released[0].engine, engine);
      EXPECT_EQ(released[1].name, "LibraryUnloaded");  // only after the engine went back
    }
  }
  EXPECT_TRUE(TakeQuitRequests().empty());
}

TEST(RecordingEngineLifecycle, TwoHostsKeepTheirOwnEnginesAndTheLibraryStaysForTheSecond) {
  TakeCalls();
  ParserHost first = NewParser();
  ParserHost second = NewParser();
  std::vector<Call> created = TakeCalls();
  ASSERT_EQ(created.size(), 3u);  // loaded once, then one engine per host
  EXPECT_EQ(created[0].name, "LibraryLoaded");
  const void* first_engine = created[1].engine;
  const void* second_engine = created[2].engine;
  EXPECT_NE(first_engine, second_engine);

  first.reset();
  std::vector<Call> released = TakeCalls();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].name, "ReleaseTitleHost");
  EXPECT_EQ(released[0].engine, first_engine);

  // The second host still has its engine: an empty list is a bad index, not E_FAIL.
  EXPECT_EQ(RenderFirst(*second), E_INVALIDARG);
  second.reset();
  EXPECT_EQ(TakeCallNames(), (Names{"ReleaseTitleHost", "LibraryUnloaded"}));
}

TEST(RecordingEngineLifecycle, ReleaseOfNullDoesNothing) {
  TakeCalls();
  EXPECT_EQ(ReleaseSubtitleParserHost(nullptr), S_OK);
  EXPECT_EQ(ReleaseSubtitleDumperHost(nullptr), S_OK);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST(NoTitleLibrary, HostsWorkWithoutEngineAndNothingIsCalledOrPosted) {
  TakeCalls();
  ParserHost parser = NewParser();
  DumperHost dumper = NewDumper();
  ASSERT_TRUE(parser && dumper);
  EXPECT_EQ(RenderFirst(*parser), E_FAIL);
  EXPECT_EQ(dumper->AddSubtitle(1, ORVEL_WIDE("Hello"), 0, 2000, 0.5f, 0.9f), 1);
  parser.reset();
  dumper.reset();
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_TRUE(TakeQuitRequests().empty());
}

// A library that loads but gives no engine: a host, one quit request with
// exit code 0 per creation, and an unload without ReleaseTitleHost.
void ExpectHostsWithoutEngine(const Names& library_calls) {
  TakeCalls();
  TakeQuitRequests();
  ParserHost parser = NewParser();
  ASSERT_TRUE(parser);
  EXPECT_EQ(TakeQuitRequests(), std::vector<int>{0});
  EXPECT_EQ(RenderFirst(*parser), E_FAIL);
  parser.reset();
  EXPECT_EQ(TakeCallNames(), library_calls);

  DumperHost dumper = NewDumper();
  ASSERT_TRUE(dumper);
  EXPECT_EQ(TakeQuitRequests(), std::vector<int>{0});
  dumper.reset();
  EXPECT_EQ(TakeCallNames(), library_calls);
}

TEST(TitleLibraryWithoutEntry, HostHasNoEngineAndPostsQuit) {
  ExpectHostsWithoutEngine({"LibraryLoaded", "LibraryUnloaded"});
}

TEST(TitleLibraryWithNullEngine, HostHasNoEngineAndPostsQuit) {
  ExpectHostsWithoutEngine({"LibraryLoaded", "GetTitleHost", "LibraryUnloaded"});
}

}  // namespace
}  // namespace orvel::testing
