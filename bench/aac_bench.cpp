// Encoding AAC at 320 kb/s. Goals, same run, same samples: the in-process encoder within 1.1x of
// `ffmpeg -f f32le -ar 48000 -ac 2 -i raw -c:a aac -b:a 320k -f null -`, the ffmpeg-child encoder within 1.2x of
// that anchor. The samples (CORVELIN_AAC_BENCH_SECONDS, 60 s unless set) are generated once per run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "media/io/codecs/avcodec_aac.h"
#include "media/io/codecs/ffmpeg_aac.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
namespace audio = corvelin::av::audio;
namespace av = corvelin::av;

constexpr std::uint32_t bit_rate = 320000;

// The static local is filled on the first call and shared by both encoders and the raw file, so
// every contender gets the same samples.
const std::vector<float>& samples() {
  static const std::vector<float> made = [] {
    const char* asked = std::getenv("CORVELIN_AAC_BENCH_SECONDS");
    // Unset means 60 s, which is 2,880,000 frames or 5,760,000 floats. Text that atoi reads as 0,
    // and negative numbers, are raised to 1 s, so the input is never empty.
    const std::size_t frames = 48000 * static_cast<std::size_t>(asked ? std::max(1, std::atoi(asked)) : 60);
    std::vector<float> interleaved(frames * 2);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / 48000;
      // The unsigned multiplication wraps at 32 bits, and the fixed seed makes the hiss the same
      // in each run.
      noise = noise * 1664525u + 1013904223u;
      // The shift leaves 24 bits and the divisor is 2^24, so the quotient lies in [0, 1) and the
      // hiss in [-0.025, 0.025).
      const double hiss = 0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
      interleaved[2 * i] =
          static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (220 + 110 * std::sin(t / 7)) * t) + hiss);
      // The hiss enters with the opposite sign, so the channels differ in noise as well as tone.
      // Peaks stay within 0.425 on the left and 0.325 on the right, clear of full scale.
      interleaved[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 330 * t) - hiss);
    }
    return interleaved;
  }();
  return made;
}

const fs::path& raw_file() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / ("corvelin_aac_bench_" + std::to_string(::getpid()) + ".f32");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is returned. Each float takes 4 bytes: 60 s make 23,040,000.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples().data()), static_cast<std::streamsize>(samples().size() * 4));
    return file;
  }();
  return path;
}

template <typename Encoder>
void encode(benchmark::State& state) {
  const auto& input = samples();
  constexpr std::size_t block = 2 * 4096;  // what a recording hands over at a time
  for (auto _ : state) {
    // Creating the encoder is timed, just as the command's process start is.
    auto encoder = Encoder::create(48000, 2, bit_rate);
    if (!encoder) return state.SkipWithError(encoder.error().c_str());
    corvelin::av::mux::AacPackets packets;
    // A block is 4096 stereo frames, so no frame is split. At 60 s, 703 full blocks are followed
    // by one of 1024 floats.
    for (std::size_t at = 0; at < input.size(); at += block)
      if (!(*encoder)->encode(std::span(input).subspan(at, std::min(block, input.size() - at)), packets))
        return state.SkipWithError("encode failed");
    if (!(*encoder)->finish(packets)) return state.SkipWithError("finish failed");
    benchmark::DoNotOptimize(packets.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size() / 2));
}

void ffmpeg_command(benchmark::State& state) {
  const auto& executable = av::ffmpeg::ffmpeg();
  if (!executable) return state.SkipWithError("no ffmpeg");
  // Naming the raw file here generates it before the timed loop.
  const std::vector<std::string> arguments = {
      "-nostdin",          "-v",   "error", "-f",   "f32le", "-ar", "48000", "-ac", "2", "-i",
      raw_file().string(), "-c:a", "aac",   "-b:a", "320k",  "-f",  "null",  "-"};
  for (auto _ : state) {
    auto child = av::ChildProcess::spawn(*executable, arguments, av::ChildStreams{.input = false});
    if (!child) return state.SkipWithError(child.error().c_str());
    child->output().close();
    // Errors are drained before the wait, because a child blocked on a full pipe would never exit.
    const std::string errors = av::read_to_end(child->error().get());
    if (auto status = child->wait(); !status || !status->success()) return state.SkipWithError(errors.c_str());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples().size() / 2));
}

// Wall time is needed because the encoding runs in another process, whose CPU time is not counted
// here.
BENCHMARK(ffmpeg_command)->Name("aac/ffmpeg_command_320k")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(encode<audio::AvcodecAacEncoder>)
    ->Name("aac/in_process_320k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(encode<audio::FfmpegAacEncoder>)
    ->Name("aac/ffmpeg_child_320k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return raw_file(); });
}
