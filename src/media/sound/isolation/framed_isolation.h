#pragma once
// A frame-by-frame noise suppressor made pullable in blocks of any size. The suppressor works on 480-sample
// frames at 48 kHz in 16-bit scale, one state per channel, and its output lags its input by one frame; each
// channel's output queue starts with one frame of zeros, so whatever the block size there is always enough
// output to hand back, and the unit's latency is two frames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/sound/isolation/voice_isolation_unit.h"

namespace corvelin::av::audio::rnnoise {

inline constexpr std::size_t kFrame = 480;
inline constexpr double kSampleRate = 48000;
// 16-bit full scale: what the suppressor's samples are measured in.
inline constexpr float kScale = 32768.0f;

// One channel's suppressor state. `input` and `output` are kFrame samples in 16-bit scale; the output lags the
// input by exactly one frame.
class FrameDenoiser {
 public:
  virtual ~FrameDenoiser() = default;
  virtual void process(std::span<float, kFrame> output, std::span<const float, kFrame> input) = 0;
};

using DenoiserMaker = std::function<std::unique_ptr<FrameDenoiser>()>;

class FramedIsolation final : public VoiceIsolationUnit {
 public:
  // One fresh state from `make` per channel (at least one channel).
  FramedIsolation(std::size_t channels, IsolationSource source, const DenoiserMaker& make);

  // The primed frame of zeros plus the suppressor's own frame.
  std::uint32_t reported_latency() const override { return 2 * kFrame; }
  Result<RenderStep, MediaError> render(std::size_t frames, std::span<std::vector<float>> outputs) override;

 private:
  struct Channel {
    std::unique_ptr<FrameDenoiser> denoiser;
    std::vector<float> pending;  // scaled input not yet denoised, fewer than kFrame between calls
    std::vector<float> queue;    // denoised output not yet handed out, oldest first
    std::vector<float> scratch;  // what the source wrote this call
  };

  std::vector<Channel> channels_;
  std::vector<std::span<float>> slices_;
  std::array<float, kFrame> frame_out_{};
  IsolationSource source_;
};

// The suppressor the system ships for this platform.
std::unique_ptr<FrameDenoiser> platform_denoiser();

// The framed suppressor over the platform's suppressor. Fails NotApplicable at any rate but exactly 48000 Hz
// ("RNNoise works at 48 kHz, not 44100 Hz") and Failed without channels ("Unsupported channel count 0"); the
// source is dropped then.
Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open(std::size_t channels, IsolationSource source,
                                                             double sample_rate);
// The same over suppressor states that `make` gives.
Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_with(std::size_t channels, IsolationSource source,
                                                                  double sample_rate, const DenoiserMaker& make);

}  // namespace corvelin::av::audio::rnnoise
