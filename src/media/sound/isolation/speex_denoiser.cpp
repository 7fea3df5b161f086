/*
 * Runs one channel's frames through a Speex preprocessor state that the object creates, owns and
 * destroys. Each frame is converted into frame_, processed there and converted back to float,
 * still in 16-bit scale.
 */
#include "media/sound/isolation/speex_denoiser.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <speex/speex_preprocess.h>

namespace corvelin::av::audio::rnnoise {

SpeexDenoiser::SpeexDenoiser() : state_(speex_preprocess_state_init(static_cast<int>(kFrame), 48000)) {
  // The control call takes its setting through a pointer, so the switches need variables.
  int on = 1;
  int off = 0;
  speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

SpeexDenoiser::~SpeexDenoiser() { speex_preprocess_state_destroy(state_); }

void SpeexDenoiser::process(std::span<float, kFrame> output, std::span<const float, kFrame> input) {
  for (std::size_t i = 0; i < kFrame; ++i) {
    const float x = input[i];
    // Not a number is silence; anything beyond 16 bits is held at its end.
    const float clamped = std::isnan(x) ? 0.0f : std::clamp(x, -32768.0f, 32767.0f);
    // The upper clamp of 32767 matters here: 32768 would not fit the 16-bit sample.
    frame_[i] = static_cast<std::int16_t>(std::lround(clamped));
  }
  // Overwrites frame_ with the result.
  speex_preprocess_run(state_, frame_.data());
  for (std::size_t i = 0; i < kFrame; ++i) output[i] = static_cast<float>(frame_[i]);
}

std::unique_ptr<FrameDenoiser> platform_denoiser() { return std::make_unique<SpeexDenoiser>(); }

}  // namespace corvelin::av::audio::rnnoise
