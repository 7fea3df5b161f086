// Cached sound renders over a generated ten-minute 48 kHz stereo clip. Goals, in the same run: the voice-chain
// render with the default chain (denoise, de-ess, leveller, EQ) and the effects render with a compressor and a
// limiter each within 1.2x of decoding the source and running the same processors in memory. The renders are
// timed as the cache makes them: into a temporary file, flushed to disk and renamed. BM_WriterOnly times the
// 24-bit writer alone over the same length, the part of a render that the in-memory runs leave out. The source is made
// once under the temporary folder (CORVELIN_RENDER_BENCH_SECONDS shortens it). The writer encodes on threads of
// its own, so every run reports wall time and the whole process's CPU time, not the calling thread's alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/params/effect_registry.h"
#include "core/params/voice_chain.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/dynamics/voice_chain_dsp.h"
#include "media/sound/files/create_file.h"
#include "media/sound/files/libav_sound_writer.h"
#include "media/sound/renders/audio_effects.h"
#include "media/sound/renders/render_cache.h"
#include "media/sound/renders/voice_chain_render.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;
using render::RenderError;
namespace audio = av::audio;

constexpr double kRate = 48'000;

int seconds() {
  const char* asked = std::getenv("CORVELIN_RENDER_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 600;
}

// A voice-like tone whose level moves with the phrases, written once as a 32-bit float WAV.
const fs::path& source() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / ("corvelin_render_bench_" + std::to_string(seconds()) + ".wav");
    if (fs::exists(file)) return file;
    const fs::path partial = file.string() + ".partial.wav";
    auto writer = audio::platform::create_file(partial, audio::FileSampleFormat::Float32, 2, kRate);
    if (!writer) return fs::path();
    std::vector<float> block(2 * 48'000);
    for (int s = 0; s < seconds(); ++s) {
      const double level = 0.05 + 0.3 * (0.5 + 0.5 * std::sin(s * 0.7));
      for (std::size_t f = 0; f < 48'000; ++f) {
        const double t = s + static_cast<double>(f) / kRate;
        const double v =
            level * (std::sin(2 * std::numbers::pi * 180 * t) + 0.3 * std::sin(2 * std::numbers::pi * 2900 * t));
        block[2 * f] = static_cast<float>(v);
        block[2 * f + 1] = static_cast<float>(0.9 * v);
      }
      if (!(*writer)->write(block)) return fs::path();
    }
    if (!(*writer)->finish()) return fs::path();
    fs::rename(partial, file);
    return file;
  }();
  return path;
}

VoiceChain default_chain() {
  std::vector<VoiceStep> steps;
  for (const VoiceStepKind kind :
       {VoiceStepKind::denoise, VoiceStepKind::deEss, VoiceStepKind::leveler, VoiceStepKind::eq})
    steps.push_back(VoiceStep{kind, true, voice_step_kind_default_strength(kind), {}});
  return VoiceChain{steps};
}

std::vector<Effect> compressor_and_limiter() {
  return {Effect{"c", "compressor", true, {}}, Effect{"l", "limiter", true, {}}};
}

// Decodes the whole source and hands every block to the processor.
template <class Process>
void decode_and_process(benchmark::State& state, Process&& process) {
  auto reader = audio::AudioReader::open(source(), kRate, 2);
  if (!reader) {
    state.SkipWithError("source unreadable");
    return;
  }
  std::vector<float> block;
  while (true) {
    auto more = reader->next([&](std::span<const float> samples, std::uint64_t, audio::MediaTime) {
      block.assign(samples.begin(), samples.end());
      process(std::span<float>(block));
      benchmark::DoNotOptimize(block.data());
      return Result<void, MediaError>{};
    });
    if (!more || !*more) break;
  }
}

// Makes a render as the cache does, then removes it so the next round renders again.
void cached(benchmark::State& state, const render::render_cache::Body& body) {
  const fs::path folder = fs::temp_directory_path() / "corvelin_render_bench_cache";
  const fs::path target = render::render_cache::file_for(folder, "bench");
  fs::remove(target);
  auto made = render::render_cache::write(target, body);
  if (!made) state.SkipWithError(made.error().text().c_str());
  fs::remove(target);
}

void real_time(benchmark::State& state) {
  state.counters["x_real_time"] = benchmark::Counter(seconds(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VoiceChainRender(benchmark::State& state) {
  source();
  const VoiceChain chain = default_chain();
  for (auto _ : state)
    cached(state, [&](const fs::path& temporary) {
      return render::voice_chain::voice_chain_render::render_full(source(), chain, std::nullopt, std::nullopt,
                                                                  std::nullopt, -3, temporary);
    });
  real_time(state);
}
BENCHMARK(BM_VoiceChainRender)->Unit(benchmark::kSecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_VoiceChainInMemory(benchmark::State& state) {
  source();
  const VoiceChain chain = default_chain();
  for (auto _ : state) {
    auto dsp = render::voice_chain::VoiceChainDsp::build(chain, 2, -3, 0.75);
    decode_and_process(state, [&](std::span<float> block) { dsp.process(block); });
  }
  real_time(state);
}
BENCHMARK(BM_VoiceChainInMemory)->Unit(benchmark::kSecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_EffectsRender(benchmark::State& state) {
  source();
  const std::vector<Effect> effects = compressor_and_limiter();
  for (auto _ : state)
    cached(state, [&](const fs::path& temporary) {
      auto chain =
          render::audio_effects::AudioEffectChain::with_rate(effects, EffectRegistry::standard(), 2, -3, kRate);
      return render::audio_effects::render(source(), *chain, temporary);
    });
  real_time(state);
}
BENCHMARK(BM_EffectsRender)->Unit(benchmark::kSecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_EffectsInMemory(benchmark::State& state) {
  source();
  const std::vector<Effect> effects = compressor_and_limiter();
  for (auto _ : state) {
    auto chain = render::audio_effects::AudioEffectChain::with_rate(effects, EffectRegistry::standard(), 2, -3, kRate);
    decode_and_process(state, [&](std::span<float> block) { chain->process(block); });
  }
  real_time(state);
}
BENCHMARK(BM_EffectsInMemory)->Unit(benchmark::kSecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

// Where the renders' extra time goes: the same length of sound through the 24-bit writer both renders use.
void BM_WriterOnly(benchmark::State& state) {
  std::vector<float> block(2 * 8192);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(0.3 * std::sin(0.01 * i));
  const std::size_t frames = static_cast<std::size_t>(seconds()) * 48'000;
  for (auto _ : state)
    cached(state, [&](const fs::path& temporary) -> Result<void, RenderError> {
      auto writer = audio::create_file(temporary, audio::FileSampleFormat::Int24, 2, kRate);
      if (!writer) return unexpected(RenderError::other(writer.error()));
      for (std::size_t f = 0; f < frames; f += 8192)
        if (auto written = (*writer)->write(block); !written) return unexpected(RenderError::other(written.error()));
      if (auto finished = (*writer)->finish(); !finished) return unexpected(RenderError::other(finished.error()));
      return {};
    });
  real_time(state);
}
BENCHMARK(BM_WriterOnly)->Unit(benchmark::kSecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
