#include "disc/disc_format.h"

#include <filesystem>
#include <iostream>

#include "cues.h"
#include "disc/bdn_writer.h"
#include "disc/pgs_writer.h"
#include "disc/spumux_writer.h"
#include "disc/video_format.h"
#include "disc/vobsub_library.h"
#include "format_support.h"

namespace tool::disc {
namespace {

std::unique_ptr<StreamWriter> MakePgs(const WriterSettings& s) {
  if (BluRayVideoFormat(s.width, s.height, s.rate).empty()) {
    std::cerr << s.output << ": " << s.width << "x" << s.height << " at " << s.rate.name
              << " is no Blu-ray video format, which an authoring tool may refuse (there are " << BluRayVideoFormats()
              << ")\n";
  }
  if (!s.language_code.empty()) {
    std::cerr << s.output << ": a .sup has no language; give " << s.language.three
              << " to the muxer (mkvmerge --language 0:" << s.language.three << ")\n";
  }
  return std::make_unique<PgsWriter>(s.output, s.width, s.height, s.rate, s.style);
}

std::unique_ptr<StreamWriter> MakeBdn(const WriterSettings& s) {
  return std::make_unique<BdnWriter>(s.output, s.title, s.width, s.height, s.rate, s.language.three);
}

std::unique_ptr<StreamWriter> MakeVobSub(const WriterSettings& s) {
  if (std::filesystem::path(s.output).extension() != ".idx") throw UsageError("-o: VobSub goes to a .idx file");
  if (!s.language_code.empty() && s.language.two.empty()) {
    throw UsageError("--language: '" + s.language_code + "' has no two-letter code, which a .idx needs");
  }
  return MakeVobSubWriter(s.output, s.width, s.height, s.style, s.language_code.empty() ? "und" : s.language.two);
}

std::unique_ptr<StreamWriter> MakeSpumux(const WriterSettings& s) {
  return std::make_unique<SpumuxWriter>(s.output, s.height, s.style);
}

constexpr DiscFormat kFormats[] = {
    {"pgs", "sup", ".sup", false, "", MakePgs},
    {"bdn", "", "", false, BdnWriter::kXmlName, MakeBdn},
    {"vobsub", "", ".idx", true, "", MakeVobSub},
    {"spumux", "", "", true, SpumuxWriter::kXmlName, MakeSpumux},
};

// --format names text exports too, which the text formats' table chooses by the output's extension.
constexpr std::string_view kTextFormatNames[] = {"srt", "vtt"};

}  // namespace

const DiscFormat* DiscFormatOf(const std::string& output, const std::string& format_option) {
  if (!format_option.empty()) {
    for (const DiscFormat& format : kFormats) {
      if (format_option == format.name || (!format.alias.empty() && format_option == format.alias)) return &format;
    }
    for (std::string_view text : kTextFormatNames) {
      if (format_option == text) return nullptr;
    }
    std::string names;
    for (const DiscFormat& format : kFormats) names += std::string(format.name) + ", ";
    throw UsageError("--format: " + names + "srt or vtt, not '" + format_option + "'");
  }
  const std::string extension = ToLower(std::filesystem::path(output).extension().string());
  for (const DiscFormat& format : kFormats) {
    if (!format.extension.empty() && extension == format.extension) return &format;
  }
  return nullptr;
}

}  // namespace tool::disc
