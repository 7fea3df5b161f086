// The denoise render against the sum of its parts.
//
// Ten minutes of generated stereo sound, rendered with the constant test model (or the real one when
// CORVELIN_DEEPFILTER names its folder), against what the render is made of, each measured alone in the same run
// on the same samples: the chunked reader's two passes over the file, the loudness meter, and the stream
// denoising the sound in the reader's chunks. What the render adds is its windows, its gains and writing the
// 24-bit file. Goal: render_vs_parts at most 1.2.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "benchmark_main.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/deep_filter_stream.h"
#include "media/deep_filter/denoise_job.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/sound/files/libav_sound_writer.h"
#include "media/sound/loudness/loudness_meter.h"

namespace {

using namespace corvelin;
using namespace corvelin::deep_filter;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48'000;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kFrames = 10 * 60 * 48'000;

std::filesystem::path scratch() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("corvelin-denoise-job-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    const char* model = std::getenv(kModelVariable);
    if (model == nullptr || *model == '\0') {
      testing_support::write_test_deep_filter_model(path / "model");
      ::setenv(kModelVariable, (path / "model").c_str(), 1);
    }
    return path;
  }();
  return folder;
}

// Speech-like stereo sound with a faint hiss under it: voiced stretches that come and go.
std::vector<float> generated() {
  std::vector<float> sound(kFrames * kChannels);
  for (std::size_t f = 0; f < kFrames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double voiced = std::sin(2 * std::numbers::pi * 0.4 * t) > 0 ? 1 : 0;
    const double v = voiced * 0.2 * std::sin(2 * std::numbers::pi * 180 * t) * (0.6 + 0.4 * std::sin(7 * t)) +
                     0.002 * std::sin(static_cast<double>(f) * 2.1);
    sound[f * 2] = static_cast<float>(v);
    sound[f * 2 + 1] = static_cast<float>(0.8 * v);
  }
  return sound;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_RenderAgainstItsParts(benchmark::State& state) {
  const std::filesystem::path folder = scratch();
  const std::filesystem::path source = folder / "source.wav";
  const std::vector<float> sound = generated();
  {
    auto writer = av::audio::platform::create_file(source, av::audio::FileSampleFormat::Float32, kChannels, kRate);
    if (!writer || !(*writer)->write(sound) || !(*writer)->finish()) return state.SkipWithError("no source file");
  }
  const std::optional<std::filesystem::path> model = DeepFilterModel::folder();
  if (!model) return state.SkipWithError("no model folder");
  corvelin::testing::RecordingJobContext context;  // its few thousand fractions and one note cost nothing

  double render_time = 0, read_time = 0, meter_time = 0, stream_time = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto report = DeepFilterJob::render(source, folder / "voice.caf", context, std::nullopt);
    if (!report) return state.SkipWithError(report.error().text().c_str());
    render_time += seconds_since(start);

    start = Clock::now();
    for (int pass = 0; pass < 2; ++pass) {
      auto read = DeepFilterJob::read(source, kChannels, std::nullopt, context, [](std::span<float> chunk) {
        benchmark::DoNotOptimize(chunk.data());
        return Result<void, MediaError>{};
      });
      if (!read) return state.SkipWithError(read.error().text().c_str());
    }
    read_time += seconds_since(start);

    start = Clock::now();
    auto meter = loudness_meter::LoudnessMeter::create(kChannels, kRate, false);
    for (std::size_t at = 0; at < sound.size(); at += kReadChunk * kChannels) {
      const std::size_t n = std::min(kReadChunk * kChannels, sound.size() - at);
      meter.process_interleaved_frames(std::span(sound).subspan(at, n), n / kChannels);
    }
    benchmark::DoNotOptimize(meter.integrated());
    meter_time += seconds_since(start);

    // The net is loaded inside the render too.
    start = Clock::now();
    auto net = DeepFilterNet::bundled(kChannels);
    if (!net) return state.SkipWithError(net.error().text().c_str());
    auto stream = DeepFilterStream::held(std::ref(*net), {-15, 35, 35}, kRenderBatch);
    std::vector<float> out, chunk;
    for (std::size_t at = 0; at < sound.size(); at += kReadChunk * kChannels) {
      const std::size_t n = std::min(kReadChunk * kChannels, sound.size() - at);
      chunk.assign(sound.begin() + static_cast<std::ptrdiff_t>(at),
                   sound.begin() + static_cast<std::ptrdiff_t>(at + n));
      if (!stream.push(chunk, out)) return state.SkipWithError("the stream failed");
      out.clear();
    }
    if (!stream.finish(out)) return state.SkipWithError("the stream failed");
    stream_time += seconds_since(start);
  }
  const double n = static_cast<double>(state.iterations());
  const double parts = read_time + meter_time + stream_time;
  state.counters["render_s"] = render_time / n;
  state.counters["reads_s"] = read_time / n;
  state.counters["meter_s"] = meter_time / n;
  state.counters["stream_s"] = stream_time / n;
  state.counters["render_vs_parts"] = render_time / parts;  // goal: at most 1.2
}
BENCHMARK(BM_RenderAgainstItsParts)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
