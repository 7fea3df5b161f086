// Resampling 44.1 kHz to 48 kHz stereo. Goal: within 2x of libswresample with a 32-tap filter, on the same
// ten seconds of sound.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <numbers>
#include <vector>

#include "media/sound/dsp/convert.h"

namespace {

namespace audio = corvelin::av::audio;

// Both counts span ten seconds: 441,000 / 44,100 = 480,000 / 48,000 = 10. Change one and the other
// must follow.
constexpr std::size_t input_frames = 441000;
constexpr std::size_t output_frames = 480000;

// Interleaved stereo, 440 Hz on the left and 3,000 Hz on the right, built on the first call and
// then shared by both benchmarks.
const std::vector<float>& input() {
  static const std::vector<float> made = [] {
    std::vector<float> samples(input_frames * 2);
    for (std::size_t i = 0; i < input_frames; ++i) {
      const double t = static_cast<double>(i) / 44100;
      samples[2 * i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
      samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 3000 * t));
    }
    return samples;
  }();
  return made;
}

void resampler(benchmark::State& state) {
  const auto converter = audio::Resampler::create(44100, 48000);
  std::vector<float> output(output_frames * 2);
  for (auto _ : state) {
    // Asks for one output frame at a time by its index; frame n fills samples 2n and 2n + 1, so
    // the last, 479,999, ends exactly at the buffer's 960,000.
    for (std::size_t n = 0; n < output_frames; ++n)
      converter.frame(static_cast<std::int64_t>(n), input(), 0, 2, std::span(output).subspan(2 * n, 2));
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames));
}

void swresample(benchmark::State& state) {
  // The 4,096 extra floats leave room for 2,048 more stereo frames than the nominal output.
  std::vector<float> output(output_frames * 2 + 4096);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  for (auto _ : state) {
    // A new context each pass, since it carries filter history and buffered samples from one
    // convert call to the next; its setup is timed too.
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, 48000, &stereo, AV_SAMPLE_FMT_FLT, 44100, 0, nullptr);
    // Must come before swr_init, which builds the filter from the options.
    av_opt_set_int(swr, "filter_size", 32, 0);
    swr_init(swr);
    const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(input().data())};
    std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(output.data())};
    // Capacity is counted in frames per channel, not floats: 964,096 / 2 = 482,048.
    benchmark::DoNotOptimize(swr_convert(swr, out, static_cast<int>(output.size() / 2), in, input_frames));
    swr_free(&swr);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames));
}

BENCHMARK(swresample)->Name("resample/swresample_32_taps_44100_to_48000")->Unit(benchmark::kMillisecond);
BENCHMARK(resampler)->Name("resample/resampler_44100_to_48000")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
