// The time stretcher, the pitch shifter and the track gain over one hour of generated 48 kHz stereo. Goals:
// `Stretch` at ratios 0.8 and 1.25 at least 30x real time on one core, `pitch::shift` at least 10x, and
// `TrackGain::apply` over a curve of many short ramps within 2x of multiplying the same samples by one
// constant.
//
// The sound is one minute of tones, glides and noise looped for the hour. The stretcher is fed in blocks of
// 8,192 frames and pulled after each, as the mix feeds it; the shifter takes a whole buffer, so it shifts the
// minute sixty times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "media/sound/mix/audio_gain.h"
#include "media/sound/stretch/pitch.h"
#include "media/sound/stretch/stretch.h"
#include "split_mix.h"

namespace {

using namespace corvelin;

constexpr double kRate = 48000;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kBlock = 8192;
constexpr double kMinute = 60;
constexpr double kHour = 3600;

// One minute of stereo: a gliding tone with harmonics, a steady chord and a little noise.
const std::vector<float>& minute() {
  static const std::vector<float> sound = [] {
    bench::SplitMix rng(115);
    const auto frames = static_cast<std::size_t>(kMinute * kRate);
    std::vector<float> out(frames * kChannels);
    double phase = 0;
    for (std::size_t f = 0; f < frames; ++f) {
      const double t = static_cast<double>(f) / kRate;
      phase += 2 * std::numbers::pi * (180 + 60 * std::sin(0.3 * t)) / kRate;
      double v = 0;
      for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
      const double chord = std::sin(2 * std::numbers::pi * 440 * t) + 0.5 * std::sin(2 * std::numbers::pi * 660 * t);
      const double noise = 0.02 * (rng.unit() * 2 - 1);
      out[f * 2] = static_cast<float>(0.2 * v + 0.1 * chord + noise);
      out[f * 2 + 1] = static_cast<float>(0.2 * v - 0.1 * chord + noise);
    }
    return out;
  }();
  return sound;
}

void BM_StretchHour(benchmark::State& state) {
  const double ratio = static_cast<double>(state.range(0)) / 100.0;
  const std::vector<float>& source = minute();
  const std::size_t source_frames = source.size() / kChannels;
  const auto input_frames = static_cast<std::uint64_t>(kHour * kRate * ratio);
  const auto output_frames = static_cast<std::uint64_t>(kHour * kRate);
  for (auto _ : state) {
    av::audio::stretch::Stretch stretch(kChannels, input_frames, output_frames);
    std::size_t at = 0;
    std::uint64_t fed = 0;
    while (stretch.emitted() < output_frames) {
      std::vector<float> out = stretch.pull();
      benchmark::DoNotOptimize(out.data());
      if (!out.empty() || fed >= input_frames) continue;
      const std::size_t frames = std::min<std::size_t>({kBlock, source_frames - at, input_frames - fed});
      stretch.append(std::span(source).subspan(at * kChannels, frames * kChannels));
      fed += frames;
      at = at + frames == source_frames ? 0 : at + frames;
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(kHour, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StretchHour)->Arg(80)->Arg(125)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PitchShiftHour(benchmark::State& state) {
  const std::vector<float>& source = minute();
  const auto frames = static_cast<std::int64_t>(source.size() / kChannels);
  for (auto _ : state) {
    for (int pass = 0; pass < 60; ++pass) {
      auto shifted = av::audio::pitch::shift(
          source, kChannels, frames, [](std::int64_t frame) { return std::pow(2.0, 3.0 * frame / 2.88e6 / 12.0); },
          [](std::span<const float> block) -> Result<void, std::string> {
            benchmark::DoNotOptimize(block.data());
            return {};
          });
      benchmark::DoNotOptimize(shifted);
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(kHour, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PitchShiftHour)->Unit(benchmark::kSecond)->Iterations(1);

// A curve of 10 ms ramps over the minute, gains wandering between 0.999 and 1.001 so that sixty passes over
// the same samples neither fade them out nor blow them up.
render::TrackGain short_ramps() {
  bench::SplitMix rng(116);
  render::TrackGain gain;
  float last = 1.0f;
  for (double t = 0; t < kMinute; t += 0.01) {
    const auto next = static_cast<float>(0.999 + 0.002 * rng.unit());
    gain.pieces.push_back({t, t + 0.01, 1.0, last, next});
    last = next;
  }
  return gain;
}

// The hour in blocks over the looped minute, gained where it lies.
template <class Gain>
void over_hour(benchmark::State& state, Gain&& apply) {
  std::vector<float> sound = minute();
  const std::size_t source_frames = sound.size() / kChannels;
  const std::size_t blocks = static_cast<std::size_t>(kHour * kRate) / kBlock;
  for (auto _ : state) {
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t frames = std::min(kBlock, source_frames - at);
      apply(std::span(sound).subspan(at * kChannels, frames * kChannels), frames, static_cast<double>(at) / kRate);
      benchmark::DoNotOptimize(sound.data());
      at = at + frames == source_frames ? 0 : at + frames;
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(kHour, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TrackGainShortRampsHour(benchmark::State& state) {
  const render::TrackGain gain = short_ramps();
  const std::size_t offsets[] = {0, 1};
  over_hour(state, [&](std::span<float> block, std::size_t frames, double time) {
    gain.apply(block, offsets, kChannels, frames, time, kRate);
  });
}
BENCHMARK(BM_TrackGainShortRampsHour)->Unit(benchmark::kMillisecond);

void BM_ConstantGainHour(benchmark::State& state) {
  volatile float constant = 1.0001f;
  over_hour(state, [&](std::span<float> block, std::size_t, double) {
    const float g = constant;
    for (float& v : block) v *= g;
  });
}
BENCHMARK(BM_ConstantGainHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
