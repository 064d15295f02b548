#include "disc/language.h"

#include <fstream>
#include <sstream>

#include "cues.h"

namespace tool::disc {
namespace {

constexpr const char* kTable = "/usr/share/iso-codes/json/iso_639-2.json";

// The value of `"key": "value"` inside one entry of the table, empty without it.
std::string Field(const std::string& entry, const std::string& key) {
  const std::size_t at = entry.find("\"" + key + "\"");
  if (at == std::string::npos) return "";
  const std::size_t open = entry.find('"', entry.find(':', at) + 1), close = entry.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : entry.substr(open + 1, close - open - 1);
}

}  // namespace

Language LanguageNamed(const std::string& code) {
  if (code.empty() || code == "und") return {};
  std::ifstream in(kTable);
  if (!in) throw WorkError(std::string(kTable) + ": cannot be read (Debian: iso-codes), which --language needs");
  std::stringstream text;
  text << in.rdbuf();
  const std::string table = text.str();
  // Entries are flat objects: { "alpha_2": ..., "alpha_3": ..., "bibliographic": ..., "name": ... }.
  for (std::size_t open = table.find('{', 1); open != std::string::npos; open = table.find('{', open + 1)) {
    const std::size_t close = table.find('}', open);
    if (close == std::string::npos) break;
    const std::string entry = table.substr(open, close - open);
    const std::string two = Field(entry, "alpha_2"), three = Field(entry, "alpha_3"),
                      bibliographic = Field(entry, "bibliographic");
    if (code.size() == 2 ? code == two : (code == three || code == bibliographic)) {
      return {code.size() == 3 ? code : three, two};
    }
  }
  throw UsageError("--language: '" + code + "' is no ISO 639 language code (such as eng, fra, deu or en)");
}

}  // namespace tool::disc
