/*
 * Moves whole files between disk and byte strings, turning stream failures into a WorkError that
 * names the path.
 */
#include "files.h"

#include <fstream>

#include "cues.h"

namespace tool {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw WorkError(path + ": cannot be read");
  // Opened at its end, the file gives its size as the position.
  const std::streamoff size = in.tellg();
  if (size < 0) throw WorkError(path + ": cannot be read");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) throw WorkError(path + ": cannot be read");
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing first brings out errors that buffering would hide until the destructor.
  if (!out.flush()) throw WorkError(path + ": cannot be written");
}

}  // namespace tool
