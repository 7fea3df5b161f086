/*
 * Denoises one source into a sound file and a report by decoding it twice. The first pass only
 * measures: it gives the loudness, from which one gain is derived, and the source's window levels.
 * The second pass applies that gain, runs the denoiser, undoes the gain and writes the result.
 * Both passes use the same chunked reader with the same range and channel count, and the window
 * levels of both meet in one shared object from which the report is filled. Errors end the job
 * where they occur and travel up through TRY.
 */
#include "media/deep_filter/denoise_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/files/write_whole_file.h"
#include "core/json/writer.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/deep_filter_stream.h"
#include "media/deep_filter/voice_windows.h"
#include "media/jobs/job_context.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/decode/planar_feed.h"
#include "media/sound/files/create_file.h"
#include "media/sound/loudness/loudness_meter.h"

namespace corvelin::deep_filter {
namespace {

namespace fs = std::filesystem;
using av::audio::AudioReader;
using av::audio::PlanarFeed;

constexpr double kWorkingRate = 48'000;
// Share of the progress the measuring pass takes; the denoising pass takes the rest.
constexpr double kMeasuringShare = 0.1;
// The denoiser's gates in a render: frames the model hears below −15 dB local SNR are silenced, and frames above
// 35 dB pass through untouched.
constexpr DenoiseGates kRenderGates{-15, 35, 35};
// The voice kept at least this much of its energy: denoise it fully.
constexpr double kFullAmountKeptDb = -10;

MediaError writing_failed(std::string text) { return MediaError::failed(std::move(text)); }

}  // namespace

// Exactly −10 gives 1.0 and −10.1 gives 0.5. The test for a value comes first, so an empty
// optional is never dereferenced.
double automatic_amount(std::optional<double> voice_kept_db) {
  return voice_kept_db && *voice_kept_db >= kFullAmountKeptDb ? 1.0 : 0.5;
}

Result<SourceShape, MediaError> DeepFilterJob::probe(const fs::path& source, std::optional<TimeRange> range) {
  AudioReader reader = TRY(AudioReader::open(source, std::nullopt, std::nullopt, range));
  SourceShape shape;
  // Six channels become 2, and a count of 0 would become 1, so the divisions by the channel count
  // in the render never divide by zero.
  shape.channels = std::clamp<std::uint32_t>(reader.channels(), 1, 2);
  const double frames = reader.duration() * kWorkingRate;
  // Lengths of a frame or less keep the default of 1 as well, so the render can divide by this
  // number.
  if (frames > 1) shape.frames = frames;  // an unknown (NaN) length counts as one frame too
  reader.cancel();
  return shape;
}

Result<std::uint64_t, MediaError> DeepFilterJob::read(const fs::path& source, std::uint32_t channels,
                                                      std::optional<TimeRange> range, JobContext& context,
                                                      const Consumer& consumer) {
  AudioReader reader = TRY(AudioReader::open(source, kWorkingRate, channels, range));
  PlanarFeed feed = PlanarFeed::of(std::move(reader), range ? range->start.seconds() : 0.0);
  const std::size_t count = feed.channels();

  std::vector<std::vector<float>> planar(count, std::vector<float>(kReadChunk));
  // Both lists view the same buffers: the feed fills them through one and the interleaver reads
  // them through the other. The buffers must not be resized while these views are in use.
  std::vector<std::span<float>> outputs;
  std::vector<std::span<const float>> inputs;
  for (std::vector<float>& channel : planar) {
    outputs.emplace_back(channel);
    inputs.emplace_back(channel);
  }
  std::vector<float> chunk(count * kReadChunk);

  std::uint64_t frames = 0;
  while (true) {
    feed.fill(outputs, kReadChunk);
    // Checked before the chunk is used, so a chunk that failed to decode is not handed on.
    if (std::optional<MediaError> error = feed.take_error()) return unexpected(std::move(*error));
    std::size_t due = kReadChunk;
    // Once the end is known, only the frames left before it are due: with 20,000 frames, 16,384
    // are gone after two chunks and 3616 remain. An end found exactly at a chunk border leaves 0,
    // and the consumer is not called.
    if (const std::optional<std::uint64_t> end = feed.ended())
      due = static_cast<std::size_t>(std::min<std::uint64_t>(*end > frames ? *end - frames : 0, kReadChunk));
    if (due > 0) {
      const std::span<float> samples(chunk.data(), due * count);
      av::audio::interleave(inputs, 0, due, samples);
      TRY(consumer(samples));
    }
    // Runs before the test for the end, so a job cancelled at its last chunk still fails.
    TRY(context.checkpoint());
    frames += due;
    if (const std::optional<std::uint64_t> end = feed.ended(); end && frames >= *end) break;
  }
  return frames;
}

Result<DenoiseReport, MediaError> DeepFilterJob::render(const fs::path& source, const fs::path& target,
                                                        JobContext& context, std::optional<TimeRange> range) {
  const auto started = std::chrono::steady_clock::now();

  const SourceShape shape = TRY(probe(source, range));
  const std::uint32_t channels = shape.channels;
  const double expected = shape.frames;
  // The cap holds progress at 1 when more frames arrive than expected. With an unknown length the
  // expected count is 1, so the first chunk already fills the pass's share.
  const auto share = [expected](std::uint64_t frames) { return std::min(static_cast<double>(frames) / expected, 1.0); };

  // Measuring: the loudness and the source's own windows.
  VoiceWindows windows;
  loudness_meter::LoudnessMeter meter = loudness_meter::LoudnessMeter::create(channels, kWorkingRate, false);
  WindowLevels before(channels);
  std::uint64_t measured = 0;
  TRY(read(source, channels, range, context, [&](std::span<float> samples) -> Result<void, MediaError> {
    const std::size_t frames = samples.size() / channels;
    meter.process_interleaved_frames(samples, frames);
    before.add(samples, windows.before);
    measured += frames;
    context.progress(share(measured) * kMeasuringShare);
    return {};
  }));

  const double loudness = meter.integrated();
  // Sound without a finite loudness gets a gain of 0 dB, a factor of 1, and leaves the report's
  // loudness empty.
  const bool measurable = std::isfinite(loudness);
  // A source at −35 LUFS gets +15 dB; one at −60 would need +40 and is held at +30.
  const double pre_gain_db = measurable ? std::clamp(kTargetLufs - loudness, -kPreGainLimitDb, kPreGainLimitDb) : 0.0;
  // Decibels become an amplitude factor: +20 dB gives a gain of 10 and an undo of 0.1.
  const auto gain = static_cast<float>(std::pow(10.0, pre_gain_db / 20));
  const auto undo = static_cast<float>(std::pow(10.0, -pre_gain_db / 20));

  // Denoising: at the working loudness through the stream, the output brought back to the source's level.
  DeepFilterNet net = TRY(DeepFilterNet::bundled(channels));
  // The stream gets the net by reference, so the net is declared first and outlives it.
  std::optional<DeepFilterStream> stream = DeepFilterStream::held(std::ref(net), kRenderGates, kRenderBatch);

  std::error_code ignored;
  // The error code overload keeps this from throwing; only the create call below decides whether
  // the render goes on.
  fs::remove(target, ignored);
  auto created = av::audio::create_file(target, av::audio::FileSampleFormat::Int24, channels, kWorkingRate);
  if (!created) return unexpected(writing_failed(std::move(created).error()));
  std::unique_ptr<av::audio::AudioFileWriting> writer = std::move(created).value();

  WindowLevels after(channels);
  std::vector<float> released;
  // The gain is undone before the levels are taken, so the windows before and after compare at the
  // source's level. Clearing comes last, so no frames are written twice.
  const auto hand_on = [&]() -> Result<void, MediaError> {
    if (released.empty()) return {};
    for (float& x : released) x *= undo;
    after.add(released, windows.after);
    if (auto written = writer->write(released); !written) return unexpected(writing_failed(written.error()));
    released.clear();
    return {};
  };
  std::uint64_t pushed = 0;
  const std::uint64_t rendered =
      TRY(read(source, channels, range, context, [&](std::span<float> samples) -> Result<void, MediaError> {
        // Scaling in place is fine here: the reader overwrites the chunk before handing it on
        // again.
        for (float& x : samples) x *= gain;
        TRY(stream->push(samples, released));
        TRY(hand_on());
        pushed += samples.size() / channels;
        context.progress(kMeasuringShare + (1 - kMeasuringShare) * share(pushed));
        return {};
      }));
  // Collects what the stream still holds back, and has to happen before the writer is finished.
  TRY(stream->finish(released));
  TRY(hand_on());
  stream.reset();
  if (auto finished = writer->finish(); !finished) return unexpected(writing_failed(finished.error()));

  DenoiseReport report;
  if (measurable) report.lufs = loudness;
  report.pre_gain_db = pre_gain_db;
  report.voice_kept_db = windows.voice_kept_db();
  if (const std::optional<double> floor = windows.floor()) report.floor_dbfs = level_db(*floor);
  report.voice_over_floor_db = windows.voice_over_floor_db();
  report.auto_amount = automatic_amount(report.voice_kept_db);
  // Taken from the frames really read, not from the probed length: 36,000 frames are 0.75 s.
  report.seconds = static_cast<double>(rendered) / kWorkingRate;
  report.took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  context.note(fmt::format("DeepFilterNet: {:.1f} s in {:.1f} s ({:.0f}x real time), auto {}", report.seconds,
                           report.took, report.seconds / std::max(report.took, 1e-6),
                           report.auto_amount >= 1 ? "full" : "gentle"));
  return report;
}

Result<DenoiseReport, MediaError> DeepFilterJob::run(const fs::path& source, const fs::path& folder,
                                                     JobContext& context, std::optional<TimeRange> range) {
  DenoiseReport report = TRY(render(source, folder / "voice.caf", context, range));
  if (auto written = write_whole_file(folder / "denoise.json", to_pretty(to_json(report))); !written)
    return unexpected(MediaError::failed(written.error().message()));
  return report;
}

}  // namespace corvelin::deep_filter
