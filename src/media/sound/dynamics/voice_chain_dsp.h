#pragma once
// The sample processors a voice chain asks for, built once for one stream and run block by block on its
// interleaved 32-bit float sound at 48 kHz. Denoise becomes a high-pass and an expander, de-ess a de-esser,
// leveller a leveller and EQ the sections of its preset; re-synthesis, de-reverb and the neural part of
// denoise arrive as rendered sound, and loudness as a gain, from elsewhere.

#include <cstddef>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "media/sound/dynamics/audio_dynamics.h"
#include "media/sound/dynamics/voice_dsp.h"

namespace corvelin {
struct VoiceChain;
}

namespace corvelin::render::voice_chain {

// The sections of one EQ preset, each run over the whole block before the next.
struct EqStage {
  std::vector<voice_dsp::Biquad> filters;
};

// The de-esser and the leveller sit behind a pointer so that the list of stages stays compact.
using Stage = std::variant<audio_dynamics::HighPass, audio_dynamics::Expander, std::unique_ptr<voice_dsp::DeEsser>,
                           std::unique_ptr<voice_dsp::Leveler>, EqStage>;

class VoiceChainDsp {
 public:
  // Every processor is built for this rate, whatever the caller feeds.
  static constexpr double sample_rate = 48000;

  // The stages of the chain's normal form, in kind order, for its enabled steps; an empty or inactive chain, or
  // no channels, gives none. The stages work at gain_db above the sound fed in; lookahead_seconds goes to
  // every leveller. Never fails: parameters are used as they are, and one that cannot work (a high-pass or
  // expander range not above 0, an EQ amount of 0 or an unknown preset) leaves its stage out.
  static VoiceChainDsp build(const VoiceChain& chain, std::size_t channels, double gain_db, double lookahead_seconds);

  // Processes the block in place: multiplies it by the input gain, runs the stages over its whole frames and
  // divides the gain out again. A block with fewer samples than channels, or a processor without stages,
  // leaves the block as it is.
  void process(std::span<float> samples);

  // How many frames the output lags the input: the sum of the levellers' look-aheads.
  std::size_t latency() const;

  // The level the stages work at, linear; may change between blocks. Gains of more than ±720 dB (whose
  // reciprocal a float cannot hold) are limited to it, and one that is not a number counts as 0 dB.
  void set_input_gain_db(double gain_db);
  float input_gain() const { return input_gain_; }

  std::size_t channels() const { return channels_; }
  const std::vector<Stage>& stages() const { return stages_; }

 private:
  std::vector<Stage> stages_;
  std::size_t channels_ = 0;
  float input_gain_ = 1;
};

}  // namespace corvelin::render::voice_chain
