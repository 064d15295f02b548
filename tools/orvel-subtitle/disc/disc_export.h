// `export` into disc formats: Blu-ray presentation graphics (.sup), BDN XML
// with PNGs, DVD VobSub (.idx and .sub) and spumux XML with PNGs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "disc/disc_format.h"
#include "reading_host.h"

namespace tool::disc {

struct DiscOptions {
  const DiscFormat* format = nullptr;  // never null
  std::string output;                  // a file, or a directory for bdn and spumux
  std::optional<std::pair<std::int32_t, std::int32_t>> canvas;
  std::string frame_rate;              // a name FrameRateNamed knows; empty for the format's own
  std::string language;                // an ISO 639 code; empty for none
  std::optional<RenderColors> colors;  // face and border, the document's without; the background stays transparent
  std::size_t jobs = 1;
};

// Throws a usage error for options the format cannot take, a work error naming
// the entry for one it cannot show; returns the exit code.
int ExportDisc(const std::string& document, const DiscOptions& options);

}  // namespace tool::disc
