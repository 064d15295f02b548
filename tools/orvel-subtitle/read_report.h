// What reading a subtitle file skipped and dropped, for the warnings the tool
// prints. Lines are counted from 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

class ReadReport {
 public:
  ReadReport(std::string file_name, bool strict, bool keeps_markup = false)
      : file_name_(std::move(file_name)), strict_(strict), keeps_markup_(keeps_markup) {}

  const std::string& file_name() const { return file_name_; }
  // A malformed cue or block, skipped; in strict mode a WorkError naming the line instead.
  void Skip(std::size_t line, const std::string& why);
  // Something dropped from a cue (markup, characters), reported once per kind.
  void Drop(std::size_t line, const std::string& what);
  // Markup a reader kept as styled runs: dropped (and reported) unless the
  // caller keeps markup, as convert does.
  void Markup(std::size_t line, const std::string& what) {
    if (!keeps_markup_) Drop(line, what);
  }
  bool keeps_markup() const { return keeps_markup_; }
  // A fact worth one line, such as the encoding assumed.
  void Note(const std::string& message) { notes_.push_back(message); }

  std::size_t skipped() const { return skipped_.size() + more_skipped_; }
  // Notes, the skips (the first few, then how many more) and one line per kind of loss.
  std::vector<std::string> Warnings() const;

 private:
  struct Loss {
    std::string what;
    std::size_t cues;
    std::size_t first_line;
  };
  static constexpr std::size_t kSkipsShown = 20;
  std::string file_name_;
  bool strict_, keeps_markup_;
  std::vector<std::string> notes_, skipped_;
  std::size_t more_skipped_ = 0;
  std::vector<Loss> losses_;
};

}  // namespace tool
