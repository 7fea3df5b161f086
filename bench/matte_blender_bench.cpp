// Blending held objects into a person matte, at 1920 by 1080 on one core. Goal: `MatteBlender::keep_subject`
// (BM_KeepSubject, its region worked at an eighth of the size with that size's large kernels) and
// `MatteBlender::props_from_planes` (BM_PropsFromPlanes, its closing a third of the height across) each within
// 8 ms a frame, a quarter of a frame at 30 frames a second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "media/analysis/matte/matte_blender.h"

namespace {

using corvelin::MatteBlender;
using Bytes = MatteBlender::Bytes;

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

// A person-like blob with a soft edge, and a held object against its side that reaches out of it.
Bytes person(std::uint32_t width, std::uint32_t height) {
  Bytes plane(std::size_t{width} * height);
  const double cx = width * 0.5, cy = height * 0.65, r = height * 0.35;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy) - r;
      plane[std::size_t{y} * width + x] = static_cast<std::uint8_t>(std::clamp(128.0 - d * 12.0, 0.0, 255.0));
    }
  return plane;
}

Bytes with_object(Bytes plane, std::uint32_t width, std::uint32_t height) {
  for (std::uint32_t y = height / 2; y < height / 2 + height / 10; ++y)
    for (std::uint32_t x = width / 2 + height / 4; x < width / 2 + height / 2; ++x)
      plane[std::size_t{y} * width + x] = 240;
  return plane;
}

void BM_KeepSubject(benchmark::State& state) {
  const Bytes p = person(kWidth, kHeight);
  const std::optional<Bytes> subject = with_object(p, kWidth, kHeight);
  for (auto _ : state) {
    Bytes out = MatteBlender::keep_subject(p, subject, kWidth, kHeight);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeepSubject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PropsFromPlanes(benchmark::State& state) {
  const Bytes p = person(kWidth, kHeight);
  const Bytes instances = with_object(p, kWidth, kHeight);
  for (auto _ : state) {
    std::optional<Bytes> out = MatteBlender::props_from_planes(p, instances, kWidth, kHeight, kWidth, kHeight);
    benchmark::DoNotOptimize(out->data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PropsFromPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
