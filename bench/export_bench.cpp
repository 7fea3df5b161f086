// One export of a generated 1080p30 project (a screen source, a camera source on the layer above it, a title; 10 s)
// with the 1080p delivery preset, against the raw encoder: the same frames, composed and drawn to 4:2:0 in memory
// first, handed to a session with the same settings. Goal: the export runs at 0.9x the raw encoder's frame rate or
// better, so that the encoder is what limits it. Both report frames a second ("fps"). The sources are made once
// by the ffmpeg command under a per-process temporary folder; CORVELIN_EXPORT_BENCH_SECONDS shortens the project.
// The raw run keeps at most 60 distinct frames in memory and hands them round until the length is reached.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry/rect.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/image/render_error.h"
#include "media/io/ffmpeg/locate.h"

#include "benchmark_main.h"
#include "process_cpu.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;
using namespace corvelin::test_timeline;
using render::ExportPreset;

int seconds() {
  const char* asked = std::getenv("CORVELIN_EXPORT_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 10;
}

const fs::path& folder() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / ("corvelin-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Without sources there is no scratch to name: the folder goes at once, with whatever was half made.
    const auto none = [&] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
      return fs::path();
    };
    const auto& ffmpeg = av::ffmpeg::ffmpeg();
    if (!ffmpeg) return none();
    const av::ffmpeg::FFmpeg tool{*ffmpeg};
    const std::string length = std::to_string(seconds());
    const auto made = [&](const std::string& picture, const std::string& tone, const std::string& name) {
      return av::ffmpeg::run(tool, {"-y",
                                    "-v",
                                    "error",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    picture + ":r=30:d=" + length,
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    tone + ":r=48000:d=" + length,
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "veryfast",
                                    "-g",
                                    "60",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-shortest",
                                    (dir / name).string()})
          .has_value();
    };
    if (!made("testsrc2=s=1920x1080", "sine=f=300", "screen.mp4") ||
        !made("smptehdbars=s=1280x720", "sine=f=500", "camera.mp4")) {
      return none();
    }
    return dir;
  }();
  return path;
}

MediaItem item(std::string id, std::string file, MediaRole role, double width, double height) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(file), MediaKind::video, role);
  m.hasVideo = true;
  m.hasAudio = true;
  m.duration = sec(seconds());
  m.width = static_cast<std::int64_t>(width);
  m.height = static_cast<std::int64_t>(height);
  return m;
}

render::RenderContext context() {
  const double length = seconds();
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, length, "screen")}),
                              video("v2", "Camera", RippleMode::cut, {media_clip("c", 0, length, "camera")}),
                              video("v3", "Titles", RippleMode::cut, {text_clip("t", 0, std::min(3.0, length))}),
                              audio("a1", "Voice", RippleMode::cut, {media_clip("cs", 0, length, "camera")})});
  project.media = {item("screen", "screen.mp4", MediaRole::screen, 1920, 1080),
                   item("camera", "camera.mp4", MediaRole::camera, 1280, 720)};
  project.settings.width = 1920;
  project.settings.height = 1080;
  return render::RenderContext::create(project, project_folder::ProjectFolder::create(folder()), nullptr, false,
                                       std::nullopt);
}

void BM_Export(benchmark::State& state) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const fs::path out = folder() / "export.mp4";
  double frames = 0;
  const double cpu_before = ::bench::cpu_seconds(RUSAGE_SELF);
  for (auto _ : state) {
    auto pipeline = std::make_shared<render::ExportPipeline>(context(), out, ExportPreset::delivery(), nullptr, false);
    const auto result = pipeline->run();
    if (!result) return state.SkipWithError(result.error().text().c_str());
    frames += seconds() * 30.0;
  }
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  // The whole process's CPU (every thread: decoders, composer, encoder) a frame, which a shared machine
  // disturbs less than the frame rate.
  state.counters["cpu_ms_per_frame"] = 1000 * (::bench::cpu_seconds(RUSAGE_SELF) - cpu_before) / frames;
}

void BM_RawEncoder(benchmark::State& state) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const render::FrameRenderer renderer(context());
  const ExportPreset delivery = ExportPreset::delivery();
  const auto plan = delivery.plan(context().assembler.project.settings, std::nullopt, true);
  if (!plan) return state.SkipWithError("no plan");
  const std::size_t total = static_cast<std::size_t>(seconds()) * 30;
  std::vector<DecodedFrame> frames;
  for (std::size_t i = 0; i < std::min<std::size_t>(total, 60); ++i) {
    auto recipe = renderer.image_recipe(Time{static_cast<std::int64_t>(i) * Time::per_second / 30}, std::nullopt);
    if (!recipe) return state.SkipWithError(recipe.error().text().c_str());
    auto frame = image::Context::shared().try_render_420v(recipe->image, Rect{0, 0, 1920, 1080});
    if (!frame) return state.SkipWithError("no 4:2:0 frame");
    frames.push_back(std::move(*frame));
  }
  double encoded = 0;
  const Time step{Time::per_second / 30};
  for (auto _ : state) {
    auto made = render::VideoEncoder::create(plan->preset.codec, plan->preset.bit_rate, 30, 1, 1920, 1080);
    if (!made) return state.SkipWithError(made.error().text().c_str());
    const std::shared_ptr<render::VideoEncoder> encoder = *made;
    std::thread drain([&] {
      while (encoder->next_encoded()) {
      }
    });
    for (std::size_t i = 0; i < total; ++i) {
      encoder->encode(frames[i % frames.size()], Time{static_cast<std::int64_t>(i) * step.flicks}, step);
    }
    encoder->finish();
    drain.join();
    encoded += static_cast<double>(total);
  }
  state.counters["fps"] = benchmark::Counter(encoded, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawEncoder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
