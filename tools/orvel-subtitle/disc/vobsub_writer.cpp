#include "disc/vobsub_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cues.h"

namespace tool::disc {
namespace {

constexpr std::size_t kMostSubpictureBytes = 53220;  // a DVD decoder's subpicture buffer
// The stop time is a 16-bit count of 1024 ticks of the 90 kHz clock.
constexpr std::int64_t kLongestMilliseconds = 65535LL * 1024 / 90;
constexpr std::int64_t kMostMilliseconds = ((1LL << 33) - 1) / 90;

struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct DictionaryFree {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFF);
  return text;
}

std::string LibavError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Offsets of the packs in which a subpicture starts: those whose private
// stream packet carries a presentation time.
std::vector<std::size_t> SubpictureStarts(const std::string& stream) {
  std::vector<std::size_t> starts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  auto start_code = [&](std::size_t at, unsigned id) {
    return at + 4 <= stream.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] == id;
  };
  for (std::size_t pack = 0; pack + 14 <= stream.size(); pack += 2048) {
    if (!start_code(pack, 0xBA)) continue;
    std::size_t at = pack + 14 + (bytes[pack + 13] & 7);
    while (at + 6 <= stream.size() && at < pack + 2048 && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1) {
      const unsigned id = bytes[at + 3];
      const std::size_t length = static_cast<std::size_t>(bytes[at + 4]) << 8 | bytes[at + 5];
      if (id == 0xBD && at + 8 < stream.size() && (bytes[at + 7] & 0x80) != 0) {
        starts.push_back(pack);
        break;
      }
      at += 6 + length;
    }
  }
  return starts;
}

}  // namespace

void MuxerFree::operator()(AVFormatContext* muxer) const {
  if (muxer->pb != nullptr) {
    av_freep(&muxer->pb->buffer);
    avio_context_free(&muxer->pb);
  }
  avformat_free_context(muxer);
}

VobSubWriter::VobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height, StyleColours colours)
    : index_path_(index_path), stream_path_(std::filesystem::path(index_path).replace_extension(".sub").string()),
      width_(width), height_(height), colours_(colours) {
  AVFormatContext* muxer = nullptr;
  if (avformat_alloc_output_context2(&muxer, av_guess_format("vob", nullptr, nullptr), nullptr, nullptr) < 0) {
    throw WorkError("libavformat has no MPEG program stream muxer");
  }
  muxer_.reset(muxer);
  constexpr int kBufferSize = 4096;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  muxer_->pb = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &VobSubWriter::Collect, nullptr);
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Subpictures are far apart: the muxer may send each as soon as it has it,
  // rather than moving its clock past the subpicture's time to wait for it.
  muxer_->max_delay = INT_MAX;
  if (muxer_->pb == nullptr) av_free(buffer);
  AVStream* stream = avformat_new_stream(muxer_.get(), nullptr);
  if (buffer == nullptr || muxer_->pb == nullptr || stream == nullptr) throw std::bad_alloc();
  stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
  stream->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
  stream->codecpar->width = width, stream->codecpar->height = height;
  stream->time_base = {1, 90000};
  // A DVD's rate: from a subtitle stream alone the muxer would reckon one so
  // low that its clock overtakes the subpictures' times.
  AVDictionary* raw_options = nullptr;
  av_dict_set(&raw_options, "muxrate", "10080000", 0);
  std::unique_ptr<AVDictionary, DictionaryFree> options(raw_options);
  AVDictionary* left = options.release();
  const int started = avformat_write_header(muxer_.get(), &left);
  options.reset(left);
  if (const int error = started; error < 0) {
    throw WorkError(stream_path_ + ": the program stream could not be started: " + LibavError(error));
  }
}

int VobSubWriter::Collect(void* writer, std::uint8_t* bytes, int size) {
  try {
    static_cast<VobSubWriter*>(writer)->stream_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return size;
  } catch (const std::bad_alloc&) {
    return AVERROR(ENOMEM);
  }
}

std::string VobSubWriter::PaletteLine() const {
  // Face, border and shadow, then greys for players that take the rest.
  const std::uint32_t rest[13] = {0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0, 0x404040, 0xE0E0E0, 0x202020,
                                  0xA0A0A0, 0x606060, 0xF0F0F0, 0x101010, 0xD0D0D0, 0x303030};
  std::string line = Hex(colours_.face) + ", " + Hex(colours_.border) + ", " + Hex(colours_.shadow);
  for (std::uint32_t grey : rest) line += ", " + Hex(grey);
  return line;
}

void VobSubWriter::Check(const Frame& frame) const {
  if (frame.start_ms >= 0 && frame.end_ms <= kMostMilliseconds) return;
  throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its times leave the DVD clock (0 to " +
                  std::to_string(kMostMilliseconds) + " ms)");
}

std::string VobSubWriter::Encode(std::size_t, const Frame& frame, std::vector<Picture> pictures) const {
  // A subpicture is one bitmap: entries showing together are composited.
  const std::vector<Picture> shown = Separate(std::move(pictures), 1);
  if (shown.empty()) return "";
  IndexedPicture indexed = ReduceToStyle(shown.front(), colours_);
  std::vector<std::uint32_t> palette(256, 0);
  const std::array<std::uint32_t, 4> style = StylePalette(colours_);
  std::copy(style.begin(), style.end(), palette.begin());

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
  if (codec == nullptr) throw WorkError("libavcodec has no DVD subtitle encoder");
  std::unique_ptr<AVCodecContext, CodecFree> encoder(avcodec_alloc_context3(codec));
  if (!encoder) throw std::bad_alloc();
  encoder->width = width_, encoder->height = height_;
  encoder->time_base = {1, 1000};
  AVDictionary* raw_options = nullptr;
  av_dict_set(&raw_options, "palette", PaletteLine().c_str(), 0);
  av_dict_set(&raw_options, "even_rows_fix", "1", 0);
  std::unique_ptr<AVDictionary, DictionaryFree> options(raw_options);
  AVDictionary* left = options.release();
  const int opened = avcodec_open2(encoder.get(), codec, &left);
  options.reset(left);
  if (opened < 0) throw WorkError("the DVD subtitle encoder could not be opened: " + LibavError(opened));

  AVSubtitleRect rect{};
  rect.type = SUBTITLE_BITMAP;
  rect.x = indexed.box.x, rect.y = indexed.box.y, rect.w = indexed.box.width, rect.h = indexed.box.height;
  rect.nb_colors = 4;
  rect.data[0] = indexed.indices.data(), rect.linesize[0] = indexed.box.width;
  rect.data[1] = reinterpret_cast<std::uint8_t*>(palette.data()), rect.linesize[1] = 256 * 4;
  AVSubtitleRect* rects[] = {&rect};
  AVSubtitle subtitle{};
  subtitle.num_rects = 1;
  subtitle.rects = rects;
  subtitle.start_display_time = 0;
  subtitle.end_display_time = static_cast<std::uint32_t>(std::min(frame.end_ms - frame.start_ms, kLongestMilliseconds));
  subtitle.pts = frame.start_ms * 1000;
  std::string packet(static_cast<std::size_t>(indexed.box.width) * (indexed.box.height + 2) + 4096, '\0');
  const int size = avcodec_encode_subtitle(encoder.get(), reinterpret_cast<std::uint8_t*>(packet.data()),
                                           static_cast<int>(packet.size()), &subtitle);
  if (size < 0 || static_cast<std::size_t>(size) > kMostSubpictureBytes) {
    throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its subpicture " +
                    (size < 0 ? "could not be coded: " + LibavError(size)
                              : "codes to " + std::to_string(size) + " bytes, more than a DVD player holds (" +
                                    std::to_string(kMostSubpictureBytes) + ")"));
  }
  packet.resize(static_cast<std::size_t>(size));
  return packet;
}

void VobSubWriter::Append(std::size_t, const Frame& frame, std::string encoded) {
  if (encoded.empty()) return;
  if (frame.end_ms - frame.start_ms > kLongestMilliseconds) {
    std::cerr << index_path_ << ": entry " << frame.entries.front() << " shows for at most "
              << kLongestMilliseconds / 1000 << " s on DVD: cut there\n";
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), static_cast<int>(encoded.size())) < 0) throw std::bad_alloc();
  std::copy(encoded.begin(), encoded.end(), packet->data);
  const AVRational milliseconds{1, 1000}, clock = muxer_->streams[0]->time_base;
  packet->pts = packet->dts = av_rescale_q(frame.start_ms, milliseconds, clock);
  packet->duration = av_rescale_q(std::min(frame.end_ms - frame.start_ms, kLongestMilliseconds), milliseconds, clock);
  packet->stream_index = 0;
  if (const int error = av_write_frame(muxer_.get(), packet.get()); error < 0) {
    throw WorkError(stream_path_ + ": entry " + std::to_string(frame.entries.front()) +
                    " could not be written: " + LibavError(error));
  }
  starts_.push_back(frame.start_ms);
}

void VobSubWriter::Finish() {
  if (const int error = av_write_trailer(muxer_.get()); error < 0) {
    throw WorkError(stream_path_ + ": the program stream could not be finished: " + LibavError(error));
  }
  avio_flush(muxer_->pb);
  const std::vector<std::size_t> positions = SubpictureStarts(stream_);
  if (positions.size() != starts_.size()) {
    throw WorkError(stream_path_ + ": " + std::to_string(starts_.size()) + " subpictures written but " +
                    std::to_string(positions.size()) + " found in the program stream");
  }
  std::string index = "# VobSub index file, v7 (do not modify this line!)\n"
                      "size: " + std::to_string(width_) + "x" + std::to_string(height_) + "\n"
                      "org: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 0, 0\n"
                      "align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\n"
                      "palette: " + PaletteLine() + "\n"
                      "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000\n"
                      "langidx: 0\n\nid: und, index: 0\n";
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::int64_t ms = starts_[i];
    char line[96];
    std::snprintf(line, sizeof line, "timestamp: %02lld:%02lld:%02lld:%03lld, filepos: %09zx\n",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000), positions[i]);
    index += line;
  }
  OutputFile stream(stream_path_), index_file(index_path_);
  stream.Write(stream_);
  index_file.Write(index);
  stream.Commit();
  index_file.Commit();
}

}  // namespace tool::disc
