// The viewer following a scrub: a 1920 × 1080, 30 fps H.264 movie (testsrc2, 20 s, a keyframe every 30 frames)
// filling the project's canvas. Scrub steps of 0.2 s forward, as a drag on the ruler makes them, and 20 jumps to
// fixed pseudo-random times, each timed from `Transport::scrub` to the screen holding the new frame's pooled
// picture (what the stage's surface shows; the toolkit's painting of it is the ui benchmarks'). Goals: the steps'
// median under 50 ms; steps and jumps each at most 1.3x the yardstick, `Picture::compose_at` of the same times on
// a picture of its own, in the same run (a jump's cost is the decoder's from its keyframe). A still viewer draws
// nothing more: `Screen::present` with nothing changed is scopes_bench's.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/player/player.h"
#include "app/player/screen.h"
#include "benchmark_main.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "media/playback/sound.h"
#include "media/playback/viewer.h"
#include "media/render/scene/live_overrides.h"
#include "median.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

fs::path scratch() {
  static const fs::path folder = fs::temp_directory_path() / fmt::format("viewer-scrub-bench-{}", ::getpid());
  return folder;
}

// The built composition of the movie, made once.
const render::BuiltComposition* composition() {
  static const std::optional<render::BuiltComposition> built = []() -> std::optional<render::BuiltComposition> {
    fs::create_directories(scratch());
    const std::string command = fmt::format(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 -c:v libx264 -g 30 -pix_fmt yuv420p "
        "'{}'",
        (scratch() / "movie.mp4").string());
    if (std::system(command.c_str()) != 0) return std::nullopt;
    Project p;
    p.settings.width = 1920;
    p.settings.height = 1080;
    p.settings.frameRate = {30, 1};
    MediaItem item;
    item.id = "med_movie";
    item.path = "movie.mp4";
    item.kind = MediaKind::video;
    item.role = MediaRole::camera;
    item.hasVideo = true;
    item.duration = Time::from_seconds(20);
    item.width = 1920;
    item.height = 1080;
    p.media = {item};
    Track video;
    video.kind = TrackKind::video;
    video.id = "v";
    Clip clip = Clip::create(ClipContent::media("med_movie"), Time{}, Time::from_seconds(20));
    video.clips = {clip};
    p.videoTracks.push_back(video);
    auto made = app::player::build(p, project_folder::ProjectFolder::create(scratch()), nullptr,
                                   std::make_shared<LiveVideoOverrides>());
    if (!made) return std::nullopt;
    return std::move(*made);
  }();
  return built ? &*built : nullptr;
}

std::vector<Time> steps() {
  std::vector<Time> out;
  for (int i = 1; i <= 50; ++i) out.push_back(Time::from_seconds(0.2 * i));
  return out;
}

std::vector<Time> jumps() {
  std::vector<Time> out;
  std::uint32_t x = 2024;
  for (int i = 0; i < 20; ++i) {
    x = x * 1664525u + 1013904223u;
    out.push_back(Time::from_seconds(19.5 * static_cast<double>(x >> 8) / static_cast<double>(1u << 24)));
  }
  return out;
}

using corvelin::bench::median;

// Each time once per iteration, from the scrub to the screen's new picture; the counters give the median.
void scrub_through(benchmark::State& state, const std::vector<Time>& times) {
  const render::BuiltComposition* built = composition();
  if (!built) {
    state.SkipWithError("the movie could not be made or built");
    return;
  }
  app::player::Player player = app::player::Player::make(*built, 1, std::make_unique<playback::ViewerAudio>(true));
  std::uint64_t frame = 0;
  app::player::Screen screen([&] { return frame; }, [](app::player::PresentedHandler) {});
  (void)screen.present(player.transport());
  std::vector<double> ms;
  for (auto _ : state) {
    for (const Time t : times) {
      const auto start = std::chrono::steady_clock::now();
      player.transport().scrub(t);
      ++frame;
      benchmark::DoNotOptimize(screen.present(player.transport()));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  state.counters["median_ms"] = median(ms);
}

void compose_through(benchmark::State& state, const std::vector<Time>& times) {
  const render::BuiltComposition* built = composition();
  if (!built) {
    state.SkipWithError("the movie could not be made or built");
    return;
  }
  playback::Picture picture(std::make_shared<const render::BuiltComposition>(*built));
  (void)picture.compose_at(Time{});
  std::vector<double> ms;
  for (auto _ : state) {
    for (const Time t : times) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(&picture.compose_at(t));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  state.counters["median_ms"] = median(ms);
}

void BM_ScrubSteps(benchmark::State& state) { scrub_through(state, steps()); }
void BM_ComposeSteps(benchmark::State& state) { compose_through(state, steps()); }
void BM_ScrubJumps(benchmark::State& state) { scrub_through(state, jumps()); }
void BM_ComposeJumps(benchmark::State& state) { compose_through(state, jumps()); }
BENCHMARK(BM_ScrubSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComposeSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrubJumps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComposeJumps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
