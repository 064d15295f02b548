// The pugixml document holds the threads of one load or save while its
// caller holds the work: its later steps find them waiting, and they are
// joined when the work goes, never left to the host.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/worker_threads.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "xml/xml_document_helper.h"

namespace orvel::xml {
namespace {

using testing::TempDir;
using testing::Wide;

std::size_t ThreadsOfTheProcess() {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  return threads;
}

// The process's threads once those ended have left it (a joined thread may
// be listed for a moment longer).
std::size_t ThreadsSettledAt(std::size_t expected) {
  for (int tries = 0; tries < 200 && ThreadsOfTheProcess() != expected; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ThreadsOfTheProcess();
}

TEST(PugiDocumentWork, HoldsTheLoadsThreadsUntilTheWorkGoes) {
  if (platform::MostWorkers() < 2) GTEST_SKIP() << "one thread: nothing runs on workers";
  TempDir dir;
  const auto path = dir / "parted.xml";
  std::u16string text = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><Title><SubtitleList>";
  for (int i = 0; i < 8; ++i) text += u"<Subtitle Id=\"" + std::u16string(1, u'0' + i) + u"\"/>";
  text += u"</SubtitleList></Title>";
  testing::WriteBytes(path, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()));
  const LoadInParts in_parts{"Subtitle", 1};  // a part for every element: parsed on workers

  const std::size_t alone = ThreadsOfTheProcess();
  XmlDocumentHelper document;
  {
    const DomWorkPtr work = document.HoldWork();
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(document.LoadFileW(Wide(path).c_str(), in_parts), S_OK);
    EXPECT_GT(ThreadsOfTheProcess(), alone);  // waiting for the work's later steps
  }
  EXPECT_EQ(ThreadsSettledAt(alone), alone);
  // A load outside any work runs on threads of its own, joined before it returns.
  ASSERT_EQ(document.LoadFileW(Wide(path).c_str(), in_parts), S_OK);
  EXPECT_EQ(ThreadsSettledAt(alone), alone);
  EXPECT_NE(document.FindRoot("Title"), nullptr);
}

}  // namespace
}  // namespace orvel::xml
