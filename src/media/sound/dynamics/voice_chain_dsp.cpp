/*
 * Turns the enabled steps of a voice chain into a list of processors and runs each block through
 * them in list order, in place. The processors live in the list between blocks, so one object
 * serves one stream and its blocks must come in order. The sound is raised by the input gain
 * before the first stage and lowered by the same factor after the last.
 */
#include "media/sound/dynamics/voice_chain_dsp.h"

#include <algorithm>
#include <cmath>

#include "core/overloaded.h"
#include "core/params/voice_chain.h"
#include "media/sound/dsp/dynamics_units.h"

namespace corvelin::render::voice_chain {
namespace {

using audio_dynamics::Expander;
using audio_dynamics::HighPass;
using voice_dsp::DeEsser;
using voice_dsp::Leveler;

// The expander's 10 ms, 150 ms and 2 ms step-form coefficients at 48 kHz.
constexpr double expander_detector = 0.002081164700700744;
// Each is 1 − exp(−1 / frames) at the fixed rate: 150 ms are 7200 frames, giving 0.000138879.
// Another sample rate would need other values.
constexpr double expander_closing = 0.00013887924427369303;
constexpr double expander_opening = 0.01036260108500342;

// The amount of a step: its own, or for auto the kind's usual one (half for de-ess and leveller, full for EQ).
double amount_of(const VoiceStep& step, double automatic) {
  // Null means auto. The pointer is tested, not the value, so a chosen amount of 0 stays 0.
  const double* amount = step.strength.as_amount();
  return amount ? *amount : automatic;
}

void scale(std::span<float> samples, float gain) {
  for (float& s : samples) s *= gain;
}

}  // namespace

VoiceChainDsp VoiceChainDsp::build(const VoiceChain& chain, std::size_t channels, double gain_db,
                                   double lookahead_seconds) {
  VoiceChainDsp dsp;
  dsp.channels_ = channels;
  dsp.set_input_gain_db(gain_db);
  if (channels == 0) return dsp;

  const VoiceChain normal = chain.normalized();
  for (const VoiceStep& step : normal.steps) {
    if (!step.enabled) continue;
    switch (step.type) {
      case VoiceStepKind::auphonic:
      case VoiceStepKind::deReverb:
      case VoiceStepKind::loudness: break;
      case VoiceStepKind::denoise: {
        // Re-synthesis replaces the voice, noise and all.
        if (normal.bypassed(VoiceStepKind::denoise)) break;
        // The high-pass goes in first, so the expander judges the sound after the low end is cut.
        // Both comparisons are also false for a not-a-number, which leaves that stage out.
        if (const double cutoff = step.number("highPass"); cutoff > 0)
          dsp.stages_.emplace_back(HighPass::create(channels, sample_rate, cutoff));
        if (const double range = step.number("expanderRange"); range > 0)
          dsp.stages_.emplace_back(Expander{.detector_coefficient = expander_detector,
                                            .channels = channels,
                                            .threshold_db = step.number("expanderThreshold"),
                                            .range_db = range,
                                            .closing_coefficient = expander_closing,
                                            .opening_coefficient = expander_opening});
        break;
      }
      case VoiceStepKind::deEss:
        dsp.stages_.emplace_back(std::make_unique<DeEsser>(DeEsser::create(
            channels, sample_rate, step.number("frequency"), step.number("threshold"), amount_of(step, 0.5))));
        break;
      case VoiceStepKind::leveler:
        dsp.stages_.emplace_back(std::make_unique<Leveler>(
            Leveler::with_lookahead(channels, sample_rate, step.number("target"), step.number("range"),
                                    step.number("gate"), amount_of(step, 0.5), lookahead_seconds)));
        break;
      case VoiceStepKind::eq:
        if (auto filters =
                voice_dsp::EqPreset::filters(step.text("preset"), channels, amount_of(step, 1.0), sample_rate);
            !filters.empty())
          dsp.stages_.emplace_back(EqStage{std::move(filters)});
        break;
    }
  }
  return dsp;
}

void VoiceChainDsp::process(std::span<float> samples) {
  // With no channels the size check never fires; the empty list is what returns before the
  // division below.
  if (samples.size() < channels_ || stages_.empty()) return;
  const std::size_t frames = samples.size() / channels_;
  const float gain = input_gain_;
  if (gain != 1.0f) scale(samples, gain);
  for (Stage& stage : stages_) {
    std::visit(
        Overloaded{[&](HighPass& h) { h.process(samples, frames); }, [&](Expander& e) { e.process(samples, frames); },
                   [&](std::unique_ptr<DeEsser>& d) { d->process(samples); },
                   [&](std::unique_ptr<Leveler>& l) { l->process(samples); },
                   [&](EqStage& eq) {
                     for (voice_dsp::Biquad& filter : eq.filters) filter.process(samples, frames);
                   }},
        stage);
  }
  if (gain != 1.0f) scale(samples, 1.0f / gain);
}

std::size_t VoiceChainDsp::latency() const {
  std::size_t frames = 0;
  // Levellers run one after another, so their delays add up; the other stages count as no delay.
  for (const Stage& stage : stages_)
    if (const auto* leveler = std::get_if<std::unique_ptr<Leveler>>(&stage)) frames += (*leveler)->delay();
  return frames;
}

void VoiceChainDsp::set_input_gain_db(double gain_db) {
  // The test for a not-a-number must come first, because std::clamp would hand it through. 720 dB
  // is a factor of 10^36, and both it and 10^−36 fit a normal float.
  gain_db = std::isnan(gain_db) ? 0.0 : std::clamp(gain_db, -720.0, 720.0);
  input_gain_ = static_cast<float>(db_gain(gain_db));
}

}  // namespace corvelin::render::voice_chain
