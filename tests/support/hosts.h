// Hosts owned the way a careful caller owns them: released exactly once.
#pragma once

#include <memory>

#include "orvel_subtitle.h"

namespace orvel::testing {

struct ParserRelease {
  void operator()(IOrvel_SubtitleParser* host) const { ReleaseSubtitleParserHost(host); }
};
struct DumperRelease {
  void operator()(IOrvel_SubtitleDumper* host) const { ReleaseSubtitleDumperHost(host); }
};
using ParserHost = std::unique_ptr<IOrvel_SubtitleParser, ParserRelease>;
using DumperHost = std::unique_ptr<IOrvel_SubtitleDumper, DumperRelease>;

inline ParserHost NewParser() { return ParserHost(GetSubtitleParserHost()); }
inline DumperHost NewDumper() { return DumperHost(GetSubtitleDumperHost()); }

}  // namespace orvel::testing
