// The library's four exports. Both create functions build the same host and
// differ only in the interface they hand out; each release function converts
// its interface back to the host it came from.
#include <memory>

#include "host/call_boundary.h"
#include "host/subtitle_host.h"

using orvel::Orvel_Subtitle;

namespace {

// Null where exceptions stay inside the library and memory runs out.
Orvel_Subtitle* NewHost() {
  return orvel::AtBoundary([] { return std::make_unique<Orvel_Subtitle>().release(); },
                           [](HRESULT) -> Orvel_Subtitle* { return nullptr; });
}

}  // namespace

ORVEL_SUBTITLE_API IOrvel_SubtitleDumper* GetSubtitleDumperHost() { return NewHost(); }

ORVEL_SUBTITLE_API IOrvel_SubtitleParser* GetSubtitleParserHost() { return NewHost(); }

ORVEL_SUBTITLE_API HRESULT ReleaseSubtitleDumperHost(IOrvel_SubtitleDumper* host) {
  std::unique_ptr<Orvel_Subtitle> owned(static_cast<Orvel_Subtitle*>(host));
  return S_OK;
}

ORVEL_SUBTITLE_API HRESULT ReleaseSubtitleParserHost(IOrvel_SubtitleParser* host) {
  std::unique_ptr<Orvel_Subtitle> owned(static_cast<Orvel_Subtitle*>(host));
  return S_OK;
}
