// Reading the outside renderer's frames back: 300 PNG frames of 1920 x 1080, decoded, fitted and written into a
// graphics-cache movie by the graphic movie writer with the render's frame workers, against the ffmpeg command
// encoding the same PNG sequence with the graphic codec (prores_ks profile 4, yuva444p10le). Goal: the read-back's
// frames a second ("fps") at 0.8x ffmpeg's or better. Beside them, the real renderer (the add-on in the
// application-support folder, or where CORVELIN_HYPERFRAMES points) draws the stat template for 5 s at 30 frames a
// second and 1920 x 1080 into a cache movie, whole: its frames a second are reported, with no goal.

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/composition/composition_variables.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/hyperframes_render.h"
#include "media/graphics_cache/render_bounds.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::int64_t kFrames = 300;

// Makes the `frames` subfolder along with the root, because `frame_path` only builds names and
// libpng doesn't create folders.
const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-hyperframes-frames-bench-{}", ::getpid());
    fs::create_directories(path / "frames");
    return path;
  }();
  return made;
}

// Five digits with leading zeros, counted from 0: frame 42 is `frame_00042.png`. The
// `frame_%05d.png` pattern in `BM_FfmpegFromPngs` must match this.
fs::path frame_path(std::int64_t i) { return folder() / "frames" / fmt::format("frame_{:05}.png", i); }

// A title card's frames: a translucent band that slides over a clear background, written once by libpng.
const std::vector<fs::path>& pngs() {
  static const std::vector<fs::path> made = [] {
    std::vector<fs::path> all;
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    for (std::int64_t i = 0; i < kFrames; ++i) {
      // One buffer serves every frame, so it is cleared to transparent first; otherwise the
      // earlier bands would remain as a trail.
      std::fill(rgba.begin(), rgba.end(), 0);
      // The band moves down 2 rows a frame. The modulus keeps `top` at 879 or less, so its 200
      // rows end by row 1078, inside the picture. With 300 frames the last `top` is 598 and it
      // doesn't wrap.
      const std::uint32_t top = static_cast<std::uint32_t>(i * 2) % (kHeight - 200);
      for (std::uint32_t y = top; y < top + 200; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          std::uint8_t* p = rgba.data() + (std::size_t{y} * kWidth + x) * 4;
          p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
          p[1] = 80;
          p[2] = static_cast<std::uint8_t>(y & 0xFF);
          // Alpha is straight here, as PNG stores it: red reaches 254 at the right edge, above the
          // alpha of 200. The bitmaps of the graphic movie benchmark are premultiplied instead.
          p[3] = 200;
        }
      png_image image{};
      // libpng's simplified interface needs the version set and the rest of the struct zeroed
      // before use.
      image.version = PNG_IMAGE_VERSION;
      image.width = kWidth;
      image.height = kHeight;
      image.format = PNG_FORMAT_RGBA;
      // The zeros ask for no conversion to 8 bits and for tightly packed rows; the null means no
      // colour map.
      png_image_write_to_file(&image, frame_path(i).c_str(), 0, rgba.data(), 0, nullptr);
      png_image_free(&image);
      all.push_back(frame_path(i));
    }
    return all;
  }();
  return made;
}

void BM_ReadBackIntoMovie(benchmark::State& state) {
  // Fetched before the timed loop, so writing the PNGs isn't measured, while reading and decoding
  // them in the callback is.
  const std::vector<fs::path>& all = pngs();
  graphics_cache::MovieSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.frame_duration = 705'600'000 / 30;
  spec.frames = kFrames;
  spec.codec = av::VideoCodec::pro_res4444;
  // Worked out once from the frame count and size, then handed to the decoding of every frame.
  const auto cap = graphics_cache::hyperframes_graphic::frame_cap({kFrames, kWidth, kHeight});
  double written = 0;
  for (auto _ : state) {
    const auto made =
        graphics_cache::write_frame_movie(spec, graphics_cache::hyperframes_graphic::frame_threads(), nullptr, nullptr,
                                          folder() / "frames.mov", [&](std::int64_t i) -> graphics::DrawnFrame {
                                            auto pixels = graphics_cache::hyperframes_graphic::frame_from_png(
                                                all[static_cast<std::size_t>(i)], kWidth, kHeight, cap);
                                            // A frame that can't be decoded hands its error to the
                                            // writer instead of pixels.
                                            if (!pixels) return unexpected(pixels.error());
                                            // The decoded pixels are moved into the bitmap, which
                                            // saves a copy of each frame.
                                            return std::optional(text::Bitmap{std::move(*pixels), kWidth, kHeight});
                                          });
    if (!made) return state.SkipWithError(made.error().c_str());
    written += static_cast<double>(kFrames);
  }
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

void BM_FfmpegFromPngs(benchmark::State& state) {
  // Called only for its effect: it puts the PNGs on disk when a filter runs this benchmark without
  // the one above.
  pngs();
  // `-framerate` stands before `-i` because it sets the rate at which the image sequence is read.
  // The quotes keep a path with spaces as one shell argument.
  const std::string command =
      fmt::format("ffmpeg -v error -y -framerate 30 -i '{}' -c:v prores_ks -profile:v 4 -pix_fmt yuva444p10le '{}'",
                  (folder() / "frames" / "frame_%05d.png").string(), (folder() / "ffmpeg.mov").string());
  double written = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("the ffmpeg command failed");
    written += static_cast<double>(kFrames);
  }
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

void BM_RealRendererStat(benchmark::State& state) {
  const auto found = graphics_cache::hyperframes_graphic::cli();
  // Without an installed renderer the benchmark is reported as skipped, with the lookup's summary
  // as the reason, and the others still run.
  if (!found.found()) return state.SkipWithError(found.summary().c_str());
  const auto* stat = packs::graphic("stat");
  if (!stat) return state.SkipWithError("no stat template");
  const fs::path project = folder() / "project";
  fs::create_directories(project);
  // The temporary stream closes at the end of the statement, so the template is complete on disk
  // before the renderer starts.
  std::ofstream(project / "stat.html", std::ios::binary) << stat->composition;
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  // The source is named by file name alone; the folder that holds it reaches the job through
  // `scene->folder` below.
  graphic.propsJSON = composition::VisualSource{"stat.html", {}}.props_json_for_template(false, stat->full_id());
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{Time::per_second * 5});
  clip.clip.id = "clip_stat";
  graphics::SceneGraphic made;
  made.width = kWidth;
  made.height = kHeight;
  made.frame_duration = Time::per_second / 30;
  // Must agree with the clip above: 5 s at 30 frames a second is 150 frames. The "fps" counter is
  // also computed from this number.
  made.frames = 150;
  auto scene = std::make_shared<RenderScene>();
  scene->folder = std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(project));
  const graphics::GraphicJob job{clip, made, scene};
  double written = 0;
  for (auto _ : state) {
    const fs::path movie = folder() / "real" / "frames.mov";
    // Each pass starts from an empty output folder, so no movie or leftover of an earlier pass is
    // there when the renderer writes.
    fs::remove_all(movie.parent_path());
    fs::create_directories(movie.parent_path());
    const auto rendered = graphics_cache::HyperFramesGraphic().render_file(job, movie, {}, {});
    if (!rendered) return state.SkipWithError(rendered.error().c_str());
    written += static_cast<double>(made.frames);
  }
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

// All three run once and by the wall clock, since much of the work happens in worker threads or
// other processes that this thread's CPU time would miss.
BENCHMARK(BM_ReadBackIntoMovie)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegFromPngs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RealRendererStat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The folder is passed as a callable, so this line alone doesn't create it.
int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
