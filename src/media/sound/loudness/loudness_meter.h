#pragma once
// Programme loudness after ITU-R BS.1770-4 and EBU R128: integrated loudness (LUFS), loudness range (LU, EBU
// Tech 3342) and true peak, measured as a stream. Callers push 32-bit float sound in calls of any length and
// read the figures whenever they like; reading leaves the meter as it was, and the figures do not depend on
// how the stream was cut into calls.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "media/sound/dsp/biquad.h"

namespace corvelin::loudness_meter {

// The loudness in LUFS of a K-weighted mean square summed over channels: minus infinity for 0, not a number below.
double loudness_of(double energy);

// A polyphase interpolator: `factor` runs of `taps` coefficients, phase 0's first, cut from a Hann-windowed
// sinc low-pass of factor × taps points whose cut-off is the input's Nyquist frequency, scaled so the whole
// prototype sums to `factor` (each phase to about 1).
std::vector<double> polyphase(std::size_t factor, std::size_t taps);

// The 4-times oversampling true-peak interpolator, shared with the limiter.
struct TruePeak {
  static constexpr std::size_t factor = 4;
  static constexpr std::size_t taps = 12;
  static constexpr std::size_t history = taps - 1;

  // polyphase(4, 12), built once per process on first use.
  static std::span<const double, factor * taps> coefficients();

  // For each of the n positions i, the largest magnitude of the four interpolated values of the window
  // x[i] … x[i + 11] (x[i + 11] the newest sample), or 0 when all of them are not numbers. x holds n + 11 values.
  static void interpolated_peaks(const double* x, std::size_t n, double* out);
};

// The three figures in the order callers report them.
struct LoudnessResult {
  double integrated;  // LUFS; minus infinity when no gating block passes the gates
  double true_peak;   // dBTP; minus infinity while the peak is 0
  double range;       // LU; 0 when fewer than two short-term windows pass the gates

  friend bool operator==(const LoudnessResult&, const LoudnessResult&) = default;
};

class LoudnessMeter {
 public:
  // K-weighting for the sample rate, BS.1770 channel weights (for exactly six channels: L, R, C, LFE, Ls, Rs
  // weighted 1, 1, 1, 0, 1.41, 1.41). No channels stops the program. Without `true_peak` the meter measures loudness
  // alone, its peak staying 0, for callers that read only the figures of loudness.
  static LoudnessMeter create(std::size_t channels, double sample_rate, bool true_peak = true);

  // frames interleaved frames; samples must hold at least frames × channels values (extra ones are ignored).
  void process_interleaved_frames(std::span<const float> samples, std::size_t frames);
  // One buffer per channel (another count stops the program); feeds as many frames as the shortest holds.
  void process_planar(std::span<const std::span<const float>> buffers);

  double integrated() const;
  double loudness_range() const;
  LoudnessResult result() const;

  // The means of every run of n consecutive values (count − n + 1 of them; none when there are fewer than n
  // values). Only the reported means are clamped at 0, never the running sum.
  static std::vector<double> windows(std::span<const double> values, std::size_t n);

  std::size_t channels() const { return channels_; }
  double sample_rate() const { return sample_rate_; }
  // Samples per 100 ms block.
  std::size_t block_len() const { return block_len_; }
  const dsp::BiquadSetupD& filter() const { return filter_; }
  std::span<const double> weights() const { return weights_; }
  // The weighted mean square of every completed 100 ms block, in time order.
  const std::vector<double>& blocks() const { return blocks_; }
  // The largest true-peak magnitude so far, linear (1.0 is full scale).
  double peak() const { return peak_; }

 private:
  LoudnessMeter(std::size_t channels, double sample_rate, bool true_peak);

  // Feeds frames frames whose channel c sample of frame f is starts[c][f × step].
  void feed(const float* const* starts, std::size_t step, std::size_t frames);

  std::size_t channels_;
  double sample_rate_;
  std::size_t block_len_;
  dsp::BiquadSetupD filter_;
  std::vector<double> filter_state_;  // channels × filter_.delay_length()
  std::vector<double> weights_;
  std::vector<double> block_sums_;
  std::size_t block_fill_ = 0;
  std::vector<double> blocks_;
  bool true_peak_;
  std::vector<double> peak_history_;  // channels × TruePeak::history, oldest first
  double peak_ = 0.0;
  // Working memory for one piece, kept so feeding allocates nothing.
  std::vector<double> scratch_;
  std::vector<const float*> starts_;
  std::vector<double*> weighted_;
};

}  // namespace corvelin::loudness_meter
