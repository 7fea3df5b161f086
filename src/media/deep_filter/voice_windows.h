#pragma once
// The levels a denoise render measures its voice by: the mean square of every whole 50 ms window of the source
// before any gain, and of the denoised output at the source's level. From them come the noise floor (the
// quietest tenth of the windows), which windows hold voice, how far the voice stands above the floor and how much
// of its energy the denoiser kept.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::deep_filter {

// Frames in one measuring window: 50 ms at 48 kHz.
inline constexpr std::size_t kWindowFrames = 2400;

// Cuts interleaved sound that arrives in chunks of any size into whole windows and appends each window's mean
// square over all its samples of all channels; the frames of an unfinished window wait for the next chunk, and a
// part-window left at the end is never measured.
class WindowLevels {
 public:
  explicit WindowLevels(std::size_t channels, std::size_t window_frames = kWindowFrames);

  // `samples` holds whole frames of the channel count.
  void add(std::span<const float> samples, std::vector<double>& levels);

 private:
  std::size_t window_samples_;
  std::size_t filled_ = 0;  // samples of the unfinished window
  double sum_ = 0;
};

struct VoiceWindows {
  std::vector<double> before;  // the source's windows as decoded
  std::vector<double> after;   // the denoised output's windows, at the source's level

  // The mean of the quietest tenth of `before` (at least one window); none without windows.
  std::optional<double> floor() const;
  // The indices of `before`, ascending, whose level is above 0 and at least `threshold`.
  std::vector<std::size_t> voiced(double threshold) const;
  // dB of voice energy the output kept over the windows 6 dB above the floor (never lower than 40 dB below the
  // loudest window); 0 is all kept, negative is lost.
  std::optional<double> voice_kept_db() const;
  // dB the mean of the windows 15 dB above the floor (never lower than 40 dB below the loudest) stands above it.
  std::optional<double> voice_over_floor_db() const;
};

// 10·log10 of the level, with levels below 1e-30 (and NaN) counted as 1e-30.
double level_db(double level);

}  // namespace corvelin::deep_filter
