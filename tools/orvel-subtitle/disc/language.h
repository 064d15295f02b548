// A subtitle track's language as the disc formats name it: ISO 639-2 (three
// letters) for BDN and muxing, ISO 639-1 (two letters) for a VobSub index.
#pragma once

#include <string>

namespace tool::disc {

struct Language {
  std::string three = "und", two;  // `two` empty where the language has no two-letter code
};

// Looks the code (two or three letters) up in the iso-codes tables; a usage
// error names a code there is not. Empty gives "und".
Language LanguageNamed(const std::string& code);

}  // namespace tool::disc
