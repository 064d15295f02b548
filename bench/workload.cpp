/*
 * Makes the material the benchmarks share: MakeEntries generates entries from a fixed seed,
 * DocumentFor saves them through the dumper to a temporary file named after their count, and
 * TwoLineText builds the numbered render texts on its own.
 */
#include "workload.h"

#include <filesystem>
#include <random>

#include "orvel_subtitle.h"

namespace bench {

std::vector<Entry> MakeEntries(std::int64_t count) {
  static const std::u16string kWords[] = {
      u"the",          u"film",         u"night", u"caf\u00E9", u"d\u00E9j\u00E0", u"na\u00EFve",
      u"\u4E2D\u6587", u"\u5B57\u5E55", u"river", u"station",   u"letter",         u"again"};
  // The fixed seed, reduced with % and not through a distribution, gives the same texts with every
  // standard library.
  std::mt19937 random(1234);
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::size_t length = 20 + random() % 61;
    std::u16string text;
    while (text.size() < length) {
      if (!text.empty()) text += u' ';
      text += kWords[random() % 12];
    }
    // The last word may overshoot, so the text is cut; the line feed then replaces one unit and
    // keeps the length.
    text.resize(length);
    if (i % 3 == 0) text[length / 2] = u'\n';
    entries.push_back({static_cast<std::int32_t>(i), text, i * 2000, i * 2000 + 1500, 0.5f, 0.9f});
  }
  return entries;
}

std::string DocumentFor(std::int64_t count) {
  const auto path = std::filesystem::temp_directory_path() / ("orvel-bench-" + std::to_string(count) + ".xml");
  // An existing file is reused by name alone, so a change to MakeEntries shows only once the old
  // file is deleted.
  if (std::filesystem::exists(path)) return path.string();
  IOrvel_SubtitleDumper* writer = GetSubtitleDumperHost();
  writer->BeginSubtitleList(static_cast<std::int32_t>(count));
  for (const Entry& e : MakeEntries(count)) {
    writer->AddSubtitle(e.id, reinterpret_cast<const OrvelWideChar*>(e.text.c_str()), e.start, e.end, e.x, e.y);
  }
  writer->SaveToFileA(path.c_str());
  ReleaseSubtitleDumperHost(writer);
  return path.string();
}

std::u16string TwoLineText(std::int64_t n) {
  std::u16string number;
  for (std::int64_t v = n;; v /= 10) {
    number.insert(number.begin(), static_cast<char16_t>(u'0' + v % 10));
    // Tested after the insertion, so 0 still gives one digit.
    if (v < 10) break;
  }
  return u"Subtitle " + number + u" of the film here,\nwith its second line below";
}

}  // namespace bench
