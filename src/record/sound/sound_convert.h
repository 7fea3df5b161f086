#pragma once
// Every sound source of a take hands over the same kind of sound: interleaved stereo 32-bit floats at 48 kHz in
// chunks, each with the host-clock time of its first frame. The converter turns a device's buffers (any channel
// count, any rate, times that may jump) into such chunks. Across a resampled stretch each chunk's time is
// measured from the latest buffer boundary before the sound it was made from, so a buffer's time error never
// spreads; a jump of more than 2 ms between buffers, or the end of a capture, flushes what the filter holds back.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/time/time.h"
#include "media/sound/dsp/convert.h"

namespace corvelin::record::sound {

// Interleaved stereo at 48 kHz and the time of its first frame.
struct SoundChunk {
  std::vector<float> samples;
  Time time;
  friend bool operator==(const SoundChunk&, const SoundChunk&) = default;
};

// One frame of `channels` samples as left and right: the front pair, the centre and the surrounds at -3 dB
// (k = 0.70710677); the fourth channel of a six- or eight-channel frame (the low-frequency one) is left out, and
// a frame of nine or more channels keeps its first two.
std::pair<float, float> downmix_frame(std::span<const float> frame, unsigned channels);

// Whole frames of `channels` samples as stereo; two channels are copied as they are.
std::vector<float> downmix(std::span<const float> samples, unsigned channels);

class SoundConverter {
 public:
  // Resamples (16 taps a side, cut off at 0.9 of the lower Nyquist frequency, Kaiser beta 9) unless `rate` is
  // 48 kHz; a channel count of 0 counts as 1 and a rate of 0 as 1 Hz.
  SoundConverter(std::uint32_t rate, std::uint16_t channels);

  // The chunks this buffer completes, after those of a flush when its time jumped from where the previous buffer
  // ended.
  std::vector<SoundChunk> push(std::span<const float> samples, Time time);
  // What the filter still holds, the input past its end taken as silence; then starts afresh.
  std::vector<SoundChunk> flush();
  // The time of output frame n since the last restart.
  Time stamp_of(std::int64_t output_frame) const;

  std::uint32_t rate() const { return rate_; }
  std::uint16_t channels() const { return channels_; }

 private:
  struct Anchor {
    std::int64_t input = 0;  // the input frame that began a buffer
    Time time;
  };

  double position(std::int64_t output_frame) const;
  std::int64_t input_end() const { return base_ + static_cast<std::int64_t>(buffer_.size() / 2); }
  // Output frames from count_ up to (not including) `end`, as one chunk when there are any.
  void produce_until(std::int64_t end, std::vector<SoundChunk>& out);

  std::uint32_t rate_;
  std::uint16_t channels_;
  std::optional<av::audio::Resampler> resampler_;
  bool started_ = false;
  std::optional<double> expected_;  // seconds at which the next buffer should begin
  std::deque<Anchor> anchors_;
  std::vector<float> buffer_;  // stereo input frames the filter still needs, from input frame base_ on
  std::int64_t base_ = 0;
  std::int64_t count_ = 0;  // output frames made since the last restart
};

}  // namespace corvelin::record::sound
