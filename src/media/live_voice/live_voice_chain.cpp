/*
 * Runs a voice chain over microphone blocks, carrying state from one block to the next. make fixes
 * the steps and weights once; process then meters the untreated block, lets a new reading move the
 * gains, fills a processed and a dry scratch list, with or without the denoiser, and finally runs
 * the processors over one and the delay over the other. The meter, the queue of samples inside the
 * denoiser, the processors and the delay ring all remember earlier blocks, so blocks must come in
 * stream order and each stream needs its own chain.
 */
#include "media/live_voice/live_voice_chain.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/editing/audio_levels.h"
#include "core/params/voice_chain.h"
#include "media/sound/renders/voice_chain_render.h"

namespace corvelin::render::live_voice {
namespace {

// The stream's level: the microphone's reading brought to -20 LUFS, within ±30 dB.
constexpr double kDenoiseLevel = -20;
// Readings count from just above -70 LUFS, which would ask for almost +50 dB without this limit.
constexpr double kDenoiseRange = 30;

// The denoiser's frame gates for the monitor: no attenuation limit, silence below -15 dB local SNR, untouched
// above 35 dB.
constexpr deep_filter::DenoiseGates kGates{.min_db = -15, .max_erb_db = 35, .max_df_db = 35};

}  // namespace

// dry_delay_ takes its length from the member processor_, since the parameter has been moved from
// by then. Members are initialised in declaration order, so processor_ must stay declared before
// dry_delay_.
LiveVoiceChain::LiveVoiceChain(LiveLevel level, std::optional<LoudnessStep> loudness,
                               std::optional<LiveDenoise> denoise, voice_chain::VoiceChainDsp processor,
                               bool denoise_skipped)
    : level_(std::move(level)),
      loudness_(loudness),
      denoise_(std::move(denoise)),
      processor_(std::move(processor)),
      dry_delay_(processor_.latency(), 0.0f),
      denoise_skipped_(denoise_skipped) {}

LiveVoiceChain LiveVoiceChain::make(const VoiceChain& chain, std::optional<deep_filter::DeepFilterNet> model) {
  const VoiceChain normal = chain.normalized();
  const std::optional<double> weight = denoise_weight(normal);
  const bool wanted = weight && *weight > 0;

  std::optional<LiveDenoise> denoise;
  // A model without channels counts as no model, which also keeps the erase below within range.
  if (wanted && model && !model->channels.empty()) {
    // The stream is mono: one channel's graphs.
    model->channels.erase(model->channels.begin() + 1, model->channels.end());
    denoise.emplace(LiveDenoise{
        .stream = deep_filter::DeepFilterStream::held(std::make_unique<deep_filter::DeepFilterNet>(std::move(*model)),
                                                      kGates, 1),
        .pending = {},
        .input = {},
        .output = {},
        .weight = static_cast<float>(*weight),
    });
  }
  const bool skipped = wanted && !denoise;

  std::optional<LoudnessStep> loudness;
  if (const VoiceStep* step = normal.step(VoiceStepKind::loudness); step && step->enabled) {
    const double* amount = step->strength.as_amount();
    // An automatic strength has no amount and levels fully, as 1.0 does.
    loudness = LoudnessStep{.target = step->number("target"), .amount = amount ? *amount : 1.0};
  }

  return LiveVoiceChain(LiveLevel(), loudness, std::move(denoise), voice_chain::VoiceChainDsp::build(normal, 1, 0, 0),
                        skipped);
}

Result<deep_filter::DeepFilterNet, MediaError> LiveVoiceChain::load_model() {
  return deep_filter::DeepFilterNet::bundled_with_threads(1, 1);
}

// No value means no enabled denoise step, while 0 means a step that is on but adds nothing;
// neither makes the chain want a model. An automatic strength gives about 0.75.
std::optional<double> LiveVoiceChain::denoise_weight(const VoiceChain& chain) {
  const VoiceChain normal = chain.normalized();
  const VoiceStep* step = normal.step(VoiceStepKind::denoise);
  if (!step || !step->enabled) return std::nullopt;
  const double* amount = step->strength.as_amount();
  return voice_chain::voice_chain_render::denoise_weight(amount != nullptr, amount ? *amount : 0.0, 0.5);
}

bool LiveVoiceChain::wants_model(const VoiceChain& chain) {
  const std::optional<double> weight = denoise_weight(chain);
  return weight && *weight > 0;
}

bool LiveVoiceChain::skips_auphonic(const VoiceChain& chain) { return chain.active(VoiceStepKind::auphonic); }

bool LiveVoiceChain::skips_dereverb(const VoiceChain& chain) {
  const VoiceStep* step = chain.active(VoiceStepKind::deReverb);
  if (!step) return false;
  const double* amount = step->strength.as_amount();
  return !amount || *amount != 0;
}

void LiveVoiceChain::follow_reading() {
  const bool counts = level_.has_reading();
  const double level = level_.level();
  if (denoise_) {
    // A reading of -30 gives +10 dB; one that does not count gives 0 dB, a gain of 1.
    const double db =
        counts && std::isfinite(level) ? std::clamp(kDenoiseLevel - level, -kDenoiseRange, kDenoiseRange) : 0.0;
    const auto g = static_cast<float>(std::pow(10.0, db / 20));
    // The stream's input level moves only in steps of more than 1 dB.
    if (std::fabs(20.0f * std::log10(g / denoise_->gain)) > 1.0f) denoise_->gain = g;
  }
  double db = 0;
  if (loudness_) {
    const std::optional<double> levelling =
        audio_levels::normalize_gain_db(loudness_->target, counts ? std::optional<double>(level) : std::nullopt);
    // With a target of -20, a reading of -30 and an amount of 0.5 this is 5 dB.
    db = loudness_->amount * levelling.value_or(0.0);
  }
  processor_.set_input_gain_db(db);
}

// The stream may release fewer samples than it is given, so each input sample waits in pending
// with the gain it was sent at. By the time it comes out, d.gain may have changed.
Result<void, MediaError> LiveVoiceChain::denoise(std::span<const float> samples) {
  LiveDenoise& d = *denoise_;
  const std::size_t queued = d.pending.size();
  d.input.clear();
  for (const float x : samples) {
    d.pending.push_back({x, d.gain});
    d.input.push_back(x * d.gain);
  }
  d.output.clear();
  if (auto pushed = d.stream.push(d.input, d.output); !pushed) {
    // Takes back this block's entries, so pending is as it was before the call.
    d.pending.resize(queued);
    return unexpected(std::move(pushed.error()));
  }

  const float weight = d.weight;
  for (const float y : d.output) {
    // Stands in when the stream releases more than was queued: silence as the dry sample, and a
    // gain of 1 that leaves the division below harmless.
    LiveDenoise::Sent sent{0.0f, 1.0f};
    if (d.pending_head < d.pending.size()) sent = d.pending[d.pending_head++];
    // Dividing by the sent gain restores the microphone's level before mixing. With weight 0.75,
    // dry 0.1, y 0.12 and gain 2 the result is 0.025 + 0.75 * 0.06 = 0.07.
    out_.push_back((1 - weight) * sent.dry + weight * (y / sent.gain));
    dry_.push_back(sent.dry);
  }
  // Drop what has been matched, keeping the capacity.
  d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(d.pending_head));
  // The unmatched entries now start at index 0, where the next call begins matching.
  d.pending_head = 0;
  return {};
}

Result<void, MediaError> LiveVoiceChain::process(std::span<const float> samples, std::vector<float>& processed,
                                                 std::vector<float>& dry) {
  // Metering comes first, so the block that completes a reading is already treated with the new
  // gains.
  if (level_.feed(samples)) follow_reading();

  out_.clear();
  dry_.clear();
  if (denoise_) {
    // Leaves before the caller's lists are touched, so they stay equally long.
    if (auto denoised = denoise(samples); !denoised) return denoised;
  } else {
    out_.assign(samples.begin(), samples.end());
    dry_.assign(samples.begin(), samples.end());
  }

  processor_.process(out_);
  processed.insert(processed.end(), out_.begin(), out_.end());

  // The dry sound goes through a delay as long as the processors' latency, so both lists lag alike.
  if (dry_delay_.empty()) {
    // Without latency there is no ring, and the modulo below would divide by zero.
    dry.insert(dry.end(), dry_.begin(), dry_.end());
    return {};
  }
  for (const float x : dry_) {
    // Reading the slot before overwriting it delays by the ring's full length: with a latency of
    // 1, the inputs a, b come out as 0, a. dry_at_ carries the position on to the next block.
    dry.push_back(dry_delay_[dry_at_]);
    dry_delay_[dry_at_] = x;
    dry_at_ = (dry_at_ + 1) % dry_delay_.size();
  }
  return {};
}

}  // namespace corvelin::render::live_voice
