#include "disc/bdn_writer.h"

#include "cues.h"
#include "disc/video_format.h"
#include "picture_files.h"

namespace tool::disc {
namespace {

// 360,000,000 less 1,000 gives 359,999,000 ms, which is 99:59:59, the limit quoted in the message
// of Check.
constexpr std::int64_t kMostMilliseconds = 100LL * 3600 * 1000 - 1000;  // two-digit hours at any rate

// Works in one pass over the input, so the ampersands it inserts are not escaped again. Bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string VideoFormat(std::int32_t width, std::int32_t height, const FrameRate& rate) {
  const std::string format = BluRayVideoFormat(width, height, rate);
  if (format.empty()) {
    throw UsageError("--canvas and --fps: " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                     rate.name + " is no Blu-ray video format; BDN takes " + BluRayVideoFormats());
  }
  return format;
}

}  // namespace

BdnWriter::BdnWriter(const std::string& directory, const std::string& title, std::int32_t width, std::int32_t height,
                     FrameRate rate, std::string language)
    : PictureDirectoryWriter(directory, kXmlName, kMostMilliseconds),
      title_(title),
      language_(std::move(language)),
      video_format_(VideoFormat(width, height, rate)),
      width_(width),
      height_(height),
      rate_(std::move(rate)) {}

std::string BdnWriter::Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const {
  const std::vector<Picture> shown = Separate(std::move(pictures), 2);
  if (shown.empty()) return "";
  const std::int64_t in = FrameAt(frame.start_ms, rate_);
  // An entry shorter than a frame still shows for one.
  const std::int64_t out = std::max(in + 1, FrameAt(frame.end_ms, rate_));
  std::string event =
      "    <Event InTC=\"" + Timecode(in, rate_) + "\" OutTC=\"" + Timecode(out, rate_) + "\" Forced=\"False\">\n";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string name = PictureName(frame_index, i);
    const Box& box = shown[i].box;
    WritePng(PathOf(name), shown[i].pixels, box.width, box.height);
    event += "      <Graphic Width=\"" + std::to_string(box.width) + "\" Height=\"" + std::to_string(box.height) +
             "\" X=\"" + std::to_string(box.x) + "\" Y=\"" + std::to_string(box.y) + "\">" + name + "</Graphic>\n";
  }
  return event + "    </Event>\n";
}

void BdnWriter::Append(std::size_t, const Frame&, std::string encoded) {
  if (encoded.empty()) return;
  // The event's first and last timecodes, for the description.
  const std::size_t in = encoded.find("InTC=\"") + 6, out = encoded.find("OutTC=\"") + 7;
  // The offsets 6 and 7 above skip the attribute name, equals sign and quote, and 11 is the length
  // of a timecode such as 00:00:00:00. The start is kept from the first event only, while the end
  // is overwritten by each later one.
  if (count_ == 0) first_in_ = encoded.substr(in, 11);
  last_out_ = encoded.substr(out, 11);
  events_ += encoded;
  ++count_;
}

void BdnWriter::Finish() {
  const std::string rate_name = rate_.name.substr(0, rate_.name.find("df"));
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BDN Version=\"0.93\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:noNamespaceSchemaLocation=\"BD-03-006-0093b BDN File Format.xsd\">\n"
      "  <Description>\n"
      "    <Name Title=\"" +
      Escaped(title_) +
      "\" Content=\"\"/>\n"
      "    <Language Code=\"" +
      language_ +
      "\"/>\n"
      "    <Format VideoFormat=\"" +
      video_format_ + "\" FrameRate=\"" + rate_name + "\" DropFrame=\"" + (rate_.dropped > 0 ? "True" : "False") +
      "\"/>\n"
      "    <Events Type=\"Graphic\" FirstEventInTC=\"" +
      (count_ ? first_in_ : "00:00:00:00") + "\" LastEventOutTC=\"" + (count_ ? last_out_ : "00:00:00:00") +
      "\" ContentInTC=\"00:00:00:00\" ContentOutTC=\"" + (count_ ? last_out_ : "00:00:00:00") + "\" NumberofEvents=\"" +
      std::to_string(count_) +
      "\"/>\n"
      "  </Description>\n"
      "  <Events>\n" +
      events_ + "  </Events>\n</BDN>\n";
  WriteXml(xml);
}

}  // namespace tool::disc
