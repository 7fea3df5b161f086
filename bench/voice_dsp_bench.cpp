// The voice chain processor over one hour of generated 48 kHz stereo speech-like sound, fed in blocks of
// 4,096 frames as the offline render feeds it. Goals: the full default chain (high-pass, expander, de-esser,
// leveller with a 0.75 s look-ahead, EQ "clear") at least 150x real time on one core; a processor without
// stages costs nothing measurable. The per-step runs show where the time goes.
//
// The sound is one minute of phrases (voiced syllables on a gliding pitch, hissed consonants, pauses over a
// faint noise floor, each phrase at its own level) looped for the hour; each block is copied out of it
// before processing, so every block is fresh speech.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "core/params/voice_chain.h"
#include "media/sound/dynamics/voice_chain_dsp.h"
#include "split_mix.h"

namespace {

using namespace corvelin;
using render::voice_chain::VoiceChainDsp;

constexpr double kRate = 48000;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kBlock = 4096;
constexpr double kHour = 3600;

// One minute of stereo speech-like sound.
const std::vector<float>& speech() {
  static const std::vector<float> sound = [] {
    bench::SplitMix rng(78);
    const auto frames = static_cast<std::size_t>(60 * kRate);
    std::vector<float> out(frames * kChannels);
    std::size_t f = 0;
    double phase = 0, hiss_last = 0;
    while (f < frames) {
      const double level = std::pow(10.0, (-30 + 18 * rng.unit()) / 20);  // -30 to -12 dBFS a phrase
      const std::size_t syllables = 4 + rng.below(10);
      for (std::size_t s = 0; s < syllables && f < frames; ++s) {
        const auto length = static_cast<std::size_t>((0.12 + 0.15 * rng.unit()) * kRate);
        const bool hissed = rng.below(4) == 0;
        const double pitch = 100 + 80 * rng.unit(), glide = (rng.unit() - 0.5) * 40;
        for (std::size_t i = 0; i < length && f < frames; ++i, ++f) {
          const double t = static_cast<double>(i) / static_cast<double>(length);
          const double envelope = std::sin(std::numbers::pi * t);
          double v = 0;
          if (hissed) {
            // Differenced noise: most of its energy high up, like an "s".
            const double n = rng.unit() * 2 - 1;
            v = 0.6 * (n - hiss_last);
            hiss_last = n;
          } else {
            phase += 2 * std::numbers::pi * (pitch + glide * t) / kRate;
            for (int h = 1; h <= 10; ++h) v += std::sin(h * phase) / (h * (h < 4 ? 1.0 : 2.0));
            v *= 0.35;
          }
          const double floor = 0.0005 * (rng.unit() * 2 - 1);
          out[f * 2] = static_cast<float>(level * envelope * v + floor);
          out[f * 2 + 1] = static_cast<float>(level * envelope * v * 0.9 + floor);
        }
      }
      const auto pause = static_cast<std::size_t>((0.25 + 0.6 * rng.unit()) * kRate);
      for (std::size_t i = 0; i < pause && f < frames; ++i, ++f) {
        out[f * 2] = static_cast<float>(0.0005 * (rng.unit() * 2 - 1));
        out[f * 2 + 1] = static_cast<float>(0.0005 * (rng.unit() * 2 - 1));
      }
    }
    return out;
  }();
  return sound;
}

VoiceStep step(VoiceStepKind kind) { return VoiceStep{kind, true, voice_step_kind_default_strength(kind), {}}; }

// Runs the processor over `seconds` of the looped speech, block by block.
void feed(benchmark::State& state, const VoiceChain& chain, double seconds) {
  const std::vector<float>& source = speech();
  const std::size_t source_frames = source.size() / kChannels;
  const auto total = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> block(kBlock * kChannels);
  for (auto _ : state) {
    VoiceChainDsp dsp = VoiceChainDsp::build(chain, kChannels, 3.0, 0.75);
    std::size_t at = 0;
    for (std::size_t done = 0; done < total;) {
      const std::size_t frames = std::min({kBlock, total - done, source_frames - at});
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at * kChannels), frames * kChannels, block.begin());
      dsp.process(std::span(block).first(frames * kChannels));
      benchmark::DoNotOptimize(block.data());
      done += frames;
      at = at + frames == source_frames ? 0 : at + frames;
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DefaultChainHour(benchmark::State& state) {
  speech();
  feed(state,
       VoiceChain{{step(VoiceStepKind::denoise), step(VoiceStepKind::deEss), step(VoiceStepKind::leveler),
                   step(VoiceStepKind::eq)}},
       kHour);
}
BENCHMARK(BM_DefaultChainHour)->Unit(benchmark::kSecond)->Iterations(1);

// A chain-less processor leaves every block alone: an hour of blocks, processed where they lie.
void BM_NoStagesHour(benchmark::State& state) {
  std::vector<float> source = speech();
  VoiceChainDsp dsp = VoiceChainDsp::build(VoiceChain{{step(VoiceStepKind::loudness)}}, kChannels, 3.0, 0.75);
  const std::size_t blocks = static_cast<std::size_t>(kHour * kRate) / kBlock;
  const std::size_t source_blocks = source.size() / (kBlock * kChannels);
  for (auto _ : state) {
    for (std::size_t b = 0; b < blocks; ++b) {
      dsp.process(std::span(source).subspan(b % source_blocks * kBlock * kChannels, kBlock * kChannels));
      benchmark::DoNotOptimize(source.data());
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(kHour, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NoStagesHour)->Unit(benchmark::kMicrosecond);

// Each step alone over a minute.
void BM_OneStep(benchmark::State& state) {
  speech();
  const auto kind = static_cast<VoiceStepKind>(state.range(0));
  state.SetLabel(std::string(voice_step_kind_label(kind)));
  feed(state, VoiceChain{{step(kind)}}, 60);
}
BENCHMARK(BM_OneStep)
    ->Arg(static_cast<int>(VoiceStepKind::denoise))
    ->Arg(static_cast<int>(VoiceStepKind::deEss))
    ->Arg(static_cast<int>(VoiceStepKind::leveler))
    ->Arg(static_cast<int>(VoiceStepKind::eq))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
