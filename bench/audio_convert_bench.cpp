// Converting a library sound. Goal, in one run: `convert` of a 10-minute 44.1 kHz stereo MP3 with an output file
// within 1.5x of ffmpeg converting the same file to a 48 kHz float WAV plus libebur128 measuring that output. The
// MP3 is made once by the installed ffmpeg under the temporary folder (CORVELIN_AUDIO_BENCH_SECONDS shortens it).

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/files/platform/audio_conversion.h"
#include "generated_sound.h"

namespace {

namespace fs = std::filesystem;

// Times two routes from one MP3 to a WAV and its loudness: a single conversion call, and ffmpeg
// followed by a libebur128 pass over what it wrote. Both fetch the input through mp3() before
// their timed loop, so making it is not measured, and both overwrite kOutput, which main deletes
// after the runs. The length is capped here: 3600 from bench::sound_seconds() gives 600, while 30
// stays 30.
int seconds() { return std::min(600, bench::sound_seconds()); }

const fs::path& mp3() {
  static const fs::path path = [] {
    const fs::path made = fs::temp_directory_path() / ("corvelin_convert_bench_" + std::to_string(seconds()) + ".mp3");
    // The length is part of the name, so a file from an earlier run is reused only for the same
    // length.
    if (fs::exists(made)) return made;
    // ffmpeg writes under this second name and the rename publishes the result, so an interrupted
    // run leaves no half-made file for the check above to accept. The name still ends in .mp3
    // because ffmpeg picks the container by it.
    const fs::path partial = made.string() + ".partial.mp3";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "\"aevalsrc=0.4*sin(2*PI*(220+110*sin(t/7))*t)|0.3*sin(2*PI*330*t):s=44100:d=" +
        std::to_string(seconds()) + "\" -c:a libmp3lame -b:a 192k \"" + partial.string() + "\"";
    // The empty path marks failure. The static keeps it for the rest of the process, and both
    // benchmarks skip on it.
    if (std::system(command.c_str()) != 0) return fs::path();
    std::error_code error;
    fs::rename(partial, made, error);
    return error ? fs::path() : made;
  }();
  return path;
}

const fs::path kOutput = fs::temp_directory_path() / "corvelin-convert-bench-out.wav";

void BM_ConvertWithOutput(benchmark::State& state) {
  if (mp3().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto analysis = corvelin::audio_conversion::platform::convert(mp3(), kOutput);
    if (!analysis) return state.SkipWithError("the conversion failed");
    benchmark::DoNotOptimize(analysis->loudness);
    state.counters["peaks"] = static_cast<double>(analysis->peaks.size());
  }
}

void BM_FfmpegThenEbur128(benchmark::State& state) {
  if (mp3().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i \"" + mp3().string() +
                              "\" -ar 48000 -c:a pcm_f32le \"" + kOutput.string() + "\"";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
    SF_INFO info{};
    SNDFILE* file = sf_open(kOutput.c_str(), SFM_READ, &info);
    if (file == nullptr) return state.SkipWithError("libsndfile did not open the output");
    // The range and true-peak modes add work for the frames fed in, even though only the
    // integrated loudness is queried below.
    ebur128_state* meter =
        ebur128_init(static_cast<unsigned>(info.channels), static_cast<unsigned long>(info.samplerate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    // The vector counts floats but sf_readf_float counts frames, so stereo needs 16384 x 2 = 32768
    // elements.
    std::vector<float> block(16384 * static_cast<std::size_t>(info.channels));
    while (true) {
      const sf_count_t got = sf_readf_float(file, block.data(), 16384);
      if (got <= 0) break;
      ebur128_add_frames_float(meter, block.data(), static_cast<std::size_t>(got));
    }
    double loudness = 0;
    ebur128_loudness_global(meter, &loudness);
    benchmark::DoNotOptimize(loudness);
    ebur128_destroy(&meter);
    sf_close(file);
  }
}

// Wall time is needed for the comparison: ffmpeg runs as a child process, whose work the CPU time
// of this process would miss.
BENCHMARK(BM_ConvertWithOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FfmpegThenEbur128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove(kOutput, ignored);
  return 0;
}
