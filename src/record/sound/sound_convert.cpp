/*
 * Turns timed chunks of any rate and channel count into stereo chunks at 48 kHz. `push` mixes down
 * to two channels, then either passes the sound through or buffers it and resamples whatever has
 * enough input around it. Input and output frames are numbered from the start of a run; `base_` is
 * the number of the first buffered input frame and `count_` that of the next output frame. A jump
 * in time ends the run through `flush`, which a caller also needs at the end of the sound to get
 * the held-back tail.
 */
#include "record/sound/sound_convert.h"

#include <algorithm>
#include <cmath>

#include "record/take/take_clock.h"

namespace corvelin::record::sound {
namespace {

constexpr std::uint32_t kOutputRate = 48'000;
constexpr int kHalfTaps = 16;
constexpr float kMinus3dB = 0.70710677f;

}  // namespace

// `x` must hold at least `channels` samples. With six to eight channels x[3] is left out, and
// beyond eight only the first two are kept. Sums aren't scaled down: six full-scale channels reach
// about 2.41.
std::pair<float, float> downmix_frame(std::span<const float> x, unsigned channels) {
  constexpr float k = kMinus3dB;
  switch (channels) {
    case 0: return {0.0f, 0.0f};
    case 1: return {x[0], x[0]};
    case 2: return {x[0], x[1]};
    case 3: return {x[0] + k * x[2], x[1] + k * x[2]};
    case 4: return {x[0] + k * x[2], x[1] + k * x[3]};
    case 5: return {x[0] + k * (x[2] + x[3]), x[1] + k * (x[2] + x[4])};
    case 6: return {x[0] + k * (x[2] + x[4]), x[1] + k * (x[2] + x[5])};
    case 7: return {(x[0] + k * (x[2] + x[4])) + k * k * x[6], (x[1] + k * (x[2] + x[5])) + k * k * x[6]};
    case 8: return {x[0] + k * (x[2] + x[4] + x[6]), x[1] + k * (x[2] + x[5] + x[7])};
    default: return {x[0], x[1]};
  }
}

std::vector<float> downmix(std::span<const float> samples, unsigned channels) {
  if (channels == 2) return {samples.begin(), samples.end()};
  const unsigned width = std::max(channels, 1u);
  const std::size_t frames = samples.size() / width;
  std::vector<float> stereo;
  stereo.reserve(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const auto [left, right] = downmix_frame(samples.subspan(f * width, width), width);
    stereo.push_back(left);
    stereo.push_back(right);
  }
  return stereo;
}

SoundConverter::SoundConverter(std::uint32_t rate, std::uint16_t channels)
    : rate_(std::max<std::uint32_t>(rate, 1)), channels_(std::max<std::uint16_t>(channels, 1)) {
  // At 48 kHz `resampler_` stays empty, which is what makes `push` pass sound through.
  if (rate_ != kOutputRate) resampler_ = av::audio::Resampler::with_filter(kHalfTaps, rate_, kOutputRate, 0.9, 9);
}

// Where an output frame falls among the input frames: at 44.1 kHz, output frame 160 lies at input
// 147.
double SoundConverter::position(std::int64_t output_frame) const {
  return static_cast<double>(output_frame) * rate_ / kOutputRate;
}

// Counts from the last anchor at or before the frame, so times follow those given to `push` rather
// than drifting with the nominal rate.
Time SoundConverter::stamp_of(std::int64_t output_frame) const {
  if (anchors_.empty()) return Time{};
  const double x = position(output_frame);
  const Anchor* anchor = &anchors_.front();
  for (const Anchor& candidate : anchors_) {
    if (static_cast<double>(candidate.input) > x) break;
    anchor = &candidate;
  }
  return anchor->time + take_time_of_seconds((x - static_cast<double>(anchor->input)) / rate_);
}

void SoundConverter::produce_until(std::int64_t end, std::vector<SoundChunk>& out) {
  if (end <= count_) return;
  const std::int64_t first = count_;
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(end - count_) * 2);
  float frame[2];
  for (; count_ < end; ++count_) {
    resampler_->frame(count_, buffer_, base_, 2, frame);
    samples.push_back(frame[0]);
    samples.push_back(frame[1]);
  }
  out.push_back({std::move(samples), stamp_of(first)});
}

std::vector<SoundChunk> SoundConverter::push(std::span<const float> samples, Time time) {
  std::vector<float> stereo = downmix(samples, channels_);
  const std::size_t frames = stereo.size() / 2;
  // `downmix` copies two-channel input whole, so an odd last sample is cut here to keep left and
  // right in step.
  stereo.resize(frames * 2);

  std::vector<SoundChunk> out;
  const double t = time.seconds();
  // Up to 2 ms of jitter continues the run. After 480 frames at 48 kHz stamped 1.000 s, 1.011 s
  // carries on but 1.013 s flushes, so sound from both sides of a hole is never blended. `flush`
  // clears `expected_`, hence it is set afterwards.
  if (expected_ && std::abs(t - *expected_) > 0.002) out = flush();
  expected_ = t + static_cast<double>(frames) / rate_;

  if (!resampler_) {
    if (!stereo.empty()) {
      started_ = true;
      out.push_back({std::move(stereo), time});
    }
    return out;
  }

  started_ = true;
  if (frames > 0) {
    // The anchor goes in before the buffer grows, as it must carry the number of this chunk's
    // first frame.
    anchors_.push_back({input_end(), time});
    buffer_.insert(buffer_.end(), stereo.begin(), stereo.end());
  }
  // An output frame is made once every input frame its window reaches has arrived.
  std::int64_t end = count_;
  while (static_cast<std::int64_t>(std::floor(position(end))) + kHalfTaps + 1 <= input_end()) ++end;
  // For a first push of 441 frames at 44.1 kHz this makes 463 frames; the other 17 wait for more
  // input or `flush`.
  produce_until(end, out);

  while (anchors_.size() >= 2 && position(count_) >= static_cast<double>(anchors_[1].input)) anchors_.pop_front();
  // The oldest input frame the next output still reaches. In that example it is 425 - 15 = 410, so
  // 410 frames go and 31 stay. Early in a run it is negative, which the max with `base_` turns
  // into dropping nothing.
  const std::int64_t needed = static_cast<std::int64_t>(std::floor(position(count_))) - kHalfTaps + 1;
  const std::int64_t drop = std::min(static_cast<std::int64_t>(buffer_.size() / 2), std::max(base_, needed) - base_);
  buffer_.erase(buffer_.begin(), buffer_.begin() + drop * 2);
  base_ += drop;
  return out;
}

std::vector<SoundChunk> SoundConverter::flush() {
  std::vector<SoundChunk> out;
  if (resampler_ && started_) {
    // Rounds up so the output covers all the input: 441 frames at 44.1 kHz end at output frame
    // 480. This must come before the clearing below, since stamping needs the anchors.
    const auto last = static_cast<std::int64_t>(std::ceil(static_cast<double>(input_end()) * kOutputRate / rate_));
    produce_until(last, out);
  }
  started_ = false;
  anchors_.clear();
  buffer_.clear();
  expected_.reset();
  base_ = 0;
  count_ = 0;
  return out;
}

}  // namespace corvelin::record::sound
