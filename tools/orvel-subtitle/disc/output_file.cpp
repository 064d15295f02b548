/*
 * Writes to a hidden temporary file and renames it to the final path on Commit. Until then
 * whatever stood at the path is untouched, and destruction without a successful Commit deletes the
 * temporary.
 */
#include "disc/output_file.h"

#include <unistd.h>

#include <filesystem>

#include "cues.h"

namespace tool::disc {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  // "out/film.sup" in process 42 is written as "out/.film.sup.42.tmp". Sharing the directory keeps
  // the rename within one file system, and the process id keeps two running exports apart.
  temporary_ =
      (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".tmp")).string();
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) throw WorkError(path_ + ": cannot be written");
}

OutputFile::~OutputFile() {
  // Null after Commit, even a failed one, so the stream is not closed twice.
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_) std::remove(temporary_.c_str());
}

// Only valid before Commit, which closes the stream.
void OutputFile::Write(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw WorkError(path_ + ": write failed");
}

void OutputFile::Commit() {
  // Closing flushes the buffered bytes, so an error such as a full disk may first show here and
  // must stop the rename.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) throw WorkError(path_ + ": write failed");
  committed_ = true;
}

}  // namespace tool::disc
