// The disc writers' files go through the tool's one writer.
#pragma once

#include "files.h"

namespace tool::disc {

using tool::OutputFile;

}  // namespace tool::disc
