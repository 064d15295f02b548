// A host gives back what it owns in order: its document, then its entry list,
// then its engine (handed back, then its library unloaded). Seen from the
// allocator: by the time the engine is released, both are freed.
#include <gtest/gtest.h>

#include <string>

#include "support/call_log.h"
#include "support/failing_allocator.h"
#include "support/hosts.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

TEST(DestructionOrder, DocumentThenListThenEngine) {
  TempDir dir;
  // One text of a length no other block of the host has, to watch its storage.
  const std::u16string text(1000, u'x');
  {
    DumperHost writer = NewDumper();
    writer->AddSubtitle(1, text.c_str(), 0, 1, 0, 0);
    for (int i = 0; i < 300; ++i) writer->AddSubtitle(i, u"enough entries for pugixml to need pages", 0, 1, 0, 0);
    ASSERT_EQ(writer->SaveToFileW(Wide(dir / "doc.xml").c_str()), S_OK);
  }
  ParserHost reader;
  FreeWatch watch((text.size() + 1) * sizeof(char16_t));
  reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Wide(dir / "doc.xml").c_str()), S_OK);
  const long pugixml_frees_loaded = watch.pugixml_frees();

  long pugixml_frees_at_release = -1, text_frees_at_release = -1;
  ObserveCalls([&](const Call& call) {
    if (call.name != "ReleaseTitleHost") return;
    pugixml_frees_at_release = watch.pugixml_frees();
    text_frees_at_release = watch.watched_frees();
  });
  reader.reset();
  ObserveCalls({});
  EXPECT_GT(pugixml_frees_at_release, pugixml_frees_loaded);  // the document went first
  EXPECT_GE(text_frees_at_release, 1);                        // and the entries with it
  EXPECT_EQ(TakeCallNames().back(), "LibraryUnloaded");
}

}  // namespace
}  // namespace orvel::testing
