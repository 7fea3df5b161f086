// Thumbnails and stills. Goals, in the same run: a filmstrip (interval 1 s, width 160) of a ten-minute 1080p
// H.264 movie within 1.5x of `ffmpeg -i f -vf fps=1,scale=160:-2 -q:v 5 t%05d.jpg`; `decode_still` of a
// 12-megapixel JPEG within 2x of `ffmpeg -i x.jpg -f null -`. The inputs are made once by the installed ffmpeg
// under the temporary folder (CORVELIN_THUMBNAIL_BENCH_SECONDS shortens the movie).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/analysis/thumbnails.h"
#include "media/io/stills/still_decoder.h"

namespace {

namespace fs = std::filesystem;
namespace platform = corvelin::av::platform;

// Unset gives 600. Text that is not a number reads as 0 and, like a negative value, is raised to
// 1, so the movie is never empty.
int seconds() {
  const char* asked = std::getenv("CORVELIN_THUMBNAIL_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 600;
}

// Returns the path of a file that ffmpeg makes on first use, or an empty path if the command
// fails, which callers test before timing.
fs::path made(const std::string& name, const std::string& arguments) {
  const fs::path path = fs::temp_directory_path() / ("corvelin_thumbnail_bench_" + name);
  // An existing file is reused whatever the arguments say, so a change to the arguments needs a
  // new name too.
  if (fs::exists(path)) return path;
  // ffmpeg chooses the output format from the extension, so it is repeated at the end: 12mp.jpg is
  // first written as 12mp.jpg.partial.jpg, after the common prefix.
  const fs::path partial = path.string() + ".partial" + path.extension().string();
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " \"" + partial.string() + "\"";
  if (std::system(command.c_str()) != 0) return {};
  // The final name appears only after ffmpeg succeeds, so an interrupted run cannot leave half a
  // movie that later runs would reuse.
  fs::rename(partial, path);
  return path;
}

const fs::path& movie() {
  // The length is part of the name, so a shortened movie and the full 600 s one are kept as
  // separate files.
  static const fs::path path = made(std::to_string(seconds()) + "s_1080p.mp4",
                                    "-f lavfi -i testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds()) +
                                        " -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p");
  return path;
}

// 4000 x 3000 is the 12 million pixels of the goal. The static keeps the result for the whole
// process, a failure included.
const fs::path& photo() {
  static const fs::path path = made("12mp.jpg", "-f lavfi -i testsrc2=s=4000x3000 -frames:v 1 -q:v 3");
  return path;
}

// A fresh empty folder for each run's thumbnails.
fs::path strip_folder(const std::string& name) {
  // Each benchmark passes its own name, so the two never clear each other's thumbnails.
  const fs::path folder = fs::temp_directory_path() / ("corvelin_thumbnail_bench_strip_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void BM_Filmstrip(benchmark::State& state) {
  if (movie().empty()) return state.SkipWithError("ffmpeg did not make the movie");
  std::size_t files = 0;
  for (auto _ : state) {
    // Emptying the folder of the previous iteration's thumbnails is kept out of the measured time.
    state.PauseTiming();
    const fs::path folder = strip_folder("ours");
    state.ResumeTiming();
    // Width 160 and interval 1 match scale=160:-2 and fps=1 in BM_FfmpegFilmstrip; change both
    // sides together or the ratio means nothing.
    const auto strip = platform::thumbnails::filmstrip(
        movie(), 160, folder, [] { return corvelin::Result<void, corvelin::MediaError>(); }, {}, 1);
    if (!strip) return state.SkipWithError(strip.error().text().c_str());
    // Overwritten rather than added up, so the counter shows the last iteration's files.
    files = strip->files.size();
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_Filmstrip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegFilmstrip(benchmark::State& state) {
  if (movie().empty()) return state.SkipWithError("ffmpeg did not make the movie");
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = strip_folder("ffmpeg");
    state.ResumeTiming();
    // The time includes starting a shell and ffmpeg. With -2 the height follows the aspect ratio
    // and stays even: 1920 x 1080 becomes 160 x 90.
    const std::string command = "ffmpeg -nostdin -loglevel error -i \"" + movie().string() +
                                "\" -vf fps=1,scale=160:-2 -q:v 5 \"" + (folder / "t%05d.jpg").string() + "\"";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
  }
}
// ffmpeg works in a child process, whose CPU time the benchmark's own clock would miss, so real
// time is compared on both sides.
BENCHMARK(BM_FfmpegFilmstrip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DecodeStill12Megapixels(benchmark::State& state) {
  if (photo().empty()) return state.SkipWithError("ffmpeg did not make the photo");
  for (auto _ : state) {
    const auto image = platform::decode_still(photo());
    if (!image) return state.SkipWithError("the photo did not decode");
    // The image is released at the end of each iteration, so its allocation and release count as
    // part of decoding.
    benchmark::DoNotOptimize(image->pixels.data());
  }
}
BENCHMARK(BM_DecodeStill12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegDecodeStill12Megapixels(benchmark::State& state) {
  if (photo().empty()) return state.SkipWithError("ffmpeg did not make the photo");
  // The null output decodes the photo and discards the picture, so no encoding or file writing is
  // measured.
  const std::string command = "ffmpeg -nostdin -loglevel error -i \"" + photo().string() + "\" -f null -";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegDecodeStill12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
