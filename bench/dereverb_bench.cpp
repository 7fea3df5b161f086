// The de-reverb render and its room measure. Goals, in one run:
// - ReverbMeasure at least 300x real time on 48 kHz mono, fed in the reader's 8192-frame chunks and read once
//   (the "realtime" counter of BM_ReverbMeasure);
// - the render of ten minutes of generated mono within 1.15x of what it is made of, each measured alone in the
//   same run on the same samples: the chunked reader's pass over the file and the WPE stream de-reverberating
//   the sound in the reader's chunks (render_vs_parts of BM_RenderAgainstItsParts). What the render adds is the
//   measure and writing the 24-bit file.
//
// The sound is a room's ringing: bursts of steady tones that die away over 300 ms, over a faint hiss.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "benchmark_main.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/denoise_job.h"
#include "media/dereverb/dereverb_job.h"
#include "media/dereverb/reverb_measure.h"
#include "media/dereverb/testing/decaying_bursts.h"
#include "media/dereverb/wpe.h"
#include "media/dereverb/wpe_stream.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/sound/files/libav_sound_writer.h"

namespace {

using namespace corvelin;
using namespace corvelin::dereverb;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48'000;

std::filesystem::path scratch() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("corvelin-dereverb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// About `seconds` of ringing.
std::vector<float> ringing(double seconds) {
  testing_support::DecayingBursts room;
  room.bursts = static_cast<std::size_t>(seconds / (room.steady_s + room.gap_s));
  return testing_support::decaying_bursts(room);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ReverbMeasure(benchmark::State& state) {
  const std::vector<float> sound = ringing(60);
  for (auto _ : state) {
    ReverbMeasure measure;
    for (std::size_t at = 0; at < sound.size(); at += deep_filter::kReadChunk)
      measure.push_interleaved(std::span(sound).subspan(at, std::min(deep_filter::kReadChunk, sound.size() - at)), 1);
    benchmark::DoNotOptimize(measure.reading());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(sound.size()) / kRate,
                                                  benchmark::Counter::kIsIterationInvariantRate);  // goal: 300
}
BENCHMARK(BM_ReverbMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderAgainstItsParts(benchmark::State& state) {
  const std::filesystem::path folder = scratch();
  const std::filesystem::path source = folder / "source.wav";
  const std::vector<float> sound = ringing(600);
  {
    auto writer = av::audio::platform::create_file(source, av::audio::FileSampleFormat::Float32, 1, kRate);
    if (!writer || !(*writer)->write(sound) || !(*writer)->finish()) return state.SkipWithError("no source file");
  }
  corvelin::testing::RecordingJobContext context;  // its few thousand fractions and one note cost nothing

  double render_time = 0, read_time = 0, stream_time = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto report = DeReverbJob::render(source, folder / "voice.caf", context, std::nullopt);
    if (!report) return state.SkipWithError(report.error().text().c_str());
    render_time += seconds_since(start);

    start = Clock::now();
    auto read = deep_filter::DeepFilterJob::read(source, 1, std::nullopt, context, [](std::span<float> chunk) {
      benchmark::DoNotOptimize(chunk.data());
      return Result<void, MediaError>{};
    });
    if (!read) return state.SkipWithError(read.error().text().c_str());
    read_time += seconds_since(start);

    start = Clock::now();
    WpeStream stream(Wpe::with_threads({1536, 384, 15, 3, 3}, deep_filter::model_threads()), 1);
    std::vector<float> out;
    for (std::size_t at = 0; at < sound.size(); at += deep_filter::kReadChunk) {
      stream.push(std::span(sound).subspan(at, std::min(deep_filter::kReadChunk, sound.size() - at)), out);
      out.clear();
    }
    stream.finish(out);
    benchmark::DoNotOptimize(out.data());
    stream_time += seconds_since(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["render_s"] = render_time / n;
  state.counters["read_s"] = read_time / n;
  state.counters["stream_s"] = stream_time / n;
  state.counters["render_vs_parts"] = render_time / (read_time + stream_time);  // goal: at most 1.15
}
BENCHMARK(BM_RenderAgainstItsParts)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
