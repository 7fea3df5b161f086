// The hear-yourself monitor's loop: one minute of 48 kHz microphone sound in 10 ms chunks through the default
// voice chain (without the denoise model) into the ring, pulled 64 samples at a time as the counting sink
// paces it, on one core and on a simulated clock so nothing waits.
//
// Goals: the loop and the pulls cost at most 5% of the sound's duration ("share_of_real_time" at most 0.05),
// and the capture-to-play delay the ring measures stays within its target plus one hop ("worst_delay_ms" at
// most "goal_delay_ms").

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/params/voice_chain.h"
#include "record/feedback/monitor.h"
#include "record/feedback/monitor_path.h"

namespace {

using namespace corvelin;
using namespace corvelin::record::feedback;

constexpr std::size_t kChunk = 480;
constexpr std::size_t kBlock = 64;
constexpr double kSeconds = 60;

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<float> voice(std::size_t samples) {
  std::vector<float> sound(samples);
  double phase = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kMonitorRate;
    phase += 2 * std::numbers::pi * (150 + 25 * std::sin(2.5 * t)) / kMonitorRate;
    sound[i] =
        static_cast<float>(0.05 * (0.6 + 0.4 * std::sin(0.9 * t)) * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
  }
  return sound;
}

VoiceStep step(VoiceStepKind kind) { return VoiceStep{kind, true, voice_step_kind_default_strength(kind), {}}; }

VoiceChain default_chain() {
  return VoiceChain{{step(VoiceStepKind::denoise), step(VoiceStepKind::deEss), step(VoiceStepKind::leveler),
                     step(VoiceStepKind::eq), step(VoiceStepKind::loudness)}};
}

void monitor_loop(benchmark::State& state) {
  const std::vector<float> sound = voice(static_cast<std::size_t>(kSeconds * kMonitorRate));
  double share = 0, median = 0, worst = 0, goal = 0;
  for (auto _ : state) {
    auto shared = std::make_shared<MonitorShared>();
    shared->plan = MonitorPlan::through(default_chain(), false);
    auto queue = std::make_shared<ChunkQueue>(32);
    double now = 0;
    MonitorLoop loop(shared, queue, voice_chain_factory(), [&now] { return now; });
    loop.begin();
    // The chain is built on its own thread before the sound starts.
    while (!loop.running_processor()) loop.turn(std::chrono::milliseconds(1));

    std::vector<float> block(kBlock);
    std::vector<double> delays;
    const double began = thread_seconds();
    std::size_t next_chunk = 0, next_block = 0;
    const std::size_t chunks = sound.size() / kChunk;
    while (next_chunk < chunks) {
      const double chunk_due = static_cast<double>((next_chunk + 1) * kChunk) / kMonitorRate;
      const double block_due = static_cast<double>(next_block * kBlock) / kMonitorRate;
      if (chunk_due <= block_due) {
        now = chunk_due;
        const auto first = sound.begin() + static_cast<std::ptrdiff_t>(next_chunk * kChunk);
        loop.feed(
            Chunk{std::vector<float>(first, first + kChunk), chunk_due - static_cast<double>(kChunk) / kMonitorRate});
        ++next_chunk;
      } else {
        now = block_due;
        std::lock_guard lock(shared->ring_mutex);
        shared->ring.pull(block, block_due + static_cast<double>(kBlock) / kMonitorRate);
        ++next_block;
      }
    }
    share = (thread_seconds() - began) / kSeconds;
    std::lock_guard lock(shared->ring_mutex);
    std::vector<double> latencies(shared->ring.latencies_ms().begin(), shared->ring.latencies_ms().end());
    std::sort(latencies.begin(), latencies.end());
    median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    worst = latencies.empty() ? 0 : latencies.back();
    goal = static_cast<double>(shared->ring.target() + kChunk) / kMonitorRate * 1000;
    std::lock_guard state_lock(shared->state_mutex);
    if (shared->state.mode != MonitorMode::chain) state.SkipWithError("the monitor fell back to the raw mic");
  }
  state.counters["share_of_real_time"] = share;
  state.counters["median_delay_ms"] = median;
  state.counters["worst_delay_ms"] = worst;
  state.counters["goal_delay_ms"] = goal;
}
BENCHMARK(monitor_loop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
