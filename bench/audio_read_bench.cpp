// Reading sound. Goals, in the same run: one hour of 48 kHz stereo AAC in MP4 read through the platform
// reader within 1.1x of `ffmpeg -i f -f f32le -ar 48000 -ac 2 -` into a null sink; `read_frames` of a 24-bit
// WAV faster than the platform reader on the same file. The inputs are made once by the installed ffmpeg
// under the temporary folder (CORVELIN_AUDIO_BENCH_SECONDS shortens them).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generated_sound.h"
#include "media/io/sound/pcm_container.h"
#include "media/sound/decode/sound_reader.h"

namespace {

namespace fs = std::filesystem;
namespace audio = corvelin::av::audio;

const fs::path& aac_movie() {
  static const fs::path path = bench::generated_sound("aac.mp4", "-c:a aac -b:a 128k", 48000);
  return path;
}
const fs::path& wav24() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 48000);
  return path;
}

void platform_read(benchmark::State& state, const fs::path& path) {
  if (path.empty()) return state.SkipWithError("ffmpeg did not make the input");
  audio::ReadRequest request;
  request.sample_rate = 48000;
  request.channels = 2;
  request.exact_layout = true;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto stream = audio::platform::open(path, request);
    if (!stream) return state.SkipWithError("the file did not open");
    frames = 0;
    while (true) {
      auto item = stream.value()->next();
      const auto* chunk = std::get_if<audio::AudioChunk>(&item);
      if (!chunk) break;
      frames += chunk->frames;
      benchmark::DoNotOptimize(chunk->samples.data());
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_PlatformAacHour(benchmark::State& state) { platform_read(state, aac_movie()); }

void BM_FfmpegAacHour(benchmark::State& state) {
  if (aac_movie().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const std::string command = "ffmpeg -nostdin -loglevel error -threads 1 -i \"" + aac_movie().string() +
                              "\" -f f32le -ar 48000 -ac 2 - >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
}

void BM_PlatformWav24(benchmark::State& state) { platform_read(state, wav24()); }

void BM_ReadFramesWav24(benchmark::State& state) {
  if (wav24().empty()) return state.SkipWithError("ffmpeg did not make the input");
  auto container = audio::read_container(wav24());
  if (!container || !std::holds_alternative<audio::PcmFacts>(container.value()))
    return state.SkipWithError("the WAV did not read");
  const auto& facts = std::get<audio::PcmFacts>(container.value());
  const int fd = ::open(wav24().c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<float> samples;
  for (auto _ : state) {
    for (std::uint64_t first = 0; first < facts.frames; first += 8192) {
      samples.clear();
      if (!audio::read_frames(fd, facts, first, 8192, samples)) return state.SkipWithError("read failed");
      benchmark::DoNotOptimize(samples.data());
    }
  }
  ::close(fd);
  state.counters["frames"] = static_cast<double>(facts.frames);
}

BENCHMARK(BM_PlatformAacHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FfmpegAacHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlatformWav24)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadFramesWav24)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
