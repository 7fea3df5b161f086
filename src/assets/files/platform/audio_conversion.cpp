/*
 * Opens sounds as streams, reads their basic facts from libav, and converts them to 48 kHz float.
 * convert looks at the source's native format first, since that picks mono or stereo for the
 * stream it then opens. Each chunk goes interleaved to the optional writer and, split by channel,
 * to the loudness meter and the peak accumulator. The output grows under a partial name and is
 * renamed after the writer has finished; the measurements are gathered last.
 */
#include "assets/files/platform/audio_conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "assets/files/peaks/peak_accumulator.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/libav/format_context.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/files/libav_sound_writer.h"
#include "media/sound/loudness/loudness_meter.h"
#include "media/sound/mix/mix_stream.h"

namespace corvelin::audio_conversion::platform {
namespace {

namespace fs = std::filesystem;

// Stands for a source that doesn't open and for an output that can't be created, written, finished
// or renamed. A source that opens but has no usable format, or breaks off while being read,
// becomes an Asset failure instead.
ConvertFailure system_failure(std::string message) { return {ConvertFailure::System{std::move(message)}}; }

ConvertFailure asset_failure(std::string message) {
  return {ConvertFailure::Asset{AssetError::normalise(std::move(message))}};
}

// The file the output is written to until it is complete: hidden, in the same folder, with the extension that
// picks the WAV writer.
fs::path partial_path(const fs::path& output) {
  // For out/tone.wav in process 71 this gives out/.tone.wav.converting-71.wav. Staying in the
  // output's folder keeps the final rename within one directory, and the process id keeps two
  // processes from writing to the same partial file.
  const std::string name = last_path_component(project_folder::path_string(output));
  return output.parent_path() / fmt::format(".{}.converting-{}.wav", name, ::getpid());
}

// libav numbers its PCM codecs in one block, from the first audio id up to the first ADPCM id, so
// a range test replaces a list.
bool is_pcm_codec(int id) { return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT; }

}  // namespace

Result<std::unique_ptr<av::audio::AudioStream>, std::string> open(const std::filesystem::path& path) {
  auto stream = av::audio::platform::open(path, av::audio::ReadRequest{});
  if (!stream) return unexpected(av::audio::mix::open_error(stream.error()));
  return std::move(stream).value();
}

std::optional<AudioFacts> facts(const std::filesystem::path& path) {
  const auto context = av::libav::open_input(path);
  if (!context) return std::nullopt;
  const AVFormatContext& format = **context;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // The first audio stream decides: if its rate or channel count is unusable, later streams
    // aren't tried.
    if (parameters.sample_rate <= 0 || parameters.ch_layout.nb_channels <= 0) return std::nullopt;
    AudioFacts facts;
    facts.sample_rate = parameters.sample_rate;
    facts.channels = static_cast<std::uint32_t>(parameters.ch_layout.nb_channels);
    facts.is_pcm = is_pcm_codec(parameters.codec_id);
    double seconds = 0;
    // The stream's own duration, in time base units, wins over the container's, in AV_TIME_BASE
    // units: 72,000 at 1/48,000 is 1.5 s. libav's mark for an unknown duration is negative, so it
    // fails these tests too; with neither known, the length stays 0.
    if (stream.duration > 0 && stream.time_base.num > 0 && stream.time_base.den > 0)
      seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration > 0)
      seconds = static_cast<double>(format.duration) / AV_TIME_BASE;
    const double frames = std::round(seconds * facts.sample_rate);
    // The bound lies just under the largest 64-bit integer, about 9.22e18, so the cast can't
    // overflow; a larger or non-finite length becomes 0.
    facts.frames = std::isfinite(frames) && frames < 9.2e18 ? static_cast<std::int64_t>(frames) : 0;
    return facts;
  }
  return std::nullopt;
}

Result<AudioAnalysis, ConvertFailure> convert(const std::filesystem::path& source,
                                              const std::optional<std::filesystem::path>& output) {
  const std::string name = last_path_component(project_folder::path_string(source));
  const auto native = av::audio::platform::native(source, false);
  if (!native) return unexpected(system_failure(av::audio::mix::open_error(native.error())));
  // A missing value counts as 0, and the negated comparison also turns away a NaN rate.
  if (native->channels.value_or(0) == 0 || !(native->sample_rate.value_or(0) > 0))
    return unexpected(asset_failure(fmt::format("unsupported audio format in {}", name)));
  const std::uint32_t channels = *native->channels == 1 ? 1 : 2;

  // More than two channels are folded to stereo by the reader's standard downmix matrix.
  av::audio::ReadRequest request;
  request.sample_rate = kOutputRate;
  // The loop below steps through the samples by this count, so the stream has to deliver exactly
  // the channels asked for.
  request.channels = channels;
  request.exact_layout = true;
  auto opened = av::audio::platform::open(source, request);
  if (!opened) return unexpected(system_failure(av::audio::mix::open_error(opened.error())));
  const std::unique_ptr<av::audio::AudioStream> stream = std::move(opened).value();

  std::unique_ptr<av::audio::AudioFileWriting> writer;
  fs::path partial;
  if (output) {
    std::error_code ignored;
    // The old output goes before the first sample is read, so a conversion that fails from here on
    // leaves no stale file under that name. An error is ignored because the rename at the end
    // replaces the file or reports why it can't.
    fs::remove(*output, ignored);
    partial = partial_path(*output);
    // The sound-file writer keeps RIFF WAVE to float samples (it refuses integer WAV), which hold the converted
    // sound without rounding.
    auto made = av::audio::platform::create_file(partial, av::audio::FileSampleFormat::Float32, channels, kOutputRate);
    if (!made) {
      // The clean-up lambda doesn't exist yet, so anything a failed creation left is removed here.
      fs::remove(partial, ignored);
      return unexpected(system_failure(std::move(made).error()));
    }
    writer = std::move(made).value();
  }
  // Whatever ends the conversion early leaves no partial file behind.
  const auto failed = [&](ConvertFailure failure) -> Result<AudioAnalysis, ConvertFailure> {
    // The writer is destroyed before its file is removed. Without an output, both the writer and
    // the path are empty and nothing happens.
    writer.reset();
    std::error_code ignored;
    if (!partial.empty()) fs::remove(partial, ignored);
    return unexpected(std::move(failure));
  };

  auto meter = loudness_meter::LoudnessMeter::create(channels, kOutputRate);
  PeakAccumulator peaks(kFramesPerPeak);
  std::vector<std::vector<float>> planes(channels);
  std::int64_t total = 0;
  for (;;) {
    av::audio::StreamItem item = stream->next();
    if (std::holds_alternative<av::audio::EndOfStream>(item)) break;
    if (const auto* message = std::get_if<std::string>(&item))
      return failed(asset_failure(fmt::format("reading {}: {}", name, message->empty() ? "unknown error" : *message)));
    const auto& chunk = std::get<av::audio::AudioChunk>(item);
    // Only whole frames backed by samples are taken: 961 stereo samples announced as 480 frames
    // give 480, and the odd sample is dropped.
    const std::size_t frames = std::min<std::size_t>(chunk.samples.size() / channels, chunk.frames);
    // An empty chunk is not the end; only EndOfStream is.
    if (frames == 0) continue;
    const std::span<const float> samples(chunk.samples.data(), frames * channels);
    if (writer)
      if (auto written = writer->write(samples); !written) return failed(system_failure(std::move(written).error()));
    for (std::uint32_t c = 0; c < channels; ++c) {
      planes[c].resize(frames);
      // Frame 3 of the second stereo channel is samples[7].
      for (std::size_t f = 0; f < frames; ++f) planes[c][f] = samples[f * channels + c];
    }
    // The views are made anew for each chunk because the resize above can move a plane's storage.
    std::vector<std::span<const float>> views(planes.begin(), planes.end());
    meter.process_planar(views);
    peaks.add_planes(views);
    total += static_cast<std::int64_t>(frames);
  }

  AudioAnalysis analysis;
  if (writer) {
    // The file must be finished and its writer gone before the rename, so the final name never
    // shows an incomplete file.
    if (auto finished = writer->finish(); !finished) return failed(system_failure(std::move(finished).error()));
    writer.reset();
    std::error_code renamed;
    fs::rename(partial, *output, renamed);
    if (renamed) return failed(system_failure(renamed.message()));
    analysis.wrote_file = true;
  }
  const auto measured = meter.result();
  analysis.peaks = std::move(peaks).finish();
  // The length comes from the frames actually delivered, not from the header: 72,000 frames give
  // 1.5 s, and an empty sound gives 0.
  analysis.duration = static_cast<double>(total) / kOutputRate;
  analysis.channels = channels;
  analysis.loudness = Loudness{measured.integrated, measured.true_peak, measured.range};
  return analysis;
}

}  // namespace corvelin::audio_conversion::platform
