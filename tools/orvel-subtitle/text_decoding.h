// The text of a subtitle file as UTF-8: by its byte order mark, as UTF-8 when
// it is valid UTF-8, else in the encoding uchardet detects (or the one the
// user names), converted by iconv. Characters a subtitle document cannot hold
// are dropped; every guess and loss is noted in the report.
#pragma once

#include <string>

#include "read_report.h"

namespace tool {

struct DecodedText {
  std::string utf8;
  std::string encoding;  // as iconv names it
};

// `encoding` empty to detect. Throws a UsageError for a name iconv does not know.
DecodedText DecodeText(std::string bytes, const std::string& encoding, ReadReport& report);

}  // namespace tool
