// Probing the one-hour recording of long_recording.h. Goal, in the same run: `probe_audio_visual` no slower
// than libavformat opening the file and finding its streams' facts.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "long_recording.h"
#include "media/io/probe/probe.h"

namespace {

const corvelin::bench::LongRecordings& recordings() {
  static const corvelin::bench::LongRecordings r;
  return r;
}

void BM_ProbeAudioVisualPlain1h(benchmark::State& state) {
  const auto& path = recordings().plain_1h;
  for (auto _ : state) {
    auto probe = corvelin::av::platform::probe_audio_visual(path);
    if (!probe) {
      state.SkipWithError("the probe failed");
      return;
    }
    benchmark::DoNotOptimize(probe);
  }
}

void BM_AvformatOpenAndFindStreamInfoPlain1h(benchmark::State& state) {
  av_log_set_level(AV_LOG_QUIET);
  const auto& path = recordings().plain_1h;
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("avformat_open_input failed");
      return;
    }
    // The recording's sample data are holes, so the search for codec facts may end in an error; its time is
    // what is measured.
    benchmark::DoNotOptimize(avformat_find_stream_info(context, nullptr));
    avformat_close_input(&context);
  }
}

BENCHMARK(BM_ProbeAudioVisualPlain1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenAndFindStreamInfoPlain1h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
