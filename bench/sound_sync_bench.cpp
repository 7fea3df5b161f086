// Sound sync against the work it cannot avoid. Goals, in the same run: `match_recordings` of two generated
// one-hour 8 kHz recordings within 1.3x of decimating both and making the two forward and one inverse transforms
// of the coarse size with the same FFT; reading one hour of 48 kHz sound to 8 kHz through `SoundSyncResampler`
// within 2x of libswresample converting the same samples with a filter of the same length (49 taps).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "media/sound/dsp/fft.h"
#include "media/sound/sync/correlate.h"
#include "media/sound/sync/sound_sync.h"
#include "media/sound/sync/sound_sync_resampler.h"

namespace {

using namespace corvelin;
using namespace corvelin::sound_sync;

constexpr std::size_t kHour8k = 3'600 * 8'000;
constexpr std::size_t kHour48k = 3'600 * 48'000;

// Noise in phrases, one hour at 8 kHz, and the same 2.5 s later.
const std::pair<SoundSyncRecording, SoundSyncRecording>& hour_pair() {
  static const auto made = [] {
    std::mt19937 random(11);
    std::normal_distribution<float> white(0, 0.2f);
    std::uniform_int_distribution<int> length(1'600, 5'600);
    std::vector<float> sound(kHour8k);
    std::size_t at = 0;
    bool loud = true;
    while (at < sound.size()) {
      const auto n = static_cast<std::size_t>(length(random));
      for (std::size_t i = 0; i < n && at < sound.size(); ++i) sound[at++] = (loud ? 1.0f : 0.01f) * white(random);
      loud = !loud;
    }
    std::vector<float> later(20'000, 0.0f);
    later.insert(later.end(), sound.begin(), sound.end() - 20'000);
    return std::pair{SoundSyncRecording{"reference", std::move(sound), 0, 3'600},
                     SoundSyncRecording{"other", std::move(later), 0, 3'600}};
  }();
  return made;
}

void BM_MatchRecordings(benchmark::State& state) {
  const auto& [reference, other] = hour_pair();
  for (auto _ : state) {
    const SoundSyncMatch match = match_recordings(reference, other);
    benchmark::DoNotOptimize(&match);
  }
}

void BM_CoarseWorkAlone(benchmark::State& state) {
  const auto& [reference, other] = hour_pair();
  for (auto _ : state) {
    const std::vector<float> a = decimate(reference.samples);
    const std::vector<float> b = decimate(other.samples);
    const auto log2n = static_cast<std::uint32_t>(std::countr_zero(std::bit_ceil(a.size() + b.size())));
    dsp::Fft fft = dsp::Fft::create(log2n);
    const dsp::SplitComplex x = fft.forward(a);
    const dsp::SplitComplex y = fft.forward(b);
    const std::vector<float> r = fft.inverse(x.re, y.im);
    benchmark::DoNotOptimize(r.data());
  }
}

const std::vector<float>& hour_at_48k() {
  static const std::vector<float> made = [] {
    std::mt19937 random(12);
    std::normal_distribution<float> white(0, 0.2f);
    std::vector<float> sound(kHour48k);
    for (float& s : sound) s = white(random);
    return sound;
  }();
  return made;
}

void BM_SoundSyncResampler(benchmark::State& state) {
  const std::vector<float>& sound = hour_at_48k();
  for (auto _ : state) {
    auto resampler = SoundSyncResampler::create(48'000, kHour8k);
    // In chunks of 1024, as a decoder hands them over.
    for (std::size_t at = 0; at < sound.size(); at += 1'024)
      resampler->place(std::span(sound).subspan(at, std::min<std::size_t>(1'024, sound.size() - at)),
                       static_cast<std::int64_t>(at));
    const std::vector<float> out = resampler->finish();
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Swresample(benchmark::State& state) {
  const std::vector<float>& sound = hour_at_48k();
  std::vector<float> output(kHour8k + 4'096);
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  for (auto _ : state) {
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, 8'000, &mono, AV_SAMPLE_FMT_FLT, 48'000, 0, nullptr);
    av_opt_set_int(swr, "filter_size", 49, 0);
    swr_init(swr);
    std::size_t made = 0;
    for (std::size_t at = 0; at < sound.size(); at += 1'024) {
      const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(sound.data() + at)};
      std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(output.data() + made)};
      const int n = swr_convert(swr, out, static_cast<int>(output.size() - made), in,
                                static_cast<int>(std::min<std::size_t>(1'024, sound.size() - at)));
      if (n > 0) made += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(output.data());
    swr_free(&swr);
  }
}

BENCHMARK(BM_CoarseWorkAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MatchRecordings)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Swresample)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SoundSyncResampler)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
