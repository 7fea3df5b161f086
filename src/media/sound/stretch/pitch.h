#pragma once
// Pitch shifting by a ratio that may change over time, without changing the duration: a phase vocoder that
// moves each spectral peak, with the bins around it, to its new frequency. `render` writes a clip's shifted
// sound to a stereo 48 kHz CAF file of 32-bit floats.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/sound/dsp/fft.h"
#include "media/sound/stretch/phase_vocoder.h"

namespace corvelin::av::audio {

// Chooses the pitch renderer: off, the platform's slot; on, the own renderer. Off at start; nothing in the
// system turns it on. On Linux the platform slot runs the own renderer too. Read with acquire ordering.
inline std::atomic<bool> PORTABLE_PITCH{false};

}  // namespace corvelin::av::audio

namespace corvelin::av::audio::pitch {

// Takes interleaved frames; an error ends the shift.
using Sink = std::function<Result<void, std::string>(std::span<const float>)>;
// The frequency ratio at an absolute frame.
using RatioAt = std::function<double(std::int64_t)>;

class Shifter {
 public:
  explicit Shifter(std::size_t channels);

  // The windowed 2048-frame spectrum of one channel of interleaved `samples` from frame `position`,
  // zero-padded to 8192 points.
  vocoder::Spectrum spectrum(std::span<const float> samples, std::int64_t position, std::size_t channel);

  // Adds the synthesis frame of one channel at frame p, shifted by `ratio`, into `buffer` (interleaved,
  // holding frames from `first` on); frames before `first` are left out.
  void add_frame(const vocoder::SoundView& sound, std::int64_t p, double ratio, std::size_t channel,
                 std::vector<double>& buffer, std::int64_t first);

  std::size_t channels() const { return channels_; }

 private:
  dsp::Fft fft_;
  double gain_;
  std::size_t channels_;
  std::vector<std::vector<double>> rotations_;  // per channel, per bin

  std::vector<float> scratch_;
  std::vector<double> magnitudes_;
  std::vector<std::size_t> peaks_;
  std::vector<double> out_re_;
  std::vector<double> out_im_;
  std::vector<float> synth_re_;
  std::vector<float> synth_im_;
};

// Shifts the whole interleaved input and hands exactly `total_frames` frames, in order, to `sink`. Gives the
// sink's first error, or success. A ratio that isn't a positive number counts as 1.
Result<void, std::string> shift(std::span<const float> samples, std::size_t channels, std::int64_t total_frames,
                                const RatioAt& ratio, const Sink& sink);

// One pitch-shift render.
struct PitchJob {
  std::vector<float> samples;               // the whole source, interleaved stereo at 48 kHz
  std::filesystem::path path;               // the CAF file to write
  std::function<double(double)> semitones;  // of a time in seconds
  double origin = 0;                        // the time of rendered frame 0
  double earliest = 0;                      // the curve is never asked before this time
  std::uint64_t pre_roll = 0;               // leading frames rendered but not written
  std::uint64_t frames = 0;                 // frames written
};

// The ratio 2^(semitones / 12) of the job's curve at rendered frame r, asked at max(earliest, origin + r / 48000).
double job_ratio(const PitchJob& job, std::int64_t r);

// Writes the job's shifted sound; success or the message of what failed. On failure the unfinished file is
// left for the caller to discard.
Result<void, std::string> render(const PitchJob& job);

}  // namespace corvelin::av::audio::pitch
