/*
 * Turns a source's sound into a voice file, either by handing the source to the denoise or
 * de-reverb job or by pulling it through an isolation unit in blocks. In a render, a shared feed
 * wraps the reader, the unit calls back into that feed from inside each render call, and the loop
 * trims what comes out and writes it interleaved. The reader and the unit must both open before
 * the old destination is removed. Two counters steer the loop: frames the unit has rendered, which
 * include its delay, and frames written, which don't.
 */
#include "media/isolated_voice/isolated_voice_job.h"

#include <algorithm>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/numeric/saturating.h"
#include "media/deep_filter/denoise_job.h"
#include "media/dereverb/dereverb_job.h"
#include "media/isolated_voice/platform_isolation.h"
#include "media/jobs/job_context.h"
#include "media/sound/decode/planar_feed.h"
#include "media/sound/files/create_file.h"
#include "media/sound/isolation/framed_isolation.h"

namespace corvelin {

namespace fs = std::filesystem;
using av::audio::AudioReader;
using av::audio::PlanarFeed;
using av::audio::RenderStep;
using av::audio::VoiceIsolationUnit;

namespace {

constexpr double kRate = 48000;
// A shortfall up to this many frames is taken for decoder rounding and made up with silence.
constexpr std::int64_t kPadLimit = 48000;

MediaError stalled() { return MediaError::failed("Voice isolation stalled"); }
MediaError render_failed() { return MediaError::failed("Voice isolation failed while rendering"); }
MediaError stopped_unexpectedly() { return MediaError::failed("Voice isolation stopped unexpectedly"); }

Result<AudioReader, MediaError> open_reader(const IsolatedVoiceJob::Seams& seams, const fs::path& source,
                                            std::optional<double> rate, std::optional<std::uint32_t> channels,
                                            std::optional<TimeRange> range) {
  if (seams.sound) return AudioReader::open_with(*seams.sound, source, rate, channels, range);
  return AudioReader::open(source, rate, channels, range);
}

}  // namespace

Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> IsolatedVoiceJob::open_unit(std::size_t channels,
                                                                                    bool high_quality,
                                                                                    av::audio::IsolationSource input) {
  // The frame size isn't passed on to the suppressor, while the platform unit is given kBlock.
  if (av::audio::RNNOISE.load(std::memory_order_acquire))
    return av::audio::rnnoise::open(channels, std::move(input), kRate);
  return av::audio::platform::open_voice_isolation(channels, kBlock, high_quality, std::move(input), kRate);
}

Result<void, MediaError> IsolatedVoiceJob::run(const fs::path& source, VoiceModel method, const fs::path& folder,
                                               JobContext& context, std::optional<TimeRange> range,
                                               const Seams& seams) {
  switch (method) {
    case VoiceModel::voice:
    case VoiceModel::highQualityVoice:
      TRY(render(source, method, folder / "voice.caf", context, range, seams));
      return {};
    case VoiceModel::wpe:
    case VoiceModel::wpeDeepFilterNet3:
      TRY(dereverb::DeReverbJob::run(source, folder, context, range, method == VoiceModel::wpeDeepFilterNet3));
      return {};
    // Breaks instead of returning, so that values matching no case reach the same call below the
    // switch.
    case VoiceModel::deepFilterNet3: break;
  }
  TRY(deep_filter::DeepFilterJob::run(source, folder, context, range));
  return {};
}

Result<std::uint64_t, MediaError> IsolatedVoiceJob::render(const fs::path& source, VoiceModel method,
                                                           const fs::path& destination, JobContext& context,
                                                           std::optional<TimeRange> range, const Seams& seams) {
  const bool high_quality = method == VoiceModel::highQualityVoice;

  // The source's own shape first; only its channel count is used.
  std::uint32_t channels = 0;
  {
    // The channel count has to be known before the real reader is opened with it, hence two
    // openings; this one is cancelled without reading any samples.
    AudioReader probe = TRY(open_reader(seams, source, std::nullopt, std::nullopt, range));
    channels = std::min<std::uint32_t>(probe.channels(), 2);
    probe.cancel();
  }

  AudioReader reader = TRY(open_reader(seams, source, kRate, channels, range));
  const double duration = reader.duration();
  const double expected_frames = duration * kRate;
  // Zero when the duration is unknown (NaN), so nothing is padded then.
  const std::int64_t expected = round_half_away<std::int64_t>(expected_frames);

  // The unit pulls from the feed inside its render calls, on this thread; the job looks at the feed only
  // between those calls, so a plain shared handle is enough.
  const auto feed =
      std::make_shared<PlanarFeed>(PlanarFeed::of(std::move(reader), range ? range->start.seconds() : 0.0));
  // The lambda holds its own handle to the feed, so the feed lives as long as the unit may still
  // call it.
  av::audio::IsolationSource input = [feed](std::span<const std::span<float>> outputs, std::size_t frames) {
    // A unit handing over a buffer shorter than it asks for gets only what fits.
    std::size_t fits = frames;
    for (std::size_t c = 0; c < outputs.size() && c < feed->channels(); ++c) fits = std::min(fits, outputs[c].size());
    feed->fill(outputs, fits);
  };

  // Both arms give a temporary here, so the reference holds a copy of the opener that lives until
  // the render returns.
  const UnitOpener& open = seams.open ? seams.open : UnitOpener(&IsolatedVoiceJob::open_unit);
  std::unique_ptr<VoiceIsolationUnit> unit = TRY(open(channels, high_quality, std::move(input)));
  // An opener may succeed and still hand back a null pointer, which is reported as a rendering
  // failure.
  if (!unit) return unexpected(render_failed());
  const std::int64_t reported = unit->reported_latency();
  // Zero means no latency was reported, so the mode's default stands in; the front trim and the
  // drain length both depend on this value.
  const std::int64_t latency = reported > 0 ? reported : high_quality ? kHighQualityLatency : kNormalLatency;

  std::error_code ignored;
  fs::remove(destination, ignored);
  auto created = av::audio::create_file(destination, av::audio::FileSampleFormat::Int16, channels, kRate);
  if (!created) return unexpected(MediaError::failed(std::move(created).error()));
  std::unique_ptr<av::audio::AudioFileWriting> writer = std::move(created).value();

  std::vector<std::vector<float>> outputs(channels, std::vector<float>(kBlock));
  std::vector<float> interleaved;
  std::int64_t rendered = 0;  // frames asked of the unit and rendered so far
  std::int64_t written = 0;
  int stalls = 0;
  std::size_t chunks = 0;

  while (true) {
    std::int64_t ask = static_cast<std::int64_t>(kBlock);
    // The total is known only once a pull has run past the input's end; until then full blocks are
    // asked for. With 10000 input frames and a latency of 3665, three blocks render 12288 frames,
    // the end becomes 13665, and the last ask is 1377.
    if (const std::optional<std::uint64_t> total = feed->ended()) {
      const std::int64_t end = saturating_add(static_cast<std::int64_t>(*total), latency);
      if (rendered >= end) break;
      ask = std::min(end - rendered, ask);
    }

    const RenderStep step = TRY(unit->render(static_cast<std::size_t>(ask), outputs));
    const auto* done = std::get_if<RenderStep::Rendered>(&step.value);
    if (std::holds_alternative<RenderStep::Errored>(step.value)) return unexpected(render_failed());
    if (!done && !std::holds_alternative<RenderStep::Stalled>(step.value)) return unexpected(stopped_unexpectedly());
    // A block of no frames moves nothing on, so it counts as a stall: otherwise a unit that keeps answering
    // empty blocks would hold the job forever.
    if (!done || done->frames == 0) {
      // Counted before the comparison, so 1000 stalls in a row pass and the next one fails without
      // another cancellation check. The rendered count stays put, so no frames are skipped by a
      // retry.
      if (++stalls > kStallLimit) return unexpected(stalled());
      TRY(context.check_cancellation());
      continue;
    }

    const std::size_t n = done->frames;
    // The unit gets the vectors themselves and names its own frame count, so the count is checked
    // before anything is read from them.
    for (const std::vector<float>& channel : outputs)
      if (n > channel.size()) return unexpected(stopped_unexpectedly());
    const auto frames = static_cast<std::int64_t>(n);
    // Drops the delay even when it spans blocks: a latency of 9000 skips 4096, 4096 and then 808
    // frames.
    const std::int64_t skip = std::clamp<std::int64_t>(latency - rendered, 0, frames);
    std::int64_t keep = frames - skip;
    // Asked again because the render call just made may have reached the input's end; the cap
    // keeps the unit's tail from making the voice longer than its input.
    if (const std::optional<std::uint64_t> total = feed->ended())
      keep = std::min(keep, std::max<std::int64_t>(static_cast<std::int64_t>(*total) - written, 0));
    if (keep > 0) {
      std::vector<std::span<const float>> planar(outputs.begin(), outputs.end());
      interleaved.resize(static_cast<std::size_t>(keep) * channels);
      av::audio::interleave(planar, static_cast<std::size_t>(skip), static_cast<std::size_t>(keep), interleaved);
      if (auto wrote = writer->write(interleaved); !wrote) return unexpected(MediaError::failed(wrote.error()));
      written += keep;
    }

    // Stalls don't reach this count. An unknown duration (NaN) fails the comparison below, so no
    // progress is reported for it.
    if (++chunks % kReportEvery == 0) {
      TRY(context.check_cancellation());
      if (duration > 0) context.progress(static_cast<double>(written) / expected_frames);
    }
    // The input callback returns nothing, so a decoding failure during the pull surfaces only
    // here, after that block has been written.
    if (std::optional<MediaError> failed = feed->take_error()) return unexpected(std::move(*failed));
    rendered = saturating_add(rendered, frames);
    stalls = 0;
  }

  const std::int64_t shortfall = expected - written;
  // The limit is exclusive: 47999 missing frames are filled, 48000 are not. A shortfall of 24000
  // is written as five blocks of 4096 and one of 3520.
  if (shortfall > 0 && shortfall < kPadLimit) {
    std::vector<float> silence;
    while (written < expected) {
      const std::int64_t count = std::min<std::int64_t>(expected - written, static_cast<std::int64_t>(kBlock));
      silence.assign(static_cast<std::size_t>(count) * channels, 0.0f);
      if (auto wrote = writer->write(silence); !wrote) return unexpected(MediaError::failed(wrote.error()));
      written += count;
    }
  }

  unit.reset();
  // Finishing can fail even when every write succeeded, so the frame count is returned only after
  // it.
  if (auto finished = writer->finish(); !finished) return unexpected(MediaError::failed(finished.error()));
  return static_cast<std::uint64_t>(written);
}

}  // namespace corvelin
