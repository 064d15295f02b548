// Subtitle files in any encoding the wild uses, as UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include "cues.h"
#include "text_decoding.h"

namespace orvel::testing {
namespace {

// `utf8` as iconv writes it in `encoding`.
std::string Encode(const std::string& utf8, const char* encoding) {
  // iconv_open takes the target encoding first and the source second.
  const iconv_t converter = iconv_open(encoding, "UTF-8");
  // Four bytes for each input byte and a few to spare, so that a single iconv call has room for
  // the whole text.
  std::string out(utf8.size() * 4 + 8, '\0');
  // iconv wants a pointer to non-const input but does not write through it.
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t in_left = utf8.size(), out_left = out.size();
  // A result of -1 means the conversion failed, for instance because a character does not exist in
  // the target encoding; the test text would then be wrong.
  EXPECT_NE(iconv(converter, &in, &in_left, &at, &out_left), static_cast<std::size_t>(-1)) << encoding;
  iconv_close(converter);
  // iconv lowers out_left by what it writes. For "a" in UTF-16LE the buffer has 12 bytes and 10
  // are left, so 2 remain.
  out.resize(out.size() - out_left);
  return out;
}

std::string Notes(const tool::ReadReport& report) {
  std::string notes;
  for (const std::string& warning : report.Warnings()) notes += warning + "\n";
  return notes;
}

TEST(TextDecoding, LegacyEncodingsAreDetectedAndConverted) {
  struct Case {
    const char* encoding;
    const char* detected;  // as the note names it
    std::string text;
  };
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\n";
  // The detected name may be a wider set than the one encoded: GBK text is reported as GB18030 and
  // EUC-KR as UHC. Both contain the narrower set, so the text still converts exactly.
  const Case cases[] = {
      {"WINDOWS-1252", "WINDOWS-1252", cue + "Ça coûte très cher, garçon ! Où est le café ? Ce n'est que 5 €.\n"},
      {"ISO-8859-2", "ISO-8859-2",
       cue + "Żółć gęślą jaźń. Zażółć gęślą jaźń, proszę bardzo.\n\n2\n00:00:03,000 --> 00:00:04,000\n"
             "Czy możesz mi pomóc? Dziękuję bardzo za wszystko.\n"},
      {"WINDOWS-1250", "WINDOWS-1250",
       cue + "Příliš žluťoučký kůň úpěl ďábelské ódy. Šťastný nový rok!\n\n2\n00:00:03,000 --> 00:00:04,000\n"
             "Děkuji vám, pane. Čeština je krásný jazyk.\n"},
      {"WINDOWS-1251", "WINDOWS-1251", cue + "Привет, как дела? Я не знаю, что сказать тебе сегодня.\n"},
      {"SHIFT_JIS", "SHIFT_JIS", cue + "こんにちは、元気ですか？今日はとても良い天気ですね。私の名前は田中です。\n"},
      {"GBK", "GB18030", cue + "你好，你今天怎么样？我们一起去吃饭吧。这是一个很好的问题，我不知道答案。\n"},
      {"BIG5", "BIG5", cue + "你好，你今天過得怎麼樣？我們一起去吃飯吧。這是一個很好的問題，我不知道答案。\n"},
      {"EUC-KR", "UHC", cue + "안녕하세요, 오늘 기분이 어떠세요? 같이 밥 먹으러 가요. 정말 좋은 질문이네요.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    tool::ReadReport report("in.srt", false);
    const tool::DecodedText decoded = tool::DecodeText(Encode(c.text, c.encoding), "", report);
    EXPECT_EQ(decoded.utf8, c.text);
    EXPECT_EQ(decoded.encoding, c.detected);
    EXPECT_NE(Notes(report).find(std::string("in.srt: not UTF-8; read as ") + c.detected), std::string::npos)
        << Notes(report);
  }
}

TEST(TextDecoding, UnicodeByItsMarkOrItsValidityWithoutNotes) {
  // Holds characters of one to four bytes in UTF-8. The last, U+1F600, needs a surrogate pair in
  // UTF-16.
  const std::string text = "1\n00:00:01,000 --> 00:00:02,000\ncafé 字 \xF0\x9F\x98\x80\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
  };
  // The marks are put in front by hand, because iconv writes none when the byte order is part of
  // the encoding's name. They must not appear in the decoded text.
  const Case cases[] = {
      {"UTF-8", text, "UTF-8"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + text, "UTF-8"},
      {"UTF-16LE with a byte order mark", "\xFF\xFE" + Encode(text, "UTF-16LE"), "UTF-16LE"},
      {"UTF-16BE with a byte order mark", "\xFE\xFF" + Encode(text, "UTF-16BE"), "UTF-16BE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool::ReadReport report("in.srt", false);
    const tool::DecodedText decoded = tool::DecodeText(c.bytes, "", report);
    EXPECT_EQ(decoded.utf8, text);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(Notes(report), "");
  }
}

TEST(TextDecoding, DetectionOfABigFileReadsASampleAndSaysSo) {
  const std::string cue =
      "1\n00:00:01,000 --> 00:00:02,000\nПривет, как дела? Я не знаю, что сказать тебе сегодня.\n\n";
  std::string text;
  while (text.size() < (std::size_t{6} << 20)) text += cue;
  tool::ReadReport report("big.srt", false);
  const tool::DecodedText decoded = tool::DecodeText(Encode(text, "WINDOWS-1251"), "", report);
  EXPECT_EQ(decoded.encoding, "WINDOWS-1251");
  EXPECT_TRUE(decoded.utf8 == text);
  EXPECT_NE(Notes(report).find("read as WINDOWS-1251, as detected from its first 2 MB and 4 pieces"), std::string::npos)
      << Notes(report);
}

TEST(TextDecoding, ANamedEncodingOverridesDetection) {
  const std::string text = "Привет, как дела?\n";
  tool::ReadReport report("in.srt", false);
  EXPECT_EQ(tool::DecodeText(Encode(text, "KOI8-R"), "KOI8-R", report).utf8, text);
  // Naming the encoding also leaves out the note that detection gives for text that is not UTF-8.
  EXPECT_EQ(Notes(report), "");
  try {
    tool::DecodeText("x", "NO-SUCH-ENCODING", report);
    FAIL() << "no error";
  } catch (const tool::ToolError& error) {
    // An unknown name counts as a wrong command line, hence 2, where malformed input gives 1.
    EXPECT_EQ(error.exit_code, 2);
    EXPECT_NE(std::string(error.what()).find("--encoding NO-SUCH-ENCODING"), std::string::npos);
  }
}

TEST(TextDecoding, WhatADocumentCannotHoldIsDroppedWithOneNote) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
    std::string text;
    std::string note;
  };
  const Case cases[] = {
      {"C0 controls dropped; tab and line ends stay",
       std::string("a\nb\x01"
                   "c\x01\x1F\td\re\x7F",
                   12),
       "", "a\nbc\td\re\x7F", "in.srt: line 2: 3 characters a subtitle document cannot hold"},
      {"NUL read as U+FFFD", std::string("a\nb\0c\0", 6), "",
       "a\nb\xEF\xBF\xBD"
       "c\xEF\xBF\xBD",
       "in.srt: line 2: 2 NUL read as U+FFFD"},
      {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "", "xyz", "1: 2 characters"},
      {"a NUL in UTF-16",
       std::string("\xFF\xFE"
                   "a\0\0\0b\0",
                   8),
       "",
       "a\xEF\xBF\xBD"
       "b",
       "1 NUL read as U+FFFD"},
      {"bytes the named encoding does not allow", "caf\xE9\n", "UTF-8", "caf\xEF\xBF\xBD\n",
       "line 1: 1 bytes not valid in UTF-8 read as U+FFFD"},
      {"UTF-16 cut to an odd length",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "", "a\xEF\xBF\xBD", "not valid in UTF-16LE"},
      {"a lone surrogate in UTF-16",
       std::string("\xFF\xFE"
                   "a\0\x00\xD8"
                   "b\0",
                   8),
       "",
       "a\xEF\xBF\xBD"
       "b",
       "not valid in UTF-16LE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool::ReadReport report("in.srt", false);
    EXPECT_EQ(tool::DecodeText(c.bytes, c.encoding, report).utf8, c.text);
    EXPECT_NE(Notes(report).find(c.note), std::string::npos) << Notes(report);
  }
}

}  // namespace
}  // namespace orvel::testing
