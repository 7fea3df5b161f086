// The hear-yourself monitor's voice chain and the framed voice suppressor.
//
// Live chain: one minute of mono speech-like sound in 10 ms blocks through the default chain (denoise's
// high-pass and expander, de-ess, leveller, EQ "clear", loudness). Goal without the denoiser: at most 2% of the
// blocks' duration on one core ("share_of_real_time" at most 0.02). The same with the denoiser streamed in front
// over the constant test model, and over the real model when CORVELIN_DEEPFILTER names its folder, for the record.
//
// Suppressor: one minute of stereo sound pulled in blocks of 4096 frames. Goal: at least 50x real time.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "benchmark_main.h"
#include "core/params/voice_chain.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/live_voice/live_voice_chain.h"
#include "media/sound/isolation/framed_isolation.h"

namespace {

using namespace corvelin;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 480;
constexpr double kSeconds = 60;

std::filesystem::path scratch() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("corvelin-live-voice-bench-" + std::to_string(::getpid()));
    testing_support::TestDeepFilterModel model;
    model.lsnr = 12;  // band gains and the deep filter on every frame
    testing_support::write_test_deep_filter_model(path, model);
    return path;
  }();
  return folder;
}

// A voiced tone on a wandering pitch with a hissed part, its level moving slowly, about -25 dBFS.
std::vector<float> speechlike(std::size_t samples) {
  std::vector<float> sound(samples);
  double phase = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += 2 * std::numbers::pi * (140 + 30 * std::sin(3 * t)) / kRate;
    const double voiced = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
    const double hiss = 0.1 * std::sin(2 * std::numbers::pi * 5300 * t + 4 * std::sin(13 * t));
    sound[i] = static_cast<float>(0.05 * (0.6 + 0.4 * std::sin(0.7 * t)) * (voiced + hiss));
  }
  return sound;
}

VoiceStep step(VoiceStepKind kind) { return VoiceStep{kind, true, voice_step_kind_default_strength(kind), {}}; }

VoiceChain default_chain() {
  return VoiceChain{{step(VoiceStepKind::denoise), step(VoiceStepKind::deEss), step(VoiceStepKind::leveler),
                     step(VoiceStepKind::eq), step(VoiceStepKind::loudness)}};
}

void live_chain(benchmark::State& state, const std::function<std::optional<deep_filter::DeepFilterNet>()>& model) {
  const std::vector<float> sound = speechlike(static_cast<std::size_t>(kSeconds * kRate));
  std::vector<float> processed, dry;
  processed.reserve(sound.size());
  dry.reserve(sound.size());
  double elapsed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto chain = render::live_voice::LiveVoiceChain::make(default_chain(), model());
    processed.clear();
    dry.clear();
    state.ResumeTiming();
    const auto start = Clock::now();
    for (std::size_t at = 0; at < sound.size(); at += kBlock)
      if (!chain.process(std::span(sound).subspan(at, kBlock), processed, dry))
        return state.SkipWithError("the chain failed");
    elapsed += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(processed.data());
  }
  state.counters["share_of_real_time"] = elapsed / (static_cast<double>(state.iterations()) * kSeconds);
}

// Goal: at most 0.02.
void BM_LiveChainWithoutDenoiser(benchmark::State& state) {
  live_chain(state, [] { return std::nullopt; });
}
BENCHMARK(BM_LiveChainWithoutDenoiser)->Unit(benchmark::kMillisecond);

void BM_LiveChainTestModel(benchmark::State& state) {
  live_chain(state, []() -> std::optional<deep_filter::DeepFilterNet> {
    auto net = deep_filter::DeepFilterNet::load_with_threads(scratch(), 1, 1);
    if (!net) return std::nullopt;
    return std::move(*net);
  });
}
BENCHMARK(BM_LiveChainTestModel)->Unit(benchmark::kMillisecond);

void BM_LiveChainRealModel(benchmark::State& state) {
  const char* folder = std::getenv(deep_filter::kModelVariable);
  if (folder == nullptr || *folder == '\0') return state.SkipWithError("CORVELIN_DEEPFILTER names no model folder");
  live_chain(state, [folder]() -> std::optional<deep_filter::DeepFilterNet> {
    auto net = deep_filter::DeepFilterNet::load_with_threads(folder, 1, 1);
    if (!net) return std::nullopt;
    return std::move(*net);
  });
}
BENCHMARK(BM_LiveChainRealModel)->Unit(benchmark::kMillisecond);

// Goal: at least 50x real time.
void BM_SuppressorStereo(benchmark::State& state) {
  const std::vector<float> sound = speechlike(static_cast<std::size_t>(kSeconds * kRate));
  constexpr std::size_t kPull = 4096;
  std::vector<std::vector<float>> outputs(2, std::vector<float>(kPull));
  for (auto _ : state) {
    std::size_t at = 0;
    auto unit = av::audio::rnnoise::open(
        2,
        [&sound, &at](std::span<const std::span<float>> channels, std::size_t frames) {
          for (std::size_t i = 0; i < frames; ++i) {
            const float x = at + i < sound.size() ? sound[at + i] : 0.0f;
            channels[0][i] = x;
            channels[1][i] = 0.8f * x;
          }
          at += frames;
        },
        kRate);
    if (!unit) return state.SkipWithError(unit.error().text().c_str());
    for (std::size_t done = 0; done < sound.size(); done += kPull)
      if (!(*unit)->render(kPull, outputs)) return state.SkipWithError("the suppressor failed");
    benchmark::DoNotOptimize(outputs[0].data());
  }
  state.counters["x_real_time"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SuppressorStereo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
