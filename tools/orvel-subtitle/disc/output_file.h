// A file that appears at its path whole or not at all: written beside it and
// moved over it by Commit; removed when dropped uncommitted.
#pragma once

#include <cstdio>
#include <string>

namespace tool::disc {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_; }
  void Write(const std::string& bytes);
  // For a writer that fills the temporary file by itself.
  void Commit();

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace tool::disc
