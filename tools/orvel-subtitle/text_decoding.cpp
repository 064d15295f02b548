#include "text_decoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "cues.h"
#include "format_support.h"
#include "document/document_reader.h"

namespace tool {
namespace {

// An iconv conversion to UTF-8, closed with the object.
class Converter {
 public:
  explicit Converter(const std::string& encoding) : handle_(iconv_open("UTF-8", encoding.c_str())) {
    // iconv_open reports failure as -1, not null. Throwing from the constructor means the
    // destructor does not run, so iconv_close never gets that value.
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw UsageError("--encoding " + encoding + ": an encoding iconv does not know");
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

struct UchardetDelete {
  void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

// The line, counted from 1, that holds position at. It counts from the start of the text each
// time, so callers ask only for the first problem they meet.
std::size_t LineAt(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// `bytes` in `encoding` as UTF-8; bytes the encoding does not allow become U+FFFD.
std::string Convert(std::string_view bytes, const std::string& encoding, ReadReport& report) {
  const Converter converter(encoding);
  // A first guess at the size, 36 bytes for 10. Some single bytes need three in UTF-8, such as the
  // euro sign of WINDOWS-1252, so the loop below can still grow it.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size(), out_used = 0, invalid = 0, first_invalid_line = 0;
  // What an invalid sequence skips: one code unit.
  const std::size_t unit = StartsWith(encoding, "UTF-16") ? 2 : StartsWith(encoding, "UTF-32") ? 4 : 1;
  while (in_left > 0) {
    // Worked out again each round from the offset out_used, because a resize may move the buffer.
    char* out_at = out.data() + out_used;
    std::size_t out_left = out.size() - out_used;
    const std::size_t result = iconv(converter.get(), &in, &in_left, &out_at, &out_left);
    out_used = out.size() - out_left;
    if (result != static_cast<std::size_t>(-1)) break;
    // iconv has moved in and in_left past what it converted, so after growing the buffer the next
    // round carries on from there.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ, or EINVAL for a sequence cut off at the end
      // Counted in the converted text, since in UTF-16 a byte of value 0x0A need not be a line
      // end.
      if (invalid++ == 0) first_invalid_line = LineAt(std::string_view(out.data(), out_used), out_used);
      if (out.size() - out_used < 3) out.resize(out.size() * 2);
      out.replace(out_used, 3, "\xEF\xBF\xBD");
      out_used += 3;
      // Held to what is left: a UTF-16 text cut off after an odd byte has only 1 to skip, and
      // taking 2 would wrap in_left round.
      const std::size_t skip = std::min(unit, in_left);
      in += skip, in_left -= skip;
    }
  }
  out.resize(out_used);
  if (invalid > 0) {
    report.Note("line " + std::to_string(first_invalid_line) + ": " + std::to_string(invalid) + " bytes not valid in " +
                encoding + " read as U+FFFD");
  }
  return out;
}

// Detection reads the file's start and a few pieces spread over the rest: a
// detector has made up its mind long before, and reads a megabyte a second.
constexpr std::size_t kSampleStart = std::size_t{2} << 20;
constexpr std::size_t kSamplePiece = std::size_t{256} << 10;
constexpr std::size_t kSamplePieces = 4;

bool Sampled(std::string_view bytes) { return bytes.size() > kSampleStart + kSamplePieces * kSamplePiece; }

std::string Detect(std::string_view bytes) {
  const std::unique_ptr<uchardet, UchardetDelete> detector(uchardet_new());
  if (!Sampled(bytes)) {
    uchardet_handle_data(detector.get(), bytes.data(), bytes.size());
  } else {
    uchardet_handle_data(detector.get(), bytes.data(), kSampleStart);
    for (std::size_t i = 1; i <= kSamplePieces; ++i) {
      // Each piece starts after a line end, where no character of an ASCII-compatible encoding is cut.
      std::size_t at = bytes.size() / (kSamplePieces + 1) * i;
      const std::size_t line_end = bytes.find('\n', at);
      at = line_end == std::string_view::npos ? at : line_end + 1;
      const std::string_view piece = bytes.substr(at, kSamplePiece);
      uchardet_handle_data(detector.get(), piece.data(), piece.size());
    }
  }
  uchardet_data_end(detector.get());
  const std::string name = uchardet_get_charset(detector.get());
  // Not UTF-8 after all, and nothing better known: the commonest legacy
  // encoding. Its printable superset stands for ISO-8859-1, whose C1
  // controls no subtitle means.
  return name.empty() || name == "ASCII" || name == "UTF-8" || name == "ISO-8859-1" ? "WINDOWS-1252" : name;
}

// NUL becomes U+FFFD, as HTML's and WebVTT's preprocessing says (deleting it
// would join "0\0:00" into a time); drops the rest an XML document cannot hold
// (other C0 controls but tab and line ends, U+FFFE, U+FFFF).
void ReplaceUnholdable(std::string& text, ReadReport& report) {
  std::string out;
  out.reserve(text.size());
  std::size_t dropped = 0, first_dropped = 0, nuls = 0, first_nul = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) {
      if (nuls++ == 0) first_nul = LineAt(text, i);
      out += "\xEF\xBF\xBD";
      continue;
    }
    bool drop = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    std::size_t length = 1;
    if (byte == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
        (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      drop = true, length = 3;
    }
    if (drop) {
      if (dropped++ == 0) first_dropped = LineAt(text, i);
      i += length - 1;
      continue;
    }
    out += text[i];
  }
  text = std::move(out);
  if (nuls > 0) report.Note("line " + std::to_string(first_nul) + ": " + std::to_string(nuls) + " NUL read as U+FFFD");
  if (dropped > 0) {
    report.Note("line " + std::to_string(first_dropped) + ": " + std::to_string(dropped) +
                " characters a subtitle document cannot hold (control characters) dropped");
  }
}

}  // namespace

DecodedText DecodeText(std::string bytes, const std::string& encoding, ReadReport& report) {
  DecodedText decoded;
  if (!encoding.empty()) {
    decoded = {Convert(bytes, encoding, report), encoding};
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
    if (orvel::reader::IsValidUtf8(bytes)) {
      decoded = {std::move(bytes), "UTF-8"};
    } else {
      decoded = {Convert(bytes, "UTF-8", report), "UTF-8"};
    }
  } else if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
    const std::string name = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    decoded = {Convert(std::string_view(bytes).substr(2), name, report), name};
  } else if (orvel::reader::IsValidUtf8(bytes)) {
    decoded = {std::move(bytes), "UTF-8"};
  } else {
    const std::string detected = Detect(bytes);
    const std::string sample = Sampled(bytes) ? " from its first 2 MB and " + std::to_string(kSamplePieces) +
                                                    " pieces of 256 KB spread over the rest"
                                              : "";
    report.Note("not UTF-8; read as " + detected + ", as detected" + sample + " (--encoding NAME reads it as another)");
    decoded = {Convert(bytes, detected, report), detected};
  }
  ReplaceUnholdable(decoded.utf8, report);
  return decoded;
}

}  // namespace tool
