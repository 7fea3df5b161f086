#pragma once
// The hear-yourself monitor's treatment of the microphone: a voice chain run live on one mono 48 kHz stream.
// The chain's processors work at a level that follows a running loudness reading of the speaker, and when the
// chain denoises and a model is given, the DeepFilterNet denoiser is streamed in front of them. What needs the
// whole take or an outside service (de-reverb, re-synthesis) is never heard live. Each block gives a processed
// list and a dry list that lags the input by the same delay, so the monitor can blend or compare them.
//
// One monitor thread owns and calls it.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "media/deep_filter/deep_filter_stream.h"
#include "media/io/facts/media_error.h"
#include "media/live_voice/live_level.h"
#include "media/sound/dynamics/voice_chain_dsp.h"

namespace corvelin {
struct VoiceChain;
}

namespace corvelin::render::live_voice {

// The denoiser streamed in front of the processors.
struct LiveDenoise {
  // What went into the stream for each sample still inside it, so each denoised sample meets its own dry
  // sample and gain again.
  struct Sent {
    float dry;
    float gain;
  };

  deep_filter::DeepFilterStream stream;
  std::vector<Sent> pending;  // oldest first from pending_head
  std::size_t pending_head = 0;
  std::vector<float> input;   // the gained samples of the current block
  std::vector<float> output;  // what the stream released for it
  float weight;               // the share of the denoised voice in the mix
  float gain = 1;             // the gain in front of the stream
};

class LiveVoiceChain {
 public:
  // The denoiser's own delay as the chain is designed around it: four hops of the stream.
  static constexpr std::size_t kDenoiseDelay = 1920;

  // Never fails. The model is used only when the chain wants it (see wants_model); a model given otherwise
  // is dropped. A model for more than one channel has its first channel used.
  static LiveVoiceChain make(const VoiceChain& chain, std::optional<deep_filter::DeepFilterNet> model);

  // The program's DeepFilterNet model with one thread; its failure comes back unchanged.
  static Result<deep_filter::DeepFilterNet, MediaError> load_model();

  // The weight of the denoised voice in the mix: none without an enabled denoise step (the first one the
  // chain holds decides); auto counts as gentle. An Auphonic step does not turn live denoising off.
  static std::optional<double> denoise_weight(const VoiceChain& chain);
  // Whether make would use a model for the chain.
  static bool wants_model(const VoiceChain& chain);
  // Whether the chain asks for re-synthesis, which the monitor leaves out.
  static bool skips_auphonic(const VoiceChain& chain);
  // Whether the chain asks for de-reverb that does something (auto, or an amount other than 0), which the
  // monitor leaves out.
  static bool skips_dereverb(const VoiceChain& chain);

  // Treats one block and appends the same number of samples to both lists; while the denoiser fills up, fewer
  // than the block holds. A failing denoiser ends the call with its error and nothing is appended.
  Result<void, MediaError> process(std::span<const float> samples, std::vector<float>& processed,
                                   std::vector<float>& dry);

  // The processors' latency in frames (one per leveller).
  std::size_t alignment() const { return processor_.latency(); }
  // The whole delay the chain is designed to add: the processors' and the denoiser's.
  std::size_t design_delay() const { return alignment() + (denoise_ ? kDenoiseDelay : 0); }
  // Whether the denoiser runs.
  bool denoises() const { return denoise_.has_value(); }
  // Whether the chain asks for denoising but no model was given.
  bool denoise_skipped() const { return denoise_skipped_; }

  // The gain in front of the denoiser (1 without one) and the processors' input gain, linear.
  float denoise_gain() const { return denoise_ ? denoise_->gain : 1.0f; }
  float processor_gain() const { return processor_.input_gain(); }

 private:
  struct LoudnessStep {
    double target;
    double amount;
  };

  LiveVoiceChain(LiveLevel level, std::optional<LoudnessStep> loudness, std::optional<LiveDenoise> denoise,
                 voice_chain::VoiceChainDsp processor, bool denoise_skipped);

  // Sets the gains from a new reading.
  void follow_reading();
  // Runs the block through the denoiser into out_ and dry_, or fails with the stream's error.
  Result<void, MediaError> denoise(std::span<const float> samples);

  LiveLevel level_;
  std::optional<LoudnessStep> loudness_;
  std::optional<LiveDenoise> denoise_;
  voice_chain::VoiceChainDsp processor_;
  std::vector<float> dry_delay_;  // a ring as long as the processors' latency
  std::size_t dry_at_ = 0;
  std::vector<float> out_;
  std::vector<float> dry_;
  bool denoise_skipped_;
};

}  // namespace corvelin::render::live_voice
