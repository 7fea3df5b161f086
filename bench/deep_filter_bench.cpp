// The streaming denoiser's costs.
//
// Own work: what the stream does per hop and channel besides running the model (the features, the gains, the
// deep filter and overlap-add), measured over ten seconds of mono sound at a batch of 1000 with the constant
// test model, the time of the same model runs alone subtracted, against one forward plus one inverse 960-point
// transform of the sound library. Goal: at most 3x.
//
// Real time: the factor of real time at batch 1 (the live chain) and batch 1000 (the denoise job) with the test
// model, and with the real model when CORVELIN_DEEPFILTER names its folder (goal: at least 20x for mono at batch
// 1000 on 4 threads).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "benchmark_main.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/deep_filter_stream.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/sound/dsp/real_fft.h"

namespace {

using namespace corvelin;
using namespace corvelin::deep_filter;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kHops = 1000;
constexpr double kRate = 48000;

std::filesystem::path scratch() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("corvelin-deep-filter-bench-" + std::to_string(::getpid()));
    testing_support::TestDeepFilterModel model;
    model.lsnr = 12;  // band gains and the deep filter on every frame
    testing_support::write_test_deep_filter_model(path, model);
    return path;
  }();
  return folder;
}

std::vector<float> speechlike(std::size_t samples) {
  std::vector<float> sound(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    sound[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 180 * t) * (0.6 + 0.4 * std::sin(7 * t)) +
                                  0.05 * std::sin(2 * std::numbers::pi * 2300 * t + 3 * std::sin(11 * t)));
  }
  return sound;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_StreamOwnWork(benchmark::State& state) {
  // The model alone runs on the stream's own net between pushes: the test model's outputs don't depend on its
  // states, and the same sessions on both sides keep their memory and caches alike.
  auto net = DeepFilterNet::load_with_threads(scratch(), 1, 1);
  if (!net) return state.SkipWithError("the test model did not load");
  const std::vector<float> sound = speechlike(kHops * kHop);
  const std::vector<float> feat_erb(kHops * kErbBands, 0.1f), feat_spec(2 * kHops * kSpectrumBins, 0.1f);
  const auto fft = dsp::RealFft<float>::create(kWindowSize);
  dsp::FftVector<float> frame(kWindowSize, 0.25f);
  dsp::FftVector<std::complex<float>> bins(kBins);

  // The fastest of each side: the model's run dwarfs the stream's own work, so load from elsewhere on the
  // machine would swamp the difference of sums.
  double stream_time = 1e9, model_time = 1e9, fft_time = 1e9;
  std::vector<float> out;
  out.reserve(sound.size());
  // The runtime's first run of a size sets up its memory; neither side should pay for that.
  if (!net->run(0, kHops, feat_erb, feat_spec)) return state.SkipWithError("the model failed");
  // One stream throughout, past its first batch: its queues have grown to size, as in a long job.
  auto stream = DeepFilterStream::held(std::ref(*net), {}, kHops);
  if (!stream.push(sound, out)) return state.SkipWithError("the stream failed");
  for (auto _ : state) {
    out.clear();
    auto start = Clock::now();
    if (!stream.push(sound, out)) return state.SkipWithError("the stream failed");
    stream_time = std::min(stream_time, seconds_since(start));

    start = Clock::now();
    if (!net->run(0, kHops, feat_erb, feat_spec)) return state.SkipWithError("the model failed");
    model_time = std::min(model_time, seconds_since(start));

    start = Clock::now();
    for (std::size_t hop = 0; hop < kHops; ++hop) {
      fft.forward(frame, bins);
      fft.inverse(bins, frame);
      benchmark::DoNotOptimize(frame.data());
    }
    fft_time = std::min(fft_time, seconds_since(start));
  }
  const double hops = kHops;
  const double own = (stream_time - model_time) / hops;
  const double pair = fft_time / hops;
  state.counters["own_ns_per_hop"] = own * 1e9;
  state.counters["fft_pair_ns"] = pair * 1e9;
  state.counters["own_vs_fft_pair"] = own / pair;  // goal: at most 3
}
BENCHMARK(BM_StreamOwnWork)->Unit(benchmark::kMillisecond);

// Ten seconds of mono sound pushed in 10 ms blocks, as the live chain does, then finished.
void real_time(benchmark::State& state, Result<DeepFilterNet, MediaError> net, std::size_t batch) {
  if (!net) return state.SkipWithError(net.error().text().c_str());
  const std::vector<float> sound = speechlike(kHops * kHop);
  std::vector<float> out;
  out.reserve(sound.size());
  double elapsed = 0;
  for (auto _ : state) {
    auto stream = DeepFilterStream::held(std::ref(*net), {}, batch);
    out.clear();
    const auto start = Clock::now();
    for (std::size_t at = 0; at < sound.size(); at += kHop)
      if (!stream.push(std::span(sound).subspan(at, kHop), out)) return state.SkipWithError("the stream failed");
    if (!stream.finish(out)) return state.SkipWithError("the stream failed");
    elapsed += seconds_since(start);
  }
  state.counters["real_time_factor"] =
      static_cast<double>(state.iterations()) * static_cast<double>(sound.size()) / kRate / elapsed;
}

void BM_TestModelRealTime(benchmark::State& state) {
  real_time(state, DeepFilterNet::load_with_threads(scratch(), 1, 1), static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_TestModelRealTime)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

// Goal: at least 20 at batch 1000.
void BM_RealModelRealTime(benchmark::State& state) {
  const char* folder = std::getenv(kModelVariable);
  if (folder == nullptr || *folder == '\0') return state.SkipWithError("CORVELIN_DEEPFILTER names no model folder");
  real_time(state, DeepFilterNet::load_with_threads(folder, 1, 4), static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_RealModelRealTime)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
