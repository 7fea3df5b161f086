/*
 * Renders a source to a 24-bit file with its reverberation reduced, and measures the decay of the
 * source on the way to suggest how much of the effect to use. Decoded chunks go first to the
 * measure and then to the stream, whose released samples are written at once, so the whole sound
 * is never gathered here. run() either renders straight to voice.caf or goes through a temporary
 * file that the denoiser reads, and writes the JSON reports after the sound. Errors return early
 * through TRY.
 */
#include "media/dereverb/dereverb_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/files/write_whole_file.h"
#include "core/json/writer.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/denoise_job.h"
#include "media/dereverb/job_part.h"
#include "media/dereverb/reverb_measure.h"
#include "media/dereverb/wpe.h"
#include "media/dereverb/wpe_stream.h"
#include "media/jobs/job_context.h"
#include "media/sound/files/create_file.h"

namespace corvelin::dereverb {
namespace {

namespace fs = std::filesystem;
using deep_filter::DeepFilterJob;

constexpr double kWorkingRate = 48'000;
// The render's share of its own progress; finishing the stream and the file takes the rest.
constexpr double kRenderShare = 0.95;
constexpr WpeConfig kConfig{1536, 384, 15, 3, 3};
// Decays up to this long need no de-reverb; from this much longer on they need all of it.
constexpr double kNoAmountMs = 204;
constexpr double kAmountPerMs = 0.125;

MediaError failed(std::string text) { return MediaError::failed(std::move(text)); }

Result<void, MediaError> write_report(const fs::path& path, const Json& json) {
  if (auto written = write_whole_file(path, to_pretty(json)); !written)
    return unexpected(failed(written.error().message()));
  return {};
}

// Removes the file when it goes out of scope, errors ignored.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path path) : path_(std::move(path)) {}
  ~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  // A copy would delete the file when it went out of scope, while the original still guards it.
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path path_;
};

}  // namespace

double automatic_amount(std::optional<double> decay_ms) {
  // std::clamp hands NaN back unchanged, so values that aren't finite are turned away first.
  if (!decay_ms || !std::isfinite(*decay_ms)) return 0;
  // The amount climbs from 0 at 204 ms to 1 at 212 ms; a decay of 206 ms gives 2 · 0.125 = 0.25.
  return std::clamp((*decay_ms - kNoAmountMs) * kAmountPerMs, 0.0, 1.0);
}

std::string DeReverbJob::auto_name(double amount) {
  // Written as a negation so that NaN also reads "off".
  if (!(amount > 0)) return "off";
  if (amount >= 1) return "full";
  return fmt::format("{:.0f}%", amount * 100);
}

Result<DereverbReport, MediaError> DeReverbJob::render(const fs::path& source, const fs::path& destination,
                                                       JobContext& context, std::optional<TimeRange> range) {
  const auto started = std::chrono::steady_clock::now();

  // Probing comes before the old destination is removed, so a source that can't be probed leaves
  // that file alone.
  const deep_filter::SourceShape shape = TRY(DeepFilterJob::probe(source, range));
  const std::uint32_t channels = shape.channels;
  const double expected = shape.frames;

  std::error_code ignored;
  fs::remove(destination, ignored);
  auto created = av::audio::create_file(destination, av::audio::FileSampleFormat::Int24, channels, kWorkingRate);
  if (!created) return unexpected(failed(std::move(created).error()));
  std::unique_ptr<av::audio::AudioFileWriting> writer = std::move(created).value();

  WpeStream stream(Wpe::with_threads(kConfig, deep_filter::model_threads()), channels);
  ReverbMeasure measure;
  std::vector<float> released;
  // An empty buffer counts as success, since a chunk may release nothing. Clearing after the write
  // keeps samples from being written twice.
  const auto write_released = [&]() -> Result<void, MediaError> {
    if (released.empty()) return {};
    if (auto written = writer->write(released); !written) return unexpected(failed(written.error()));
    released.clear();
    return {};
  };

  std::uint64_t pushed = 0;
  const std::uint64_t decoded = TRY(
      DeepFilterJob::read(source, channels, range, context, [&](std::span<float> samples) -> Result<void, MediaError> {
        // Measured before the stream takes the chunk, so the decay describes the source and not
        // the result.
        measure.push_interleaved(samples, channels);
        stream.push(samples, released);
        TRY(write_released());
        pushed += samples.size() / channels;
        // The cap matters when more frames arrive than were expected. Halfway through, this
        // reports 0.5 · 0.95 = 0.475.
        context.progress(std::min(static_cast<double>(pushed) / expected, 1.0) * kRenderShare);
        return {};
      }));
  // Gets out what the stream still holds back, so it must come after the last push and before the
  // writer is finished.
  stream.finish(released);
  TRY(write_released());
  if (auto finished = writer->finish(); !finished) return unexpected(failed(finished.error()));

  const ReverbReading reading = measure.reading();
  DereverbReport report;
  report.decay_ms = reading.decay_ms;
  report.decays = reading.decays;
  report.auto_amount = automatic_amount(reading.decay_ms);
  report.seconds = static_cast<double>(decoded) / kWorkingRate;
  report.took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The lower limit on the time avoids a division by zero; 480 s done in 12 s reads as 40x.
  context.note(fmt::format("De-reverb: {:.1f} s in {:.1f} s ({:.0f}x real time), auto {}", report.seconds, report.took,
                           report.seconds / std::max(report.took, 1e-6), report.auto_text()));
  return report;
}

Result<DereverbReport, MediaError> DeReverbJob::run(const fs::path& source, const fs::path& folder, JobContext& context,
                                                    std::optional<TimeRange> range, bool denoise) {
  DereverbReport report;
  if (!denoise) {
    report = TRY(render(source, folder / "voice.caf", context, range));
  } else {
    const fs::path dereverbed = folder / "dereverbed.caf";
    // The lambda gives the guard a scope that ends before the reports are written. A TRY inside it
    // returns from the lambda only, so a failure of either step lands in `denoised` and is handled
    // in one place below.
    Result<DenoiseReport, MediaError> denoised = [&]() -> Result<DenoiseReport, MediaError> {
      // The intermediate file never outlives these two steps, whichever way they end.
      const RemovedAtEnd removed(dereverbed);
      JobPart dereverbing(context, 0, 0.5);
      report = TRY(render(source, dereverbed, dereverbing, range));
      // The intermediate file already holds just the range.
      JobPart denoising(context, 0.5, 0.5);
      return DeepFilterJob::render(dereverbed, folder / "voice.caf", denoising, std::nullopt);
    }();
    if (!denoised) return unexpected(std::move(denoised).error());
    TRY(write_report(folder / "denoise.json", to_json(*denoised)));
  }
  TRY(write_report(folder / "dereverb.json", to_json(report)));
  return report;
}

}  // namespace corvelin::dereverb
