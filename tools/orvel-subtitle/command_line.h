// The command line: a command, its input files and its options, and the
// option values as the commands take them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reading_host.h"
#include "style_options.h"

namespace tool {

extern const char* const kUsage;

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const;
  // Throws a UsageError when the option is missing.
  std::string Required(const std::string& name) const;
  // The one input file; throws a UsageError for none or several.
  const std::string& Input() const;
};

// Throws a UsageError for an unknown option or a missing value.
Arguments ParseArguments(int argc, char** argv);

// Decimal, or hexadecimal after "0x".
long Number(const std::string& text, const std::string& option);
float Real(const std::string& text, const std::string& option);
std::pair<float, float> Pair(const std::string& text, const std::string& option);

// The import style options; unset ones keep the library's defaults.
StyleOptions StyleFromArguments(const Arguments& arguments);
// --position, or where cues without a place of their own go by default.
std::pair<float, float> DefaultPosition(const Arguments& arguments);
// --canvas WxH, 720x576 by default.
std::pair<std::int32_t, std::int32_t> Canvas(const Arguments& arguments);
// --colors; without it, the document's own colours (ColorsOf).
std::optional<RenderColors> Colors(const Arguments& arguments);
// --jobs N; by default every processor the process may use.
std::size_t Jobs(const Arguments& arguments);

}  // namespace tool
