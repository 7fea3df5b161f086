#pragma once
// For tests: running a command for its output, a recording made by the writer, and ten 64x48 H.264 pictures without
// B-frames made once by the installed ffmpeg (libx264), as length-prefixed samples with their format record; none
// without ffmpeg.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "media/io/codecs/avcodec_aac.h"
#include "media/io/codecs/bitstream.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/portable_format.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::mux {

// What a shell command prints on its standard output.
inline std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

struct Pictures {
  std::vector<Bytes> samples;
  std::shared_ptr<PortableFormat> format;
};

inline const Pictures* pictures() {
  static const std::optional<Pictures> made = []() -> std::optional<Pictures> {
    if (!ffmpeg::ffmpeg()) return std::nullopt;
    const std::filesystem::path raw =
        std::filesystem::temp_directory_path() / fmt::format("corvelin-writer-{}.h264", ::getpid());
    const std::string make = fmt::format(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 10 -c:v libx264 -bf 0 -g 5 "
        "-bsf:v h264_metadata=aud=insert -f h264 '{}'",
        raw.string());
    if (std::system(make.c_str()) != 0) return std::nullopt;
    std::ifstream in(raw, std::ios::binary);
    const Bytes stream((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(raw);
    std::vector<std::size_t> cuts;
    for (std::size_t p = 0; p + 4 <= stream.size(); ++p)
      if (stream[p] == 0 && stream[p + 1] == 0 && stream[p + 2] == 1 && (stream[p + 3] & 31) == 9) cuts.push_back(p);
    cuts.push_back(stream.size());
    Pictures result;
    std::vector<Bytes> sets;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      auto unit = bitstream::access_unit(false, std::span(stream).subspan(cuts[i], cuts[i + 1] - cuts[i]));
      for (auto& set : unit.parameter_sets) sets.push_back(std::move(set));
      if (!unit.sample.empty()) result.samples.push_back(std::move(unit.sample));
    }
    if (sets.size() < 2) return std::nullopt;
    result.format = std::make_shared<PortableFormat>();
    result.format->name = "H.264";
    result.format->subtype = quicktime::fourcc("avc1");
    result.format->atoms = {{quicktime::fourcc("avcC"), *bitstream::avcc(sets[0], sets[1])}};
    result.format->width = 64;
    result.format->height = 48;
    return result;
  }();
  return made ? &*made : nullptr;
}

// The whole file's bytes.
inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The in-process AAC encoder as a writer's encoder factory.
inline Result<std::unique_ptr<AacEncoder>, std::string> built_in_aac(std::uint32_t rate, std::uint32_t channels,
                                                                     std::uint32_t bit_rate, bool) {
  auto encoder = audio::AvcodecAacEncoder::create(rate, channels, bit_rate);
  if (!encoder) return unexpected(encoder.error());
  return std::unique_ptr<AacEncoder>(std::move(*encoder));
}

// A QuickTime recording of the first `count` pictures at 0.1 s steps with AAC sound, cut every 0.3 s, finished or
// given up (as a crash leaves it).
inline std::filesystem::path recording(const std::filesystem::path& path, std::size_t count, bool finish) {
  constexpr std::int64_t frame = Time::per_second / 10;
  auto writer = std::move(*PortableWriter::create(path, MovieFileType::quick_time_movie, built_in_aac));
  writer->set_fragment_interval(Time{Time::per_second * 3 / 10});
  writer->add_video(EncodedFormat::portable(pictures()->format), 600, std::nullopt);
  writer->add_audio(AudioTrackSettings{false, 128000, 48000, 2});
  writer->start_writing();
  writer->start_session(Time{0});
  const std::vector<float> sound(4800 * 2, 0.1f);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = Time{static_cast<std::int64_t>(i) * frame};
    writer->append_video(
        EncodedSample(SampleParts{pictures()->samples[i], at, at, Time{frame}, i % 5 == 0}, pictures()->format));
    writer->append_audio(sound, at);
  }
  if (finish)
    writer->finish_writing();
  else
    writer->abandon();
  return path;
}

}  // namespace corvelin::av::mux
