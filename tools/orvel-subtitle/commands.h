// The tool's commands, one group per file; main.cpp holds the table of them.
#pragma once

#include "command_line.h"

namespace tool {

// Between files and documents (conversion_commands.cpp).
int Import(const Arguments& arguments);
int Export(const Arguments& arguments);
int RoundTrip(const Arguments& arguments);
// Between subtitle files, inline styles and placement kept where the target holds them.
int Convert(const Arguments& arguments);
// What a document holds (inspection_commands.cpp).
int Info(const Arguments& arguments);
int Fonts(const Arguments& arguments);
// Pictures through the public interface (render_command.cpp).
int Render(const Arguments& arguments);

}  // namespace tool
