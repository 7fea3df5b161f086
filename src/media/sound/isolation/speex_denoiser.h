#pragma once
// The platform's frame suppressor: the Speex preprocessor with only its noise suppression on, one state per
// channel. It works on 16-bit samples, so each frame is rounded and clamped to that range on the way in; its
// analysis overlaps each frame with the one before, which is where its one-frame lag comes from.

#include <array>
#include <cstdint>
#include <span>

#include "media/sound/isolation/framed_isolation.h"

struct SpeexPreprocessState_;

namespace corvelin::av::audio::rnnoise {

class SpeexDenoiser final : public FrameDenoiser {
 public:
  SpeexDenoiser();
  ~SpeexDenoiser() override;
  SpeexDenoiser(const SpeexDenoiser&) = delete;
  SpeexDenoiser& operator=(const SpeexDenoiser&) = delete;

  void process(std::span<float, kFrame> output, std::span<const float, kFrame> input) override;

 private:
  SpeexPreprocessState_* state_;
  std::array<std::int16_t, kFrame> frame_{};
};

}  // namespace corvelin::av::audio::rnnoise
