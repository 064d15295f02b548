// Whole files in and out, with errors that name the file.
#pragma once

#include <string>

namespace tool {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tool
