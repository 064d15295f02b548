// Text files as the tool reads and writes them: UTF-8 (with or without a byte
// order mark) or UTF-16 with one; anything else is refused, not guessed.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// The file's text; throws a WorkError naming the file and the first line
// that is not valid UTF-8.
std::u16string DecodeTextFile(const std::string& bytes, const std::string& file_name);

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tool
