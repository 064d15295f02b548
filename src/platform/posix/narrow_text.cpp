/*
 * Converts text between UTF-16 and the codeset of the process locale. Both directions first ask
 * for that codeset and go through the UTF-8 functions instead when there is none to convert or
 * iconv cannot open it. Otherwise a Converter collects the output bytes, and a callback of each
 * direction decides what stands in for input that iconv refuses.
 */
#include "platform/narrow_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/utf8.h"

namespace orvel::platform {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// With the byte order named, iconv expects and writes no byte order mark, so units can be copied
// as raw bytes.
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// The codeset of the process locale, or null when that is UTF-8 or plain C.
const char* NonUtf8Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0) {
    return nullptr;
  }
  return codeset;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1, not as null.
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of [in, in + size); `on_invalid(in, left, out)` decides what an
  // unconvertible or malformed sequence becomes and how much input it consumes.
  template <typename OnInvalid>
  void Run(const char* in, size_t size, std::string& out, OnInvalid on_invalid) {
    char* source = const_cast<char*>(in);
    size_t left = size;
    char chunk[256];
    while (left > 0) {
      char* target = chunk;
      size_t room = sizeof chunk;
      const size_t result = iconv(handle_, &source, &left, &target, &room);
      out.append(chunk, static_cast<size_t>(target - chunk));
      // E2BIG only means the chunk is full: iconv has moved `source` and `left` on, and the next
      // turn carries on with an empty chunk.
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        const size_t skipped = on_invalid(source, left, out);
        // The callback must consume at least one byte, or the same sequence would come back
        // forever.
        source += skipped;
        left -= skipped;
      }
    }
    char* target = chunk;
    size_t room = sizeof chunk;
    // Null input makes a codeset with shift states, such as ISO-2022-JP, write its return to the
    // initial state.
    iconv(handle_, nullptr, nullptr, &target, &room);
    out.append(chunk, static_cast<size_t>(target - chunk));
  }

 private:
  iconv_t handle_;
};

void AppendUnit(std::string& bytes, char16_t unit) { bytes.append(reinterpret_cast<const char*>(&unit), sizeof unit); }

}  // namespace

WideString NarrowToWide(std::string_view narrow) {
  const char* codeset = NonUtf8Codeset();
  if (codeset == nullptr) return Utf8ToUtf16(narrow);
  Converter converter(kUtf16, codeset);
  if (!converter.IsOpen()) return Utf8ToUtf16(narrow);
  std::string bytes;
  converter.Run(narrow.data(), narrow.size(), bytes, [](const char*, size_t left, std::string& out) {
    AppendUnit(out, 0xFFFD);
    return errno == EINVAL ? left : size_t{1};  // an incomplete tail ends the text
  });
  WideString wide(bytes.size() / sizeof(WideChar), WideChar{});
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(WideChar));
  return wide;
}

std::string WideToNarrow(WideStringView wide) {
  const char* codeset = NonUtf8Codeset();
  if (codeset == nullptr) return Utf16ToUtf8(wide);
  Converter converter(codeset, kUtf16);
  if (!converter.IsOpen()) return Utf16ToUtf8(wide);
  std::string narrow;
  converter.Run(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(WideChar), narrow,
                [](const char* at, size_t left, std::string& out) {
                  out.push_back('?');
                  char16_t unit;
                  std::memcpy(&unit, at, sizeof unit);
                  // A high surrogate goes together with the unit after it: U+1F600, D83D DE00,
                  // skips four bytes and gives one "?", not two.
                  const bool pair = unit >= 0xD800 && unit <= 0xDBFF && left >= 4;
                  return std::min(left, pair ? size_t{4} : size_t{2});
                });
  return narrow;
}

}  // namespace orvel::platform
