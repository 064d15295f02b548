#include "disc/vobsub_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <memory>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cues.h"
#include "disc/output_file.h"

namespace tool::disc {
namespace {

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
  // Six digits and the terminator. The mask drops alpha, which would otherwise push the colour out
  // of the buffer: 0xFF102030 gives 102030.
  char text[8];
  std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFF);
  return text;
}

std::string LibavError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct MuxerFree {
  void operator()(AVFormatContext* muxer) const {
    // Neither avformat_free_context nor avio_context_free releases a custom I/O buffer. It is
    // taken from pb because libavformat may have replaced the one first handed over. pb is null
    // when its allocation failed.
    if (muxer->pb != nullptr) {
      av_freep(&muxer->pb->buffer);
      avio_context_free(&muxer->pb);
    }
    avformat_free_context(muxer);
  }
};

// libavformat's write callback, with `bytes` as the string being filled. An exception must not
// pass through C frames, so running out of memory is returned as an error code.
int Collect(void* bytes, std::uint8_t* data, int size) {
  try {
    static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    return size;
  } catch (const std::bad_alloc&) {
    return AVERROR(ENOMEM);
  }
}

const std::string kProgramEnd("\0\0\1\xB9", 4);

std::size_t Length16(const std::string& s, std::size_t at) {
  return static_cast<std::size_t>(static_cast<unsigned char>(s[at])) << 8 | static_cast<unsigned char>(s[at + 1]);
}

// A muxer run's packs made fit to follow others in one stream: its end code
// dropped (one ends the stream), its system headers turned into padding
// packets of the same length. A reader of a VobSub index starts at each
// subpicture's pack and takes no system header there; a program stream needs none.
void JoinProgramStream(std::string& piece) {
  if (piece.size() >= 4 && piece.compare(piece.size() - 4, 4, kProgramEnd) == 0) piece.resize(piece.size() - 4);
  for (std::size_t at = 0; at + 14 <= piece.size();) {
    if (piece.compare(at, 3, std::string("\0\0\1", 3)) != 0) break;
    const unsigned code = static_cast<unsigned char>(piece[at + 3]);
    if (code == 0xBA) {
      at += 14 + (static_cast<unsigned char>(piece[at + 13]) & 7);  // an MPEG-2 pack header and its stuffing
      continue;
    }
    if (at + 6 > piece.size()) break;
    const std::size_t length = Length16(piece, at + 4);
    if (code == 0xBB) {
      piece[at + 3] = static_cast<char>(0xBE);
      std::fill(piece.begin() + static_cast<std::ptrdiff_t>(at + 6),
                piece.begin() + static_cast<std::ptrdiff_t>(std::min(piece.size(), at + 6 + length)), '\xFF');
    }
    at += 6 + length;
  }
}

}  // namespace

VobSubWriter::VobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height, StyleColours colours,
                           std::string language)
    : index_path_(index_path),
      stream_path_(std::filesystem::path(index_path).replace_extension(".sub").string()),
      language_(std::move(language)),
      width_(width),
      height_(height),
      colours_(colours) {}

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
  // Append skips an empty string, so such a frame gets neither packs nor an index line.
  if (shown.empty()) return "";
  return Mux(frame, Subpicture(frame, ReduceToStyle(shown.front(), colours_)));
}

std::string VobSubWriter::Subpicture(const Frame& frame, const IndexedPicture& indexed) const {
  // libavcodec's bitmap palettes have 256 entries of 32 bits; the four in use come first and the
  // rest stay transparent.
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
  // avcodec_open2 frees the dictionary it is given and puts the unused options in its place.
  // Ownership is let go before the call and taken back after it, or the old pointer would be freed
  // twice.
  AVDictionary* left = options.release();
  const int opened = avcodec_open2(encoder.get(), codec, &left);
  options.reset(left);
  if (opened < 0) throw WorkError("the DVD subtitle encoder could not be opened: " + LibavError(opened));

  AVSubtitleRect rect{};
  rect.type = SUBTITLE_BITMAP;
  rect.x = indexed.box.x, rect.y = indexed.box.y, rect.w = indexed.box.width, rect.h = indexed.box.height;
  rect.nb_colors = 4;
  // The indices are packed without padding, so a row's stride is its width. The struct's pointers
  // are not const, hence the cast.
  rect.data[0] = const_cast<std::uint8_t*>(indexed.indices.data()), rect.linesize[0] = indexed.box.width;
  rect.data[1] = reinterpret_cast<std::uint8_t*>(palette.data()), rect.linesize[1] = 256 * 4;
  AVSubtitleRect* rects[] = {&rect};
  AVSubtitle subtitle{};
  subtitle.num_rects = 1;
  subtitle.rects = rects;
  subtitle.start_display_time = 0;
  // Capped at 745642 ms, since a longer time would not fit the 16-bit stop field.
  subtitle.end_display_time = static_cast<std::uint32_t>(std::min(frame.end_ms - frame.start_ms, kLongestMilliseconds));
  // AVSubtitle counts pts in microseconds, whatever the encoder's time base: 1500 ms is 1500000.
  subtitle.pts = frame.start_ms * 1000;
  // A lone pixel costs 4 bits, so a byte a pixel is ample even with rows padded to whole bytes.
  // Two spare rows and 4096 bytes are left for an added row and the control data.
  std::string packet(static_cast<std::size_t>(indexed.box.width) * (indexed.box.height + 2) + 4096, '\0');
  const int size = avcodec_encode_subtitle(encoder.get(), reinterpret_cast<std::uint8_t*>(packet.data()),
                                           static_cast<int>(packet.size()), &subtitle);
  if (size < 0 || static_cast<std::size_t>(size) > kMostDvdSubpictureBytes) {
    throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its subpicture " +
                    (size < 0 ? "could not be coded: " + LibavError(size)
                              : "codes to " + std::to_string(size) + " bytes, more than a DVD player holds (" +
                                    std::to_string(kMostDvdSubpictureBytes) + ")"));
  }
  packet.resize(static_cast<std::size_t>(size));
  return packet;
}

// Each subpicture goes through a muxer of its own: its clock then starts just
// before the subpicture's time, where one muxer over a whole film would fall
// ever further behind between sparse subpictures and finally jump past one.
// The pieces are joined into one program stream (JoinProgramStream).
std::string VobSubWriter::Mux(const Frame& frame, const std::string& subpicture) const {
  // Declared before the muxer, whose callback holds its address, so it is still alive when the
  // muxer is freed.
  std::string bytes;
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, av_guess_format("vob", nullptr, nullptr), nullptr, nullptr) < 0) {
    throw WorkError("libavformat has no MPEG program stream muxer");
  }
  std::unique_ptr<AVFormatContext, MuxerFree> muxer(raw);
  constexpr int kBufferSize = 4096;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  muxer->pb = avio_alloc_context(buffer, kBufferSize, 1, &bytes, nullptr, &Collect, nullptr);
  // With no context to own it, the buffer has to be freed here; otherwise MuxerFree does it. The
  // other failures wait for the joint test below, by which time the muxer cleans up after itself.
  if (muxer->pb == nullptr) av_free(buffer);
  // Marks pb as the caller's, so libavformat does not close it.
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
  if (buffer == nullptr || muxer->pb == nullptr || stream == nullptr) throw std::bad_alloc();
  stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
  stream->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
  stream->codecpar->width = width_, stream->codecpar->height = height_;
  stream->time_base = {1, 90000};
  // A DVD's rate: from a subtitle stream alone the muxer would reckon one so
  // low that a large subpicture took seconds to deliver.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "muxrate", "10080000", 0);
  const int started = avformat_write_header(muxer.get(), &options);
  // Writing the header leaves unused options in the dictionary, which must be freed on success and
  // failure alike, so this comes before the throw.
  av_dict_free(&options);
  const std::string failure =
      stream_path_ + ": entry " + std::to_string(frame.entries.front()) + " could not be muxed: ";
  if (started < 0) throw WorkError(failure + LibavError(started));
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), static_cast<int>(subpicture.size())) < 0) throw std::bad_alloc();
  std::copy(subpicture.begin(), subpicture.end(), packet->data);
  // Read after the header is written, because the muxer may replace the time base asked for above.
  // At 1/90000, a start of 1500 ms is 135000 ticks.
  const AVRational milliseconds{1, 1000}, clock = stream->time_base;
  packet->pts = packet->dts = av_rescale_q(frame.start_ms, milliseconds, clock);
  packet->duration = av_rescale_q(std::min(frame.end_ms - frame.start_ms, kLongestMilliseconds), milliseconds, clock);
  packet->stream_index = 0;
  if (const int error = av_write_frame(muxer.get(), packet.get()); error < 0)
    throw WorkError(failure + LibavError(error));
  // The muxer may hold data back to fill its packs; the trailer call makes it write them.
  if (const int error = av_write_trailer(muxer.get()); error < 0) throw WorkError(failure + LibavError(error));
  // What still sits in the 4096-byte buffer must reach `bytes` before it is returned.
  avio_flush(muxer->pb);
  return bytes;
}

void VobSubWriter::Append(std::size_t, const Frame& frame, std::string encoded) {
  if (encoded.empty()) return;
  JoinProgramStream(encoded);
  if (frame.end_ms - frame.start_ms > kLongestMilliseconds) {
    std::cerr << index_path_ << ": entry " << frame.entries.front() << " shows for at most "
              << kLongestMilliseconds / 1000 << " s on DVD: cut there\n";
  }
  starts_.push_back({frame.start_ms, stream_.size()});
  stream_ += encoded;
}

void VobSubWriter::Finish() {
  std::string index =
      "# VobSub index file, v7 (do not modify this line!)\n"
      "size: " +
      std::to_string(width_) + "x" + std::to_string(height_) +
      "\n"
      "org: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 0, 0\n"
      "align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\n"
      "palette: " +
      PaletteLine() +
      "\n"
      "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000\n"
      "langidx: 0\n\nid: " +
      language_ + ", index: 0\n";
  for (const Start& start : starts_) {
    const std::int64_t ms = start.ms;
    char line[96];
    std::snprintf(line, sizeof line, "timestamp: %02lld:%02lld:%02lld:%03lld, filepos: %09zx\n",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000), start.offset);
    index += line;
  }
  OutputFile stream(stream_path_), index_file(index_path_);
  stream_ += kProgramEnd;
  stream.Write(stream_);
  index_file.Write(index);
  CommitTogether({&stream, &index_file});
}

}  // namespace tool::disc
