/*
 * Reads recordings as 8 kHz mono sound and finds how one lies against another in time. Loading
 * tries the sound reader, which feeds timed chunks through a resampler, before it turns to ffmpeg.
 * Matching makes one coarse search, whose offset decides where the two overlap and where each
 * finer window looks. A line through the windows' offsets gives the final offset and the drift; if
 * no window measures well, the coarse offset stands.
 */
#include "media/sound/sync/sound_sync.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/numeric/saturating.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/sync/correlate.h"
#include "media/sound/sync/sound_sync_resampler.h"

namespace corvelin::sound_sync {
namespace {

constexpr double kRate = SoundSyncResampler::kOutputRate;
constexpr double kCoarseRate = kRate / kDecimation;
constexpr double kMostCoarseLag = 5;  // seconds
constexpr double kWindowScore = 8;
// Two coarse signals longer than this together would need a transform beyond the largest; each is then cut to
// half of it.
constexpr std::size_t kCoarseTotal = std::size_t{1} << kLargestTransformLog2;

std::string file_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return {};
  return project_folder::path_text(name);
}

SoundSyncMatch match_sounds(const SyncSound& reference, const SyncSound& other, const std::string& reference_name,
                            const std::string& other_name) {
  const std::vector<float> reference_coarse = decimate(reference.samples);
  const std::vector<float> other_coarse = decimate(other.samples);
  std::span<const float> a = reference_coarse;
  std::span<const float> b = other_coarse;
  if (a.size() + b.size() > kCoarseTotal) {
    // Only the coarse search is cut: refine still gets the whole 8 kHz sound, and the overlap
    // comes from the full durations. Two halves of 2^25 samples just fill the largest transform.
    a = a.first(std::min(a.size(), kCoarseTotal / 2));
    b = b.first(std::min(b.size(), kCoarseTotal / 2));
    // 2^25 samples at 2 kHz.
    fmt::print(stderr,
               "corvelin-media: sound sync: {} and {} are long, so the coarse search uses their first 4.6 hours\n",
               reference_name, other_name);
  }
  const auto a_length = static_cast<std::int64_t>(a.size());
  const auto b_length = static_cast<std::int64_t>(b.size());
  const double shorter = static_cast<double>(std::min(a_length, b_length)) / kCoarseRate;
  // The least overlap a lag must leave, so that a few samples meeting at the ends can't win: half
  // the shorter recording, at most 5 s. For 60 s and 30 s it is 10,000 samples, and the lags run
  // from -50,000 to 110,000.
  const auto most_lag = saturating_cast<std::int64_t>(std::min(shorter * 0.5, kMostCoarseLag) * kCoarseRate);
  const std::optional<CorrelationPeak> coarse =
      correlate(a, b, LagWindow{most_lag - b_length, a_length - most_lag}, std::nullopt, kCoarseRate, 150, 900);
  if (!coarse || coarse->score < kMatchScore)
    return SoundSyncNoMatch{other_name, reference_name, coarse ? coarse->score : 0.0};

  // The lag counts how much later the sound comes in the reference, hence the minus. With both
  // starts at 0, a lag of 4,000 gives an offset of -2 s; recordings of 60 s and 30 s then overlap
  // from 2 s to 32 s on the reference's timeline.
  const double coarse_offset = other.start - reference.start - coarse->lag / kCoarseRate;
  const double s = std::max(reference.start, other.start - coarse_offset);
  const double t = std::min(reference.start + reference.duration, other.start + other.duration - coarse_offset);
  const double d = t - s;
  const std::int64_t windows = window_count(d);
  // An overlap of 30 s makes 4 windows of 7.5 s. One under about 4 s makes windows too short for
  // refine, so no points are gathered.
  const double w = d / static_cast<double>(windows);
  std::vector<SyncPoint> points;
  for (std::int64_t i = 0; i < windows; ++i) {
    const double from = s + static_cast<double>(i) * w;
    const std::optional<WindowOffset> measured = refine(reference, other, from, w, coarse_offset);
    // The offset is credited to the window's middle because drift changes it from one end to the
    // other.
    if (measured && measured->score >= kWindowScore) points.push_back({from + w / 2, measured->offset});
  }

  SoundSyncFit result;
  result.overlap_start = s;
  result.overlap_end = t;
  result.score = coarse->score;
  if (const std::optional<SyncLine> line = fit(points)) {
    // The intercept is the offset at time 0, which may lie outside the overlap, so the line is
    // read at the overlap's middle.
    result.offset = line->intercept + line->slope * (s + t) / 2;
    result.drift = line->slope * d;
    // The span runs between window middles: the first and last of 4 windows are three quarters of
    // the overlap apart. A single point spans 0, so its drift of 0 is not marked reliable.
    result.drift_reliable = line->span >= d / 2;
  } else {
    result.offset = coarse_offset;
  }
  return result;
}

}  // namespace

std::string SoundSyncNoMatch::text() const {
  return fmt::format(
      "{} doesn't line up with {} by sound: the best match scores {:.0f}, and a real one scores over {:.0f}. Check "
      "they recorded the same moment and both have sound.",
      other, reference, score, kMatchScore);
}

Result<SoundSyncRecording, MediaError> SoundSync::read_with_platform(const std::filesystem::path& path) {
  av::audio::AudioReader reader = TRY(av::audio::AudioReader::open(path, std::nullopt, 1u, std::nullopt));
  const double rate = reader.sample_rate();
  const auto source_rate = std::max<std::uint32_t>(round_half_away<std::uint32_t>(rate), 1);
  const double duration = reader.duration();
  // An unknown duration limits nothing; a known one is only a target, never reserved ahead of the sound.
  const std::optional<std::uint64_t> expected =
      std::isfinite(duration) ? std::optional(round_half_away<std::uint64_t>(std::max(duration * kRate, 0.0)))
                              : std::nullopt;
  std::optional<SoundSyncResampler> resampler = SoundSyncResampler::create(source_rate, expected);
  if (!resampler)
    return unexpected(MediaError::failed(
        fmt::format("The sound of {} comes at {} Hz, which sound sync can't read.", file_name(path), source_rate)));

  // Chunks are placed by their timestamps, counted in source samples, so gaps become silence and
  // repeated stretches are dropped: 3/2 s at 48,000 Hz is position 72,000.
  const auto consume = [&](std::span<const float> samples, std::uint64_t frames,
                           av::audio::MediaTime time) -> Result<void, MediaError> {
    std::int64_t position = 0;
    if (time.valid && time.timescale != 0)
      position = round_half_away<std::int64_t>(static_cast<double>(time.value) / static_cast<double>(time.timescale) *
                                               static_cast<double>(source_rate));
    resampler->place(samples.first(static_cast<std::size_t>(std::min<std::uint64_t>(frames, samples.size()))),
                     position);
    return {};
  };
  while (TRY(reader.next(consume))) {
  }
  // finish must follow the last chunk, as it makes the outputs still waiting for later samples.
  // The start is 0 because a late first chunk already has zeros before it.
  return SoundSyncRecording{file_name(path), resampler->finish(), 0, duration};
}

Result<SoundSyncRecording, MediaError> SoundSync::read_with_ffmpeg(const av::ffmpeg::FFmpeg& ffmpeg,
                                                                   const std::filesystem::path& path) {
  // Raw samples carry no header, so the rate, channel count and sample format asked for here must
  // agree with kRate and the decoding below.
  const std::string bytes =
      TRY(av::ffmpeg::execute(ffmpeg.path, {"-v", "error", "-nostdin", "-i", project_folder::path_string(path), "-vn",
                                            "-map", "0:a:0", "-ac", "1", "-ar", "8000", "-f", "f32le", "-"}));
  // Little-endian 32-bit floats; a trailing partial sample is dropped.
  std::vector<float> samples(bytes.size() / 4);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Joining the bytes by shifts works on a host of either byte order: 00 00 80 3F becomes
    // 0x3F800000, which is 1.0.
    const unsigned char* b = data + 4 * i;
    samples[i] = std::bit_cast<float>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  }
  const double duration = static_cast<double>(samples.size()) / kRate;
  return SoundSyncRecording{file_name(path), std::move(samples), 0, duration};
}

Result<SoundSyncRecording, MediaError> SoundSync::load(const std::filesystem::path& path) {
  Result<SoundSyncRecording, MediaError> platform = read_with_platform(path);
  if (platform) return platform;
  if (std::holds_alternative<MediaError::NotApplicable>(platform.error().value)) return platform;
  // Looked up at every read, so the variable is honoured as it stands now.
  const std::optional<av::ffmpeg::FFmpeg> ffmpeg = av::ffmpeg::FFmpeg::locate_here();
  // Without ffmpeg the reader's own error is returned; with it, ffmpeg's result replaces that
  // error even when it fails too.
  if (!ffmpeg) return platform;
  return read_with_ffmpeg(*ffmpeg, path);
}

SoundSyncMatch match_recordings(const SoundSyncRecording& reference, const SoundSyncRecording& other) {
  return match_sounds(SyncSound{reference.samples, reference.start, reference.duration},
                      SyncSound{other.samples, other.start, other.duration}, reference.name, other.name);
}

}  // namespace corvelin::sound_sync
