// The benchmarks' material, the same on every run: entries of 20 to 80
// characters, a third of them in two lines, some accented Latin and CJK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The document sizes that loads and saves are measured at, in entries.
inline constexpr std::int64_t kDocumentSizes[] = {1000, 10000, 100000, 1000000};

// The frame the render benchmarks draw into, and how many distinct entries
// they cycle through for "fresh" texts.
inline constexpr std::int32_t kWidth = 720, kHeight = 576;
inline constexpr int kDistinct = 2000;

struct Entry {
  std::int32_t id;
  std::u16string text;  // lines separated by LF
  std::int64_t start, end;
  float x, y;
};

std::vector<Entry> MakeEntries(std::int64_t count);

// The entries saved by the library's own save (UTF-16 with byte order mark).
std::string DocumentFor(std::int64_t count);

// pugixml loading the document at `path` and walking every Subtitle into
// entries, as the library's load does: how many it read.
std::size_t PugixmlEntries(const std::string& path);

// A two-line entry of about 28 characters a line, unique per `n`.
std::u16string TwoLineText(std::int64_t n);

}  // namespace bench
