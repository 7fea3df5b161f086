// Portable sound decoding against the platform reader on the same files, in the same run. Goals: one hour of
// 24-bit 44.1 kHz stereo WAV read at 48 kHz through the portable stream within 2x of the platform reader; one
// hour of AAC decoded through the ffmpeg child within 2x of the platform reader.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <variant>

#include "generated_sound.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/decode/track_output.h"

namespace {

namespace fs = std::filesystem;
namespace audio = corvelin::av::audio;

const fs::path& wav_44k() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 44100);
  return path;
}
const fs::path& aac_movie() {
  static const fs::path path = bench::generated_sound("aac.mp4", "-c:a aac -b:a 128k", 48000);
  return path;
}

using Opener = decltype(&audio::platform::open);

void read(benchmark::State& state, Opener opener, const fs::path& path, bool at_48k) {
  if (path.empty()) return state.SkipWithError("ffmpeg did not make the input");
  audio::ReadRequest request;
  if (at_48k) {
    request.sample_rate = 48000;
    request.channels = 2;
    request.exact_layout = true;
  }
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto stream = opener(path, request);
    if (!stream) return state.SkipWithError("the file did not open");
    frames = 0;
    while (true) {
      auto item = stream.value()->next();
      const auto* chunk = std::get_if<audio::AudioChunk>(&item);
      if (!chunk) {
        if (std::holds_alternative<std::string>(item)) return state.SkipWithError("reading failed");
        break;
      }
      frames += chunk->frames;
      benchmark::DoNotOptimize(chunk->samples.data());
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_PlatformWav44kAt48k(benchmark::State& state) { read(state, audio::platform::open, wav_44k(), true); }
void BM_PortableWav44kAt48k(benchmark::State& state) { read(state, audio::portable::open, wav_44k(), true); }
void BM_PlatformAac(benchmark::State& state) { read(state, audio::platform::open, aac_movie(), false); }
void BM_PortableAac(benchmark::State& state) { read(state, audio::portable::open, aac_movie(), false); }

BENCHMARK(BM_PlatformWav44kAt48k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PortableWav44kAt48k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlatformAac)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PortableAac)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
