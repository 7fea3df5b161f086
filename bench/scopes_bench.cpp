// The colour scopes of the viewer's 480 × 270 sample: goal under 5 ms on one core and at most 4x the yardstick,
// three plain passes summing the sample's bytes, in the same run. Also the player screen's present when nothing
// changed (no redraw): goal under 20 µs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/player/screen.h"
#include "app/seeing/scopes.h"
#include "media/image/backend/backend.h"
#include "media/image/context.h"

namespace {

using namespace corvelin;

std::vector<std::uint8_t> sample() {
  std::vector<std::uint8_t> bytes(480 * 270 * 4);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

void BM_Scopes(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = sample();
  for (auto _ : state) benchmark::DoNotOptimize(app::seeing::scopes::scopes(bytes, 480));
}
BENCHMARK(BM_Scopes)->Unit(benchmark::kMillisecond);

// The yardstick: three passes over the sample, each summing its bytes.
void BM_ThreeByteSums(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = sample();
  for (auto _ : state)
    for (int pass = 0; pass < 3; ++pass) {
      std::uint64_t sum = 0;
      for (const std::uint8_t b : bytes) sum += b;
      benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ThreeByteSums)->Unit(benchmark::kMillisecond);

// A transport stand-in that always shows one picture.
struct StillSource final : app::player::FrameSource {
  playback::Transport::Frame frame_for(double) override { return {shown, 1, true}; }
  const playback::Clock& clock() const override { return sound; }
  playback::Shown shown;
  playback::Clock sound;
};

void BM_PresentUnchanged(benchmark::State& state) {
  StillSource source;
  image::Backend& backend = image::Context::shared().backend();
  source.shown.frame = backend.make_texture(1280, 720, image::TextureFormat::rgba8);
  std::uint64_t drawn = 0;
  double now = 1.0;
  app::player::Screen screen([&] { return drawn; }, [](app::player::PresentedHandler) {}, [&] { return now; });
  screen.present(source);
  for (auto _ : state) {
    ++drawn;
    now += 1.0 / 60;
    benchmark::DoNotOptimize(screen.present(source));
  }
}
BENCHMARK(BM_PresentUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
