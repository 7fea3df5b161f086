#pragma once
// A phase vocoder that changes the duration of a known length of sound without changing its pitch: exactly
// `input_frames` frames in, exactly `output_frames` frames out. Output frame t is centred on input frame
// t × input_frames / output_frames, with no added latency. Input is discarded as soon as no later analysis can
// reach it and output is handed out the moment it is complete, so memory stays at a few windows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/sound/dsp/fft.h"
#include "media/sound/stretch/phase_vocoder.h"

namespace corvelin::av::audio::stretch {

class Stretch {
 public:
  Stretch(std::size_t channels, std::uint64_t input_frames, std::uint64_t output_frames);

  // Appends whole interleaved frames, in order. Frames past `input_frames` are silence to the stretcher and
  // are not kept, so feeding may stop there.
  void append(std::span<const float> samples);

  // The output frames that are complete, interleaved; possibly none. An empty result while `emitted` is
  // below `output_frames` means more input is needed.
  std::vector<float> pull();

  // The windowed 2048-frame spectrum of one channel from absolute input frame `position`, from what is held.
  vocoder::Spectrum spectrum(std::int64_t position, std::size_t channel);

  std::size_t channels() const { return channels_; }
  std::uint64_t input_frames() const { return input_frames_; }
  std::uint64_t output_frames() const { return output_frames_; }
  std::uint64_t emitted() const { return emitted_; }
  // Input frames consumed per output frame.
  double ratio() const { return ratio_; }

 private:
  vocoder::SoundView held() const;
  std::int64_t held_frames() const { return static_cast<std::int64_t>(input_.size() / channels_); }
  void synthesize(std::int64_t centre, std::int64_t output_at, std::size_t channel);

  // What a channel carries from one synthesis frame to the next. A bin locked to a peak keeps only the peak's
  // bin: its phase follows from the peak's and the last frame's analysis spectrum, and is worked out when a
  // later frame asks for it, which only a peak does, so most bins never need their arctangent.
  struct Channel {
    std::vector<double> phase;             // per bin, wrapped; holds where `locked_to` is `unlocked`
    std::vector<std::uint32_t> locked_to;  // per bin: the peak it follows, or `unlocked`
    std::vector<double> peak_phase;        // per peak bin of the last frame: its phase before wrapping
    std::vector<double> peak_analysis;     // ... and its phase in that frame's analysis
    dsp::SplitComplex analysis;            // the last frame's first spectrum
  };
  static constexpr std::uint32_t unlocked = UINT32_MAX;

  double last_phase(const Channel& state, std::size_t k) const;

  dsp::Fft fft_;
  double gain_;  // round trip of the transform
  std::size_t channels_;
  std::uint64_t input_frames_;
  std::uint64_t output_frames_;
  double ratio_;
  std::vector<float> input_;  // interleaved, from input_start_
  std::int64_t input_start_ = 0;
  std::vector<double> output_;  // overlap-add, interleaved, from output_start_
  std::int64_t output_start_ = -1024;
  std::vector<Channel> state_;
  std::uint64_t hop_count_ = 0;
  std::uint64_t emitted_ = 0;

  // Working memory of one synthesis frame.
  std::vector<float> scratch_;
  dsp::SplitComplex a_;
  dsp::SplitComplex b_;
  std::vector<double> magnitudes_;
  std::vector<double> phases_a_;
  std::vector<std::size_t> peaks_;
  std::vector<double> advanced_;  // per peak
  std::vector<double> peak_a_;    // per peak
  std::vector<float> synth_re_;
  std::vector<float> synth_im_;
  std::vector<float> frame_;
};

}  // namespace corvelin::av::audio::stretch
