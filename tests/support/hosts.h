// Hosts owned the way a careful caller owns them: released exactly once.
#pragma once

#include <memory>

#include "orvel_subtitle.h"

namespace orvel::testing {

using ParserHost = OrvelParserHost;
using DumperHost = OrvelDumperHost;

inline ParserHost NewParser() { return ParserHost(GetSubtitleParserHost()); }
inline DumperHost NewDumper() { return DumperHost(GetSubtitleDumperHost()); }

}  // namespace orvel::testing
