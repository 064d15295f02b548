// What pugixml writes, handed on as the file's bytes.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/wide_string.h"

namespace orvel::xml::pugi_dom {

// Every save writes so: no declaration of pugixml's own, no indentation.
inline constexpr unsigned int kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

// Hands the serialised document on in pieces of a megabyte: few system calls,
// and no copy of the whole file in memory. pugixml writes UTF-8; for a UTF-16
// file each piece is converted here, several times faster than pugixml's own
// output conversion, and gives the same bytes (the tree holds valid UTF-8).
class PieceWriter final : public pugi::xml_writer {
 public:
  PieceWriter(const platform::WritePiece& write, bool utf16);
  void write(const void* data, size_t size) override;
  void Flush();
  // Bytes already in the file's encoding, after what came before them.
  void WriteEncoded(std::string_view bytes);

  bool utf16() const { return utf16_; }
  // False once a write failed: nothing more reaches the file.
  bool writing() const { return writing_; }

  // The file's bytes for UTF-8 text that ends with a whole sequence, made in
  // `room`, which grows to the largest text it took and never shrinks.
  static std::string_view ToUtf16LittleEndian(std::string_view utf8, WideString& room);

 private:
  void Pass(std::string_view piece) {
    if (writing_ && !piece.empty()) writing_ = write_(piece);
  }
  const platform::WritePiece& write_;
  const bool utf16_;
  std::string buffer_;
  WideString wide_;
  bool writing_ = true;
};

class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

}  // namespace orvel::xml::pugi_dom
