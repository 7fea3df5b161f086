/*
 * Decodes sound block by block, gathers the samples into batches for the loudness meter, and
 * writes the meter's result as JSON. The work sits in the overload that takes an open reader; the
 * others open the file or store the result around it. Errors from reading and cancellation leave
 * through the same return path, before anything is written.
 */
#include "media/analysis/loudness_job.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "core/files/media_io.h"
#include "media/analysis/io_error.h"
#include "media/jobs/job_context.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/loudness/loudness_meter.h"

namespace corvelin {

namespace {

constexpr std::size_t kBatchFrames = 32'768;
constexpr int kBlocksPerCheck = 256;

}  // namespace

Result<void, MediaError> LoudnessJob::run(const std::filesystem::path& source, const std::filesystem::path& folder,
                                          JobContext& context, std::optional<TimeRange> range) {
  const Loudness loudness = TRY(measure(source, context, range));
  auto written = media_io::CacheJSON<Loudness>::write(loudness, folder / "loudness.json");
  if (!written) return unexpected(io_error(written.error()));
  return {};
}

Result<Loudness, MediaError> LoudnessJob::measure(const std::filesystem::path& source, JobContext& context,
                                                  std::optional<TimeRange> range) {
  av::audio::AudioReader reader = TRY(av::audio::AudioReader::open(source, std::nullopt, std::nullopt, range));
  return measure(reader, context);
}

Result<Loudness, MediaError> LoudnessJob::measure(av::audio::AudioReader& reader, JobContext& context) {
  const double rate = reader.sample_rate();
  // Written as a negation so that NaN is refused too; `rate <= 0` would let it through. The rate
  // is a divisor further down.
  if (!(rate > 0) || !std::isfinite(rate))
    return unexpected(MediaError::failed("The sound can't be measured: it has no usable sample rate."));
  const std::size_t source_channels = reader.channels();
  const bool mono = source_channels == 1;
  // The meter adds up the power of its channels, so a single channel would read about 3 dB lower
  // than the same sound on two.
  const std::size_t channels = mono ? 2 : source_channels;
  loudness_meter::LoudnessMeter meter = loudness_meter::LoudnessMeter::create(channels, rate);

  std::vector<float> batch;
  batch.reserve(kBatchFrames * channels);
  const double duration = reader.duration();
  double seconds_read = 0;
  std::int64_t blocks = 0;
  const auto consume = [&](std::span<const float> samples, std::uint64_t frames,
                           av::audio::MediaTime) -> Result<void, MediaError> {
    if (mono) {
      for (const float s : samples.first(static_cast<std::size_t>(frames))) batch.insert(batch.end(), 2, s);
    } else {
      batch.insert(batch.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    }
    seconds_read += static_cast<double>(frames) / rate;
    // Blocks are added whole, so a batch may exceed the limit. With blocks of 1,024 frames it is
    // handed on at every 32nd.
    if (batch.size() >= kBatchFrames * channels) {
      meter.process_interleaved_frames(batch, batch.size() / channels);
      batch.clear();
    }
    // Counting comes first, so the first check falls on block 256 and a shorter sound has none.
    if (++blocks % kBlocksPerCheck == 0) {
      TRY(context.check_cancellation());
      if (duration > 0) context.progress(seconds_read / duration);
    }
    return {};
  };
  while (TRY(reader.next(consume))) {
  }
  // Passes on the last partial batch, which must happen before the result is taken. Of 300 blocks
  // of 1,024 frames, nine batches are full and 12,288 frames remain.
  if (!batch.empty()) meter.process_interleaved_frames(batch, batch.size() / channels);
  const loudness_meter::LoudnessResult result = meter.result();
  return Loudness{result.integrated, result.true_peak, result.range};
}

}  // namespace corvelin
