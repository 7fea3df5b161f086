#pragma once
// Two small converters of interleaved float sound: a sample-rate converter with a Kaiser-windowed sinc read from
// a table (512 steps per input frame, linearly interpolated), which computes one output frame at a time from an
// input window the caller keeps; and the channel-count mapping of a block.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::av::audio {

class Resampler {
 public:
  static constexpr int steps = 512;       // table entries per input frame
  static constexpr int max_channels = 8;  // channels beyond these are not produced

  // The built-in filter for the rate pair.
  static Resampler create(double from_rate, double to_rate);
  // The caller's filter: `cutoff` a fraction of the input's Nyquist frequency (scaled down when decimating),
  // `beta` the Kaiser parameter; phase and offsets 0.
  static Resampler with_filter(int half_width, double from_rate, double to_rate, double cutoff, double beta);

  // Output frame `n` into `out` (min(channels, 8) values), from `input` whose first frame has index
  // `input_first`. Taps outside the input, or before the first counted frame, are silence that keeps its weight.
  void frame(std::int64_t n, std::span<const float> input, std::int64_t input_first, int channels,
             std::span<float> out) const;

  const std::vector<double>& table() const { return table_; }
  double from_rate() const { return from_rate_; }
  double to_rate() const { return to_rate_; }
  double ratio() const { return ratio_; }
  int half_width() const { return half_width_; }
  double phase() const { return phase_; }
  std::int64_t first_input() const { return first_input_; }

  // Shifts of the input and output frame numbering, and the first input frame that counts (relative to
  // input_base); the callers choose them for their own windows.
  std::int64_t input_base = 0;
  std::int64_t output_base = 0;
  void set_first_input(std::int64_t first) { first_input_ = first; }

 private:
  Resampler(int half_width, double from_rate, double to_rate, double cutoff, double beta);

  std::vector<double> table_;
  // The table regrouped by phase: for each of the 513 positions r of an input frame's step, the entries
  // r + 512 m (m below the half width) with their steps to the next entry, as (entry, step) pairs; and per
  // position the sums of the entries and of the steps, so a frame's weight costs one multiply.
  std::vector<double> by_phase_;
  std::vector<double> phase_sums_;
  double from_rate_;
  double to_rate_;
  double ratio_;
  int half_width_;
  double phase_ = 0;
  std::int64_t first_input_ = 0;
};

// The samples as `to` channels: a copy when the counts agree or `from` is 0; else whole frames only, with mono
// fanned out, stereo to mono as (left + right) / sqrt(2), more to mono as the first channel, and otherwise the
// common channels copied and extra ones silent.
std::vector<float> map_channels(std::span<const float> samples, std::uint32_t from, std::uint32_t to);

}  // namespace corvelin::av::audio
