// The image engine on a typical 1080p layer stack, rendered to video-range 4:2:0 as an export renders it:
// a 4:2:0 1080p video frame scaled into a rounded pane with a colour adjustment and a 33-point LUT, over
// a gradient backdrop with the pane's blurred shadow (a reduced-grid blur), an RGBA title layer on top and
// a vignette over everything. Every frame brings a new video frame (uploaded and converted again); the
// title is the same picture each time and is uploaded once.
//
// Goals, from one run:
//   fuse:1 against fuse:0 (no fused passes: a pass and an intermediate per node): at least 1.3x faster;
//   workers:4 against workers:1: at least 2.5x faster on a machine with 4 or more cores;
//   f16:1 against f16:0: half-float intermediates as 16-bit patterns or as floats, to choose the storage.
// workers:0 means one worker per hardware thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "media/image/context.h"
#include "media/image/cpu/cpu_backend.h"
#include "media/image/filter.h"
#include "media/image/ycbcr_output.h"
#include "split_mix.h"

namespace {

using namespace corvelin;
using namespace corvelin::image;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
const Rect kCanvas{0, 0, kWidth, kHeight};

// A decoded 1080p frame with some texture in it: luma ramps and noise, slowly varying chroma.
const DecodedFrame& video_frame() {
  static const DecodedFrame frame = [] {
    bench::SplitMix rng(12);
    DecodedFrame f;
    f.width = kWidth;
    f.height = kHeight;
    f.matrix = 0;
    std::vector<std::uint8_t> luma(std::size_t{kWidth} * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        luma[std::size_t{y} * kWidth + x] = static_cast<std::uint8_t>(32 + (x + y) % 160 + rng.next() % 32);
      }
    }
    std::vector<std::uint8_t> chroma(std::size_t{kWidth} * kHeight / 2);
    for (std::size_t i = 0; i < chroma.size(); i += 2) {
      chroma[i] = static_cast<std::uint8_t>(96 + (i / 64) % 64);
      chroma[i + 1] = static_cast<std::uint8_t>(160 - (i / 4096) % 64);
    }
    f.planes = {Plane{std::move(luma), kWidth}, Plane{std::move(chroma), kWidth}};
    return f;
  }();
  return frame;
}

// A title: light lettering-like strokes on a half-transparent dark band, premultiplied.
Image title() {
  constexpr std::uint32_t w = 1000;
  constexpr std::uint32_t h = 140;
  std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool stroke = (x / 9 + y / 13) % 4 == 0 && y > 30 && y < 110;
      std::uint8_t* p = bytes.data() + (std::size_t{y} * w + x) * 4;
      p[0] = p[1] = p[2] = stroke ? 240 : 20;
      p[3] = stroke ? 255 : 128;
    }
  }
  return Image::source(SourcePixels{SourcePixels::Rgba8{std::move(bytes)}}, w, h);
}

std::shared_ptr<const std::vector<float>> warm_lut() {
  constexpr std::uint32_t n = 33;
  auto data = std::make_shared<std::vector<float>>();
  data->reserve(std::size_t{n} * n * n * 4);
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        const float d = n - 1;
        data->insert(data->end(), {std::pow(r / d, 0.9f), g / d, std::pow(b / d, 1.1f), 1});
      }
    }
  }
  return data;
}

Image layer_stack(const Image& video, const Image& title_layer, const std::shared_ptr<const std::vector<float>>& lut) {
  const Rect pane{240, 135, 1440, 810};
  const Filter gradient{
      Filter::LinearGradient{{0, 0}, {kWidth, kHeight}, RGBA{0.1, 0.12, 0.3, 1}, RGBA{0.5, 0.2, 0.4, 1}}};
  const Image backdrop = Image::generate(gradient).cropped(kCanvas);
  const Image shadow = Image::generate(Filter{Filter::RoundedRectangle{24, {250, 115, 1440, 810}, RGBA{0, 0, 0, 0.5}}})
                           .applying_gaussian_blur(32);
  const Image picture =
      video.transform({0.75, 0, 0, 0.75, pane.x, pane.y})
          .vantle_color_adjust({0.05, 0.1, 0.0, 0.02}, {1.1, 1.05, 1.0, 0}, {0, 0, 0, 0})
          .filter(Filter{Filter::ColorCube{33, lut}})
          .filter(
              Filter{Filter::SourceIn{Image::generate(Filter{Filter::RoundedRectangle{24, pane, RGBA{1, 1, 1, 1}}})}});
  const Image stack = title_layer.transform({1, 0, 0, 1, 460, 90})
                          .composited_over(picture.composited_over(shadow.composited_over(backdrop)));
  const Image vignette =
      Image::generate(Filter{Filter::RadialGradient{700, 1300, {960, 540}, RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}}});
  return stack.vantle_vignette(vignette, 0.6).cropped(kCanvas);
}

// One context per setting, made with the environment the setting needs.
Context& context_for(unsigned workers, bool fuse, bool f16) {
  static std::map<std::tuple<unsigned, bool, bool>, std::shared_ptr<Context>> contexts;
  std::shared_ptr<Context>& context = contexts[{workers, fuse, f16}];
  if (context == nullptr) {
    CpuOptions options;
    options.workers = workers > 0 ? workers : std::max(std::thread::hardware_concurrency(), 1u);
    options.half = f16 ? HalfStorage::f16 : HalfStorage::f32;
    ::setenv("CORVELIN_CI_FUSE", fuse ? "1" : "0", 1);
    context = Context::create(std::make_unique<CpuBackend>(options));
    ::unsetenv("CORVELIN_CI_FUSE");
  }
  return *context;
}

void BM_LayerStack420(benchmark::State& state) {
  Context& context = context_for(static_cast<unsigned>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  const Image title_layer = title();
  const auto lut = warm_lut();
  for (auto _ : state) {
    state.PauseTiming();
    const Image video = Image::source(SourcePixels{SourcePixels::Decoded{video_frame()}}, kWidth, kHeight);
    const Image frame = layer_stack(video, title_layer, lut);
    state.ResumeTiming();
    auto planes = context.try_render_420v(frame, kCanvas);
    if (!planes) {
      state.SkipWithError(planes.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(planes->planes[0].data.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerStack420)
    ->ArgNames({"workers", "fuse", "f16"})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({2, 1, 0})
    ->Args({4, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
