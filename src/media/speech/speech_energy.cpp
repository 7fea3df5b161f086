#include "media/speech/speech_energy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/numeric/saturating.h"
#include "core/time/time.h"

namespace corvelin {
namespace {

constexpr double kReadRate = 32'000;
constexpr double kFrameSeconds = 0.01;
constexpr double kHighCutoff = 4'000;
constexpr float kSilentDb = -120;
constexpr double kQuietestRms = 0.000001;

// The root mean square of a frame, summed in double (four partial sums, so the loop vectorises).
double rms(std::span<const float> frame) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::size_t i = 0;
  for (; i + 4 <= frame.size(); i += 4) {
    s0 += static_cast<double>(frame[i]) * static_cast<double>(frame[i]);
    s1 += static_cast<double>(frame[i + 1]) * static_cast<double>(frame[i + 1]);
    s2 += static_cast<double>(frame[i + 2]) * static_cast<double>(frame[i + 2]);
    s3 += static_cast<double>(frame[i + 3]) * static_cast<double>(frame[i + 3]);
  }
  for (; i < frame.size(); ++i) s0 += static_cast<double>(frame[i]) * static_cast<double>(frame[i]);
  return std::sqrt(((s0 + s1) + (s2 + s3)) / static_cast<double>(frame.size()));
}

std::vector<float> frame_levels(std::span<const float> samples, std::size_t hop) {
  const std::size_t frames = samples.size() / hop;
  std::vector<float> levels(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double r = rms(samples.subspan(i * hop, hop));
    levels[i] = r > kQuietestRms ? static_cast<float>(20 * std::log10(r)) : kSilentDb;
  }
  return levels;
}

// The 4 kHz cookbook high-pass twice, in double, each pass storing 32-bit floats. Both passes run in one loop:
// the second takes each stored output of the first as it is made, so the two recursions run side by side.
class HighPass {
 public:
  explicit HighPass(double sample_rate) {
    const double w = 2 * std::numbers::pi * kHighCutoff / sample_rate;
    const double cos_w = std::cos(w);
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double a0 = 1 + alpha;
    b0_ = (1 + cos_w) / 2 / a0;
    b1_ = -(1 + cos_w) / a0;
    b2_ = b0_;
    a1_ = -2 * cos_w / a0;
    a2_ = (1 - alpha) / a0;
  }

  float next(float sample) {
    const double x = sample;
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    const double u = static_cast<float>(y);
    const double v = b0_ * u + b1_ * u1_ + b2_ * u2_ - a1_ * v1_ - a2_ * v2_;
    u2_ = u1_;
    u1_ = u;
    v2_ = v1_;
    v1_ = v;
    return static_cast<float>(v);
  }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;  // first pass
  double u1_ = 0, u2_ = 0, v1_ = 0, v2_ = 0;  // second pass
};

// The high levels frame by frame, filtering one frame at a time rather than the whole sound at once.
std::vector<float> high_frame_levels(std::span<const float> samples, double sample_rate, std::size_t hop) {
  HighPass filter(sample_rate);
  const std::size_t frames = samples.size() / hop;
  std::vector<float> levels(frames);
  std::vector<float> frame(hop);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t k = 0; k < hop; ++k) frame[k] = filter.next(samples[i * hop + k]);
    const double r = rms(frame);
    levels[i] = r > kQuietestRms ? static_cast<float>(20 * std::log10(r)) : kSilentDb;
  }
  return levels;
}

}  // namespace

Result<SpeechEnergy, MediaError> SpeechEnergy::read(const std::filesystem::path& path, double start, double end,
                                                    std::optional<av::audio::SoundBackend> backend) {
  const bool finite = std::isfinite(start) && std::isfinite(end);
  start = std::fmax(start, 0.0);
  if (!finite || end <= start) return SpeechEnergy{{}, {}, start};

  const Time from = Time::from_seconds(start);
  const std::int64_t first = round_half_away<std::int64_t>(start * 48'000);
  const std::int64_t last = round_half_away<std::int64_t>(end * 48'000);
  const TimeRange range{from, Time{saturating_mul(saturating_sub(last, first), Time::per_sample_48k)}};
  av::audio::AudioReader reader = TRY(av::audio::AudioReader::open_with(
      backend ? *backend : av::audio::current_sound_backend(), path, kReadRate, 1, range));

  // The buffer grows with what arrives, never past the range's length: the range comes from callers and may
  // reach far beyond the file, and zeros ahead of any sound would only be measured as silence that never was.
  const auto length =
      static_cast<std::size_t>(std::max<std::int64_t>(0, round_half_away<std::int64_t>((end - start) * kReadRate)));
  std::vector<float> buffer;
  std::size_t written = 0;
  const auto consume = [&](std::span<const float> samples, std::uint64_t frames,
                           av::audio::MediaTime time) -> Result<void, MediaError> {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, samples.size()));
    std::int64_t position = 0;
    if (time.valid && time.timescale != 0) {
      const double t = static_cast<double>(time.value) / static_cast<double>(time.timescale);
      position = round_half_away<std::int64_t>((t - start) * kReadRate);
    }
    // Samples before the range's start are dropped.
    std::size_t skip = 0;
    if (position < 0) {
      const auto before = static_cast<std::uint64_t>(-(position + 1)) + 1;
      skip = static_cast<std::size_t>(std::min<std::uint64_t>(before, count));
      position = 0;
    }
    const auto at = static_cast<std::uint64_t>(position);
    if (at >= length || skip >= count) return {};
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count - skip, length - at));
    const std::size_t to = static_cast<std::size_t>(at) + take;
    if (buffer.size() < to) buffer.resize(to, 0.0f);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(skip), take,
                buffer.begin() + static_cast<std::ptrdiff_t>(at));
    written = std::max(written, to);
    return {};
  };
  while (true) {
    Result<bool, MediaError> more = reader.next(consume);
    if (!more) {
      reader.cancel();
      return unexpected(std::move(more).error());
    }
    if (!*more) break;
  }
  reader.cancel();
  return from_samples(std::span<const float>(buffer).first(std::min(written, buffer.size())), kReadRate, start);
}

SpeechEnergy SpeechEnergy::from_samples(std::span<const float> samples, double sample_rate, double start) {
  const auto hop =
      static_cast<std::size_t>(std::max<std::int64_t>(1, round_half_away<std::int64_t>(sample_rate * kFrameSeconds)));
  SpeechEnergy energy;
  energy.start = start;
  energy.levels = frame_levels(samples, hop);
  if (sample_rate * 0.45 > kHighCutoff)
    energy.high_levels = high_frame_levels(samples, sample_rate, hop);
  else
    energy.high_levels.assign(energy.levels.size(), kSilentDb);
  return energy;
}

std::vector<float> SpeechEnergy::high_pass(std::span<const float> samples, double sample_rate) {
  HighPass filter(sample_rate);
  std::vector<float> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = filter.next(samples[i]);
  return out;
}

}  // namespace corvelin
