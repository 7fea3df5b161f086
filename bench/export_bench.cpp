// Exports of two generated 1080p30 projects (10 s each) with the 1080p delivery preset, each against the raw encoder
// and against the melt program. "cameraFull": a screen source, a camera source on the layer above it, a title.
// "pip": the screen full frame, the camera as the look's bubble in the lower right corner (rounded corners, a drop
// shadow) and word-timed captions along the bottom.
//
// The raw encoder gets the same frames, composed and drawn to 4:2:0 in memory first, handed to one session with the
// same settings (one x264, where the export on a machine of eight cores or more splits its H.264 between two); it
// keeps at most 60 distinct frames in memory and hands them round until the length is reached.
// "BM_RawEncoderSplit" hands the same frames to the session the export itself takes (split between two x264 on a
// machine of eight cores or more), so that its "export_ratio" weighs only what the export adds to its own
// encoder ("export_ratio_split" in the medians).
//
// melt (MLT) is the open-source yardstick: the same sources and layout as an MLT document, encoded by libx264
// (veryfast, High profile, 20 Mb/s, a key frame every 60 frames, as the delivery preset asks) with AAC sound, its
// parallel rendering on (real_time=-N, N the hardware threads) and libx264's own threads left to it, as the
// export's encoder leaves them. The settings that weigh on the encoder's work (references, B-frames, subpixel
// refinement, trellis, the key frames' interval) are the export's own, read back from the options x264 writes
// into the exported stream, and read back from melt's movie in turn ("same_settings" 1 when they match), so that
// the ratio weighs the same encoding. It cannot draw everything the same way: the bubble's corners come from
// the qtcrop filter, its shadow is a blurred, translucent rounded rectangle the size of the bubble on a track of
// its own (blurred over the whole frame), and captions and titles are drawn by qtext in its own default face,
// without the spoken word picked out. Without melt on the PATH one line says so and those runs are left out.
//
// The project's sound alone ("BM_SoundAlone": an .m4a export of the same mix through the same master chain and AAC
// child) is what no export can beat; the raw encoder gives the ratio its speed would allow ("sound_alone_ratio").
//
// Every run reports frames a second ("fps"); the exports, the raw encoder and melt also report the CPU time of a frame
// ("cpu_ms_per_frame"; for the exports and the raw encoder alike the process's and its child processes', so that
// the export's AAC encoders and sound decoder count, with the process's own as "in_process_cpu_ms_per_frame"),
// the exports and the raw encoder the process's peak resident memory during the run
// ("peak_mb": counted from what the process held as the run began, once the allocator handed back what earlier
// runs freed; the raw encoder's includes its frames in memory), the raw encoder how fast the export of the same
// project was beside it ("export_ratio"), the exports what the process held as they began ("resident_before_mb",
// which their "peak_mb" includes: what earlier runs left resident), what they left resident once the allocator
// handed back its free pages ("resident_after_mb") and how much of that the heap's live allocations are
// ("heap_in_use_after_mb"), which tell a leak from a cache over rounds, and melt the export's frame rate and CPU
// time over its own
// ("export_fps_ratio", "export_cpu_ratio"), when the export ran first in the same round. The sources are made
// once by the ffmpeg command under a per-process temporary folder; CORVELIN_EXPORT_BENCH_SECONDS shortens the
// projects.
//
// The runs above go round CORVELIN_EXPORT_BENCH_ROUNDS times (5 unless set), each round the export, its sound, the
// raw encoder and melt in turn, so that the machine's drifting load weighs on all of them alike; a round's ratios
// compare that round's runs, and "BM_Medians/<layout>" reports the medians over the rounds ("export_ratio",
// "melt_ratio": the export's frame rate over melt's, and the frame rates themselves, each side's median CPU a
// frame, and the largest peak of every export of the layout, "peaks_under_1gb" 1 only when each of them stayed
// under 1000 MB, with a line on standard error for each that did not). Goals: the export at 1.1x
// the raw encoder's frame rate or better on the camera full frame and 0.95x on picture in picture, twice melt's
// on both, and every export's peak under 1 GB, the later rounds' too. (The camera full frame's camera hides the
// screen: after the title its frames are the camera's own pictures, scaled to the canvas, and go to the encoder
// undrawn.)
//
// "BM_ClipAgainstFfmpeg": the engine's export of one 1080p30 clip (twice the projects' length, 20 s unless
// shortened) with the 1080p delivery preset, against ffmpeg's own command line doing the same job
// (`ffmpeg -i clip.mov -c:v libx264 -preset veryfast -b:v 20M -x264-params … -c:a aac -b:a 320k`, its x264-params
// the export's own settings as melt takes them, read back from the first exported movie), in alternated rounds
// (the first in a round alternates too). The clip's tone is made at the preset's loudness target, so the two
// movies' loudness must come out equal. It reports the medians of both frame rates and of the rounds' ratios
// ("speed_ratio"), each movie's PSNR against the clip ("psnr_export_db", "psnr_ffmpeg_db", and their gap),
// libebur128's integrated loudness of each movie's sound (and their gap in LU), the export's largest peak
// resident memory and whether ffmpeg's movie has the export's settings ("same_settings"). Goals: a speed ratio of
// 1.15 or more, the PSNR within 0.5 dB of ffmpeg's, the loudness equal (within 0.1 LU) and the peak under 1 GB. A
// third contender in each round is the same export with its H.264 in one x264 session ("one_session_fps",
// "one_session_speed_ratio" against ffmpeg, "one_session_peak_mb"), and "split_gain" the median over the rounds of
// its time over the export's: what splitting the H.264 between sessions gains on this machine.

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"
#include "core/process_memory.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/image/render_error.h"
#include "media/io/encode/choosers.h"
#include "media/io/ffmpeg/locate.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/geometry/look_geometry.h"

#include "benchmark_main.h"
#include "median.h"
#include "peak_rss.h"
#include "process_cpu.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;
using namespace corvelin::test_timeline;
using render::ExportPreset;

enum class Layout { camera_full, pip };

constexpr double kWidth = 1920;
constexpr double kHeight = 1080;
constexpr double kCameraAspect = 1280.0 / 720.0;
// The bubble's framing: a fifth of its shorter side rounds each corner, and a half-strength shadow.
constexpr double kBubbleCorners = 0.2;
constexpr double kBubbleShadow = 0.5;
// Captions: one of four words every two seconds, each word half a second, centred low on the picture.
constexpr double kCaptionLength = 2;
constexpr double kCaptionY = 0.9;
constexpr double kCaptionSize = 56;
constexpr double kCaptionOutline = 4;

int seconds() {
  const char* asked = std::getenv("CORVELIN_EXPORT_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 10;
}

int frame_count() { return seconds() * 30; }

// How many rounds the layouts' runs and the clip's race go.
int rounds() {
  const char* asked = std::getenv("CORVELIN_EXPORT_BENCH_ROUNDS");
  return asked ? std::max(1, std::atoi(asked)) : 5;
}

// Whether the ffmpeg command made `out`: the lavfi picture `picture` in libx264 (a key frame every two seconds)
// with the sound ffmpeg reads by the input arguments `sound`, in AAC.
bool made_source(const std::string& picture, std::vector<std::string> sound, const fs::path& out) {
  const auto& ffmpeg = av::ffmpeg::ffmpeg();
  if (!ffmpeg) return false;
  std::vector<std::string> arguments = {"-y", "-v", "error", "-f", "lavfi", "-i", picture};
  arguments.insert(arguments.end(), sound.begin(), sound.end());
  for (const char* more :
       {"-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"})
    arguments.emplace_back(more);
  arguments.push_back(out.string());
  return av::ffmpeg::run(av::ffmpeg::FFmpeg{*ffmpeg}, arguments).has_value();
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
    const std::string length = std::to_string(seconds());
    const auto made = [&](const std::string& picture, const std::string& tone, const std::string& name) {
      return made_source(picture + ":r=30:d=" + length, {"-f", "lavfi", "-i", tone + ":r=48000:d=" + length},
                         dir / name);
    };
    if (!made("testsrc2=s=1920x1080", "sine=f=300", "screen.mp4") ||
        !made("smptehdbars=s=1280x720", "sine=f=500", "camera.mp4")) {
      return none();
    }
    return dir;
  }();
  return path;
}

MediaItem item(std::string id, std::string file, MediaRole role, double width, double height,
               double length = seconds()) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(file), MediaKind::video, role);
  m.hasVideo = true;
  m.hasAudio = true;
  m.duration = sec(length);
  m.width = static_cast<std::int64_t>(width);
  m.height = static_cast<std::int64_t>(height);
  return m;
}

// The words of caption `index`, four of them.
std::vector<std::string> caption_words(int index) {
  static const std::vector<std::string> kWords = {"Here", "is",  "the",  "new",  "panel", "and",  "what", "it",
                                                  "does", "for", "your", "next", "video", "when", "you",  "record"};
  std::vector<std::string> words;
  for (int i = 0; i < 4; ++i) words.push_back(kWords[static_cast<std::size_t>(index * 4 + i) % kWords.size()]);
  return words;
}

std::vector<Clip> captions() {
  std::vector<Clip> clips;
  const double length = seconds();
  for (int i = 0; i * kCaptionLength < length; ++i) {
    const double start = i * kCaptionLength;
    const double duration = std::min(kCaptionLength, length - start);
    const std::vector<std::string> texts = caption_words(i);
    std::vector<TimedWord> words;
    const double each = duration / static_cast<double>(texts.size());
    for (std::size_t w = 0; w < texts.size(); ++w) {
      words.push_back(TimedWord{texts[w], sec(each * static_cast<double>(w)), sec(each * static_cast<double>(w + 1))});
    }
    std::string text;
    for (const std::string& word : texts) text += (text.empty() ? "" : " ") + word;
    Clip clip = caption_clip("cap" + std::to_string(i), start, duration, text, std::move(words));
    TextStyle& style = std::get<TextContent>(clip.content.value).style;
    style.size = kCaptionSize;
    style.weight = 700;
    style.color = RGBA{1, 1, 1, 1};
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = kCaptionOutline;
    VideoProperties video;
    video.transform.position = Point{0.5, kCaptionY};
    clip.video = std::move(video);
    clips.push_back(std::move(clip));
  }
  return clips;
}

// The picture-in-picture look: the screen over the whole canvas, the camera in the default (lower right) bubble.
ProjectLook pip_look() {
  CanvasStyle canvas;
  canvas.camera.cornerRadius = kBubbleCorners;
  canvas.camera.shadow = kBubbleShadow;
  ProjectLook look;
  look.canvas = canvas;
  look.camera = LayoutBubble::defaults();
  return look;
}

render::RenderContext context(Layout layout) {
  const double length = seconds();
  Track top = layout == Layout::pip
                  ? video("v3", "Captions", RippleMode::cut, captions())
                  : video("v3", "Titles", RippleMode::cut, {text_clip("t", 0, std::min(3.0, length))});
  Project project =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, length, "screen")}),
                video("v2", "Camera", RippleMode::cut, {media_clip("c", 0, length, "camera")}), std::move(top),
                audio("a1", "Voice", RippleMode::cut, {media_clip("cs", 0, length, "camera")})});
  project.media = {item("screen", "screen.mp4", MediaRole::screen, kWidth, kHeight),
                   item("camera", "camera.mp4", MediaRole::camera, 1280, 720)};
  project.settings.width = static_cast<std::int64_t>(kWidth);
  project.settings.height = static_cast<std::int64_t>(kHeight);
  if (layout == Layout::pip) project.look = pip_look();
  return render::RenderContext::create(project, project_folder::ProjectFolder::create(folder()), nullptr, false,
                                       std::nullopt);
}

// A layout's run in one round.
using Run = std::pair<Layout, int>;

// Starts the peak count afresh from what the process holds once the allocator has handed back what earlier runs
// freed, so that a run's peak is its own needs over what is still live.
void fresh_peak() {
  corvelin::process_memory::give_back();
  ::bench::restart_peak_rss();
}

// What one export did, for the runs after it in its round to compare against.
struct Measured {
  double fps = 0;
  double cpu_ms_per_frame = 0;  // children included
  double in_process_cpu_ms_per_frame = 0;
  double peak_mb = 0;
};

// The most an export's peak may reach: under 1 GB.
constexpr double kMostPeakMb = 1000;

// CPU seconds so far, the process's own and with its waited-for children's.
struct CpuSoFar {
  double own = ::bench::cpu_seconds(RUSAGE_SELF);
  double with_children = ::bench::cpu_seconds_with_children();
};

// Milliseconds a frame since `before`, over `frames`: children included, and the process's own.
std::pair<double, double> cpu_ms_per_frame(const CpuSoFar& before, double frames) {
  const CpuSoFar now;
  return {1000 * (now.with_children - before.with_children) / frames, 1000 * (now.own - before.own) / frames};
}
std::map<Run, Measured>& exports() {
  static std::map<Run, Measured> measured;
  return measured;
}

// Each round's ratios and frame rates, for the medians.
struct RoundFigures {
  std::optional<double> export_ratio;        // the export's frame rate over the raw encoder's
  std::optional<double> export_ratio_split;  // over the raw encoder's in the export's own session
  std::optional<double> melt_ratio;          // the export's frame rate over melt's
  std::optional<double> raw_fps;
  std::optional<double> raw_split_fps;
  std::optional<double> melt_fps;
  std::optional<double> raw_cpu_ms_per_frame;  // children included, as the export's
};
std::map<Run, RoundFigures>& figures() {
  static std::map<Run, RoundFigures> measured;
  return measured;
}

// Exports the project to `out` once per iteration with the delivery preset; the frames exported, or none after
// marking the run skipped.
std::optional<double> export_each_iteration(benchmark::State& state, Layout layout, const fs::path& out) {
  double frames = 0;
  for (auto _ : state) {
    auto pipeline =
        std::make_shared<render::ExportPipeline>(context(layout), out, ExportPreset::delivery(), nullptr, false);
    const auto result = pipeline->run();
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      return std::nullopt;
    }
    frames += frame_count();
  }
  return frames;
}

void BM_Export(benchmark::State& state, Layout layout, int round) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const CpuSoFar cpu_before;
  const auto started = std::chrono::steady_clock::now();
  fresh_peak();
  const double resident_before = ::bench::rss_mb();
  const std::optional<double> exported = export_each_iteration(state, layout, folder() / "export.mp4");
  if (!exported) return;
  const double frames = *exported;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  // The whole process's CPU (every thread: decoders, composer, encoder) and its sound's child processes' a frame,
  // which a shared machine disturbs less than the frame rate.
  const auto [cpu, in_process] = cpu_ms_per_frame(cpu_before, frames);
  const double peak = ::bench::peak_rss_mb();
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_frame"] = cpu;
  state.counters["in_process_cpu_ms_per_frame"] = in_process;
  state.counters["peak_mb"] = peak;
  state.counters["resident_before_mb"] = resident_before;
  // What the export left behind once the allocator handed back its free pages: memory still resident, and how
  // much of it the program's own allocations still hold (the rest is the libraries' mappings and code).
  corvelin::process_memory::give_back();
  state.counters["resident_after_mb"] = ::bench::rss_mb();
  const struct mallinfo2 heap = mallinfo2();
  state.counters["heap_in_use_after_mb"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
  exports()[{layout, round}] = Measured{frames / wall.count(), cpu, in_process, peak};
}

// The project's sound alone, exported to an .m4a: the same master chain and the same AAC child as the movie's sound
// track. An export can end no sooner than this encoding does, whatever its pictures cost.
std::map<Run, double>& sounds_alone() {
  static std::map<Run, double> fps;
  return fps;
}

void BM_SoundAlone(benchmark::State& state, Layout layout, int round) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const auto started = std::chrono::steady_clock::now();
  const std::optional<double> frames = export_each_iteration(state, layout, folder() / "sound.m4a");
  if (!frames) return;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  state.counters["fps"] = benchmark::Counter(*frames, benchmark::Counter::kIsRate);
  sounds_alone()[{layout, round}] = *frames / wall.count();
}

void BM_RawEncoder(benchmark::State& state, Layout layout, int round, bool split) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const render::FrameRenderer renderer(context(layout));
  const ExportPreset delivery = ExportPreset::delivery();
  const auto plan = delivery.plan(context(layout).assembler.project.settings, std::nullopt, true);
  if (!plan) return state.SkipWithError("no plan");
  const std::size_t total = static_cast<std::size_t>(frame_count());
  std::vector<DecodedFrame> frames;
  for (std::size_t i = 0; i < std::min<std::size_t>(total, 60); ++i) {
    auto recipe = renderer.image_recipe(Time{static_cast<std::int64_t>(i) * Time::per_second / 30}, std::nullopt);
    if (!recipe) return state.SkipWithError(recipe.error().text().c_str());
    auto frame = image::Context::shared().try_render_420v(recipe->image, Rect{0, 0, kWidth, kHeight});
    if (!frame) return state.SkipWithError("no 4:2:0 frame");
    frames.push_back(std::move(*frame));
  }
  // What drawing the frames pooled and the readers it opened go before the runs after this one, as an export
  // leaves nothing pooled and closes its own streams: the exports' peaks are then those of a batch of exports.
  image::Context::shared().trim_pool();
  av::platform::AvDecoder::shared().close_idle(std::chrono::steady_clock::duration::zero());
  double encoded = 0;
  const Time step{Time::per_second / 30};
  const CpuSoFar cpu_before;
  const auto started = std::chrono::steady_clock::now();
  fresh_peak();
  for (auto _ : state) {
    auto made = render::VideoEncoder::create(plan->preset.codec, plan->preset.bit_rate, 30, 1, kWidth, kHeight,
                                             split ? av::movie_encoder_session : av::encoder_session);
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
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  state.counters["fps"] = benchmark::Counter(encoded, benchmark::Counter::kIsRate);
  RoundFigures& figure = figures()[{layout, round}];
  // The encoder's own CPU a frame, which the export's "cpu_ms_per_frame" holds with its decoding and drawing,
  // counted as the export's is.
  if (encoded > 0) {
    const auto [cpu, in_process] = cpu_ms_per_frame(cpu_before, encoded);
    state.counters["cpu_ms_per_frame"] = cpu;
    state.counters["in_process_cpu_ms_per_frame"] = in_process;
    if (!split) figure.raw_cpu_ms_per_frame = cpu;
  }
  state.counters["peak_mb"] = ::bench::peak_rss_mb();
  if (wall.count() > 0) (split ? figure.raw_split_fps : figure.raw_fps) = encoded / wall.count();
  if (const auto found = exports().find({layout, round}); found != exports().end() && wall.count() > 0) {
    state.counters["export_ratio"] = found->second.fps / (encoded / wall.count());
    (split ? figure.export_ratio_split : figure.export_ratio) = state.counters["export_ratio"];
  }
  if (split) return;
  // The most export_ratio could be with pictures at no cost: the sound's encoding alone against the pictures'.
  if (const auto found = sounds_alone().find({layout, round}); found != sounds_alone().end() && wall.count() > 0) {
    state.counters["sound_alone_ratio"] = found->second / (encoded / wall.count());
  }
}

// The melt program on the PATH, if any.
const std::optional<fs::path>& melt() {
  static const std::optional<fs::path> found = av::ffmpeg::find_program("melt");
  return found;
}

// The options x264 writes into the stream it makes (the text of its SEI after "options: "), by name; none when the
// movie holds no such text.
std::optional<std::map<std::string, std::string>> x264_options(const fs::path& movie) {
  std::ifstream in(movie, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t core = bytes.find("x264 - core ");
  if (core == std::string::npos) return std::nullopt;
  const std::size_t at = bytes.find("options: ", core);
  // The options close the same message, a few hundred characters on.
  if (at == std::string::npos || at - core > 512) return std::nullopt;
  std::size_t end = at;
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7f) ++end;
  std::map<std::string, std::string> options;
  std::istringstream words(bytes.substr(at + 9, end - at - 9));
  for (std::string word; words >> word;) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) options[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return options;
}

// The settings a yardstick's libx264 takes from the export's stream: the option's name in the stream and in
// x264-params.
constexpr std::pair<const char*, const char*> kCarriedOptions[] = {{"ref", "ref"},       {"bframes", "bframes"},
                                                                   {"subme", "subme"},   {"trellis", "trellis"},
                                                                   {"keyint", "keyint"}, {"keyint_min", "min-keyint"}};

// The export's own settings as libx264's x264-params; none when the movie names one of them not.
std::optional<std::string> x264_params(const fs::path& movie) {
  const auto options = x264_options(movie);
  if (!options) return std::nullopt;
  std::string params;
  for (const auto& [in_stream, in_params] : kCarriedOptions) {
    const auto found = options->find(in_stream);
    if (found == options->end()) return std::nullopt;
    params += (params.empty() ? "" : ":") + std::string(in_params) + "=" + found->second;
  }
  return params;
}

// Whether two movies' streams were made with the same carried settings.
bool same_settings(const fs::path& a, const fs::path& b) {
  const auto first = x264_options(a);
  const auto second = x264_options(b);
  if (!first || !second) return false;
  for (const auto& [in_stream, in_params] : kCarriedOptions) {
    const auto x = first->find(in_stream);
    const auto y = second->find(in_stream);
    if (x == first->end() || y == second->end() || x->second != y->second) return false;
  }
  return true;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// An MLT rectangle, "x/y:wxh" in pixels.
std::string mlt_rect(const Rect& r) {
  return number(r.x) + "/" + number(r.y) + ":" + number(r.width) + "x" + number(r.height);
}

std::string property(const std::string& name, const std::string& value) {
  return "<property name=\"" + name + "\">" + value + "</property>";
}

std::string filter(const std::string& service, const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string out = "<filter>" + property("mlt_service", service);
  for (const auto& [name, value] : properties) out += property(name, value);
  return out + "</filter>";
}

// A clear frame with white, black-edged text centred in `box`.
std::string text_producer(const std::string& id, int frames, const std::string& text, const Rect& box, double size,
                          int weight, double outline) {
  return "<producer id=\"" + id + "\" in=\"0\" out=\"" + std::to_string(frames - 1) + "\">" +
         property("mlt_service", "color") + property("resource", "#00000000") +
         filter("qtext", {{"argument", text},
                          {"geometry", mlt_rect(box)},
                          {"halign", "center"},
                          {"valign", "middle"},
                          {"size", number(size)},
                          {"weight", std::to_string(weight)},
                          {"fgcolour", "#ffffffff"},
                          {"olcolour", "#ff000000"},
                          {"outline", number(outline)},
                          {"bgcolour", "#00000000"}}) +
         "</producer>";
}

// The track laid over the bottom one, its picture scaled to fit `rect` (composite is several times cheaper than
// affine for the same placement).
std::string composite(int track, const Rect& rect) {
  return "<transition>" + property("mlt_service", "composite") + property("a_track", "0") +
         property("b_track", std::to_string(track)) + property("geometry", mlt_rect(rect)) + property("distort", "0") +
         property("fill", "1") + "</transition>";
}

// The project as an MLT document: the screen on the bottom track, the camera (and in picture-in-picture its
// shadow under it) and the texts above, each laid over the bottom by a composite transition; the camera's sound
// mixed with the screen's.
std::string melt_document(Layout layout) {
  const int frames = frame_count();
  const std::string last = std::to_string(frames - 1);
  const Rect canvas{0, 0, kWidth, kHeight};
  std::string producers;
  std::vector<std::string> playlists;
  std::string transitions;
  const auto media = [&](const std::string& id, const std::string& file, const std::string& filters) {
    producers += "<producer id=\"" + id + "\" in=\"0\" out=\"" + last + "\">" +
                 property("resource", (folder() / file).string()) + filters + "</producer>";
  };
  const auto track = [&](const std::string& entries) {
    playlists.push_back("<playlist id=\"t" + std::to_string(playlists.size()) + "\">" + entries + "</playlist>");
    return static_cast<int>(playlists.size()) - 1;
  };
  const auto whole = [&](const std::string& id) {
    return "<entry producer=\"" + id + "\" in=\"0\" out=\"" + last + "\"/>";
  };

  media("screen", "screen.mp4", "");
  track(whole("screen"));
  int camera = 0;
  if (layout == Layout::camera_full) {
    media("camera", "camera.mp4", "");
    camera = track(whole("camera"));
    transitions += composite(camera, canvas);
    const int title_frames = std::min(90, frames);
    producers += text_producer("title", title_frames, "Title", canvas, 64, 800, 0);
    std::string entries = "<entry producer=\"title\" in=\"0\" out=\"" + std::to_string(title_frames - 1) + "\"/>";
    if (frames > title_frames) entries += "<blank length=\"" + std::to_string(frames - title_frames) + "\"/>";
    transitions += composite(track(entries), canvas);
  } else {
    // Placed as the look places the bubble; the shadow's numbers are the look's for a half-strength shadow.
    const Rect bubble =
        LookGeometry::bubble_rect(LayoutBubble::defaults(), kWidth, kHeight, kCameraAspect, kBubbleShadow);
    const double side = std::min(bubble.width, bubble.height);
    const double blur = side * kBubbleShadow * 0.04;
    const double drop = side * kBubbleShadow * 0.015;
    const int alpha = static_cast<int>(std::lround(255 * kBubbleShadow * 0.55));
    char shade[16];
    std::snprintf(shade, sizeof shade, "#%02x000000", alpha);
    // qtcrop's radius is a share of half the shorter side.
    const std::string corners = number(2 * kBubbleCorners);
    producers += "<producer id=\"shadow\" in=\"0\" out=\"" + last + "\">" + property("mlt_service", "color") +
                 property("resource", shade) +
                 filter("qtcrop", {{"rect", mlt_rect(Rect{bubble.x, bubble.y + drop, bubble.width, bubble.height})},
                                   {"radius", corners},
                                   {"color", "#00000000"}}) +
                 filter("avfilter.gblur", {{"av.sigma", number(blur)}}) + "</producer>";
    transitions += composite(track(whole("shadow")), canvas);
    media("camera", "camera.mp4", filter("qtcrop", {{"radius", corners}, {"color", "#00000000"}}));
    camera = track(whole("camera"));
    transitions += composite(camera, bubble);
    std::string entries;
    const Rect band{0, kHeight * kCaptionY - 60, kWidth, 120};
    for (int i = 0, at = 0; at < frames; ++i) {
      const int length = std::min(static_cast<int>(kCaptionLength * 30), frames - at);
      std::string text;
      for (const std::string& word : caption_words(i)) text += (text.empty() ? "" : " ") + word;
      const std::string id = "caption" + std::to_string(i);
      producers += text_producer(id, length, text, band, kCaptionSize, 700, kCaptionOutline);
      entries += "<entry producer=\"" + id + "\" in=\"0\" out=\"" + std::to_string(length - 1) + "\"/>";
      at += length;
    }
    transitions += composite(track(entries), canvas);
  }
  transitions += "<transition>" + property("mlt_service", "mix") + property("a_track", "0") +
                 property("b_track", std::to_string(camera)) + property("sum", "1") + property("always_active", "1") +
                 "</transition>";

  std::string document =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt>"
      "<profile width=\"1920\" height=\"1080\" frame_rate_num=\"30\" frame_rate_den=\"1\" progressive=\"1\" "
      "sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"16\" display_aspect_den=\"9\" "
      "colorspace=\"709\"/>" +
      producers;
  for (const std::string& playlist : playlists) document += playlist;
  document += "<tractor id=\"project\" in=\"0\" out=\"" + last + "\"><multitrack>";
  for (std::size_t i = 0; i < playlists.size(); ++i) document += "<track producer=\"t" + std::to_string(i) + "\"/>";
  return document + "</multitrack>" + transitions + "</tractor></mlt>\n";
}

void BM_Melt(benchmark::State& state, Layout layout, int round) {
  if (folder().empty()) return state.SkipWithError("no ffmpeg to make the sources");
  const fs::path document = folder() / (layout == Layout::pip ? "pip.mlt" : "camera_full.mlt");
  std::ofstream(document) << melt_document(layout);
  const fs::path out = folder() / "melt.mp4";
  // The round's export ran first and left its movie.
  const fs::path exported = folder() / "export.mp4";
  const std::optional<std::string> params = x264_params(exported);
  if (!params) return state.SkipWithError("no exported stream to take the encoder's settings from");
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const char* display = std::getenv("DISPLAY");
  // melt's Qt filters refuse to start without DISPLAY set, though the offscreen platform never opens it.
  const std::vector<std::string> arguments = {"QT_QPA_PLATFORM=offscreen",
                                              std::string("DISPLAY=") + (display && *display ? display : ":0"),
                                              melt()->string(),
                                              "-quiet",
                                              document.string(),
                                              "-consumer",
                                              "avformat:" + out.string(),
                                              "real_time=-" + std::to_string(threads),
                                              "threads=0",
                                              "vcodec=libx264",
                                              "preset=veryfast",
                                              "vprofile=high",
                                              "vb=20M",
                                              "g=60",
                                              "x264-params=" + *params,
                                              "pix_fmt=yuv420p",
                                              "acodec=aac",
                                              "ab=320k",
                                              "ar=48000",
                                              "channels=2"};
  double frames = 0;
  const double cpu_before = ::bench::cpu_seconds(RUSAGE_CHILDREN);
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto ran = av::ffmpeg::execute("/usr/bin/env", arguments);
    if (!ran) return state.SkipWithError(ran.error().text().c_str());
    frames += frame_count();
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  const double cpu = 1000 * (::bench::cpu_seconds(RUSAGE_CHILDREN) - cpu_before) / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_frame"] = cpu;
  state.counters["same_settings"] = same_settings(exported, out) ? 1 : 0;
  if (wall.count() > 0) figures()[{layout, round}].melt_fps = frames / wall.count();
  if (const auto found = exports().find({layout, round}); found != exports().end() && wall.count() > 0 && cpu > 0) {
    state.counters["export_fps_ratio"] = found->second.fps / (frames / wall.count());
    state.counters["export_cpu_ratio"] = found->second.cpu_ms_per_frame / cpu;
    figures()[{layout, round}].melt_ratio = state.counters["export_fps_ratio"];
  }
}

// The medians over the rounds of one layout's ratios and frame rates.
void BM_Medians(benchmark::State& state, Layout layout) {
  std::vector<double> export_ratio, export_ratio_split, melt_ratio, export_fps, raw_fps, raw_split_fps, melt_fps;
  std::vector<double> export_cpu, export_in_process_cpu, raw_cpu;
  double largest_peak = 0;
  bool peaks_under = true;
  for (auto _ : state) {
    for (const auto& [run, figure] : figures()) {
      if (run.first != layout) continue;
      if (figure.export_ratio) export_ratio.push_back(*figure.export_ratio);
      if (figure.export_ratio_split) export_ratio_split.push_back(*figure.export_ratio_split);
      if (figure.raw_split_fps) raw_split_fps.push_back(*figure.raw_split_fps);
      if (figure.melt_ratio) melt_ratio.push_back(*figure.melt_ratio);
      if (figure.raw_fps) raw_fps.push_back(*figure.raw_fps);
      if (figure.melt_fps) melt_fps.push_back(*figure.melt_fps);
      if (figure.raw_cpu_ms_per_frame) raw_cpu.push_back(*figure.raw_cpu_ms_per_frame);
    }
    for (const auto& [run, measured] : exports()) {
      if (run.first != layout) continue;
      export_fps.push_back(measured.fps);
      export_cpu.push_back(measured.cpu_ms_per_frame);
      export_in_process_cpu.push_back(measured.in_process_cpu_ms_per_frame);
      largest_peak = std::max(largest_peak, measured.peak_mb);
      if (measured.peak_mb >= kMostPeakMb) {
        peaks_under = false;
        std::fprintf(stderr, "export_bench: the export in round %d reached a peak of %.0f MB, not under 1 GB\n",
                     run.second, measured.peak_mb);
      }
    }
  }
  if (export_fps.empty()) return state.SkipWithError("no export ran");
  state.counters["rounds"] = static_cast<double>(export_fps.size());
  state.counters["export_fps"] = corvelin::bench::median(export_fps);
  state.counters["export_cpu_ms_per_frame"] = corvelin::bench::median(export_cpu);
  state.counters["export_in_process_cpu_ms_per_frame"] = corvelin::bench::median(export_in_process_cpu);
  state.counters["largest_peak_mb"] = largest_peak;
  state.counters["peaks_under_1gb"] = peaks_under ? 1 : 0;
  if (!raw_cpu.empty()) state.counters["raw_cpu_ms_per_frame"] = corvelin::bench::median(raw_cpu);
  if (!raw_fps.empty()) state.counters["raw_fps"] = corvelin::bench::median(raw_fps);
  if (!melt_fps.empty()) state.counters["melt_fps"] = corvelin::bench::median(melt_fps);
  if (!export_ratio.empty()) state.counters["export_ratio"] = corvelin::bench::median(export_ratio);
  if (!raw_split_fps.empty()) state.counters["raw_split_fps"] = corvelin::bench::median(raw_split_fps);
  if (!export_ratio_split.empty()) state.counters["export_ratio_split"] = corvelin::bench::median(export_ratio_split);
  if (!melt_ratio.empty()) state.counters["melt_ratio"] = corvelin::bench::median(melt_ratio);
}

// The clip's race against ffmpeg.
constexpr double kClipTone = 440;

int clip_seconds() { return 2 * seconds(); }

// libebur128's integrated loudness of interleaved stereo 48 kHz samples; none when it can't be measured.
std::optional<double> integrated_loudness(const std::vector<float>& samples) {
  ebur128_state* meter = ebur128_init(2, 48'000, EBUR128_MODE_I);
  if (meter == nullptr) return std::nullopt;
  double loudness = 0;
  const bool measured = ebur128_add_frames_float(meter, samples.data(), samples.size() / 2) == EBUR128_SUCCESS &&
                        ebur128_loudness_global(meter, &loudness) == EBUR128_SUCCESS && std::isfinite(loudness);
  ebur128_destroy(&meter);
  return measured ? std::optional<double>(loudness) : std::nullopt;
}

std::vector<float> read_floats(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The loudness of a movie's sound as ffmpeg decodes it.
std::optional<double> movie_loudness(const fs::path& movie) {
  const fs::path raw = folder() / "sound.f32";
  const av::ffmpeg::FFmpeg tool{*av::ffmpeg::ffmpeg()};
  if (!av::ffmpeg::run(tool, {"-y", "-v", "error", "-i", movie.string(), "-vn", "-ac", "2", "-ar", "48000", "-f",
                              "f32le", raw.string()}))
    return std::nullopt;
  return integrated_loudness(read_floats(raw));
}

// The movie's PSNR against the clip over all frames and planes, from the mean of ffmpeg's per-frame squared errors.
std::optional<double> psnr_against_clip(const fs::path& movie, const fs::path& clip) {
  const fs::path stats = folder() / "psnr.txt";
  const av::ffmpeg::FFmpeg tool{*av::ffmpeg::ffmpeg()};
  if (!av::ffmpeg::run(tool, {"-y", "-v", "error", "-i", movie.string(), "-i", clip.string(), "-lavfi",
                              "[0:v][1:v]psnr=stats_file=" + stats.string(), "-f", "null", "-"}))
    return std::nullopt;
  std::ifstream in(stats);
  double sum = 0;
  int frames = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("mse_avg:");
    if (at == std::string::npos) continue;
    sum += std::atof(line.c_str() + at + 8);
    ++frames;
  }
  if (frames == 0) return std::nullopt;
  const double mse = sum / frames;
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 100.0;
}

// The clip under the bench's folder: testsrc2 at 1080p30 with a stereo tone whose loudness is the delivery
// preset's target, so that the export's normalising leaves its level as ffmpeg's copy keeps it.
const fs::path& clip() {
  static const fs::path path = [] {
    if (folder().empty()) return fs::path();
    const std::size_t frames = static_cast<std::size_t>(clip_seconds()) * 48'000;
    std::vector<float> tone(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
      const auto x =
          static_cast<float>(0.1 * std::sin(2 * 3.14159265358979 * kClipTone * static_cast<double>(i) / 48'000.0));
      tone[2 * i] = x;
      tone[2 * i + 1] = x;
    }
    const std::optional<double> measured = integrated_loudness(tone);
    const std::optional<double> target = ExportPreset::delivery().loudness_target;
    if (!measured || !target) return fs::path();
    const auto gain = static_cast<float>(std::pow(10.0, (*target - *measured) / 20));
    for (float& x : tone) x *= gain;
    const fs::path raw = folder() / "tone.f32";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * sizeof(float)));
    const fs::path made = folder() / "clip.mov";
    if (!made_source("testsrc2=s=1920x1080:r=30:d=" + std::to_string(clip_seconds()),
                     {"-f", "f32le", "-ar", "48000", "-ac", "2", "-i", raw.string()}, made))
      return fs::path();
    return made;
  }();
  return path;
}

render::RenderContext clip_context() {
  const double length = clip_seconds();
  Project project = timeline({video("v1", "Clip", RippleMode::cut, {media_clip("c", 0, length, "clip")}),
                              audio("a1", "Sound", RippleMode::cut, {media_clip("cs", 0, length, "clip")})});
  project.media = {item("clip", "clip.mov", MediaRole::camera, kWidth, kHeight, length)};
  project.settings.width = static_cast<std::int64_t>(kWidth);
  project.settings.height = static_cast<std::int64_t>(kHeight);
  return render::RenderContext::create(project, project_folder::ProjectFolder::create(folder()), nullptr, false,
                                       std::nullopt);
}

// The export's encoder as one x264 session, whatever the machine: what the split between sessions is measured
// against.
render::ExportPipeline::EncoderFactory one_session_encoders() {
  return [](render::ExportCodec codec, std::uint64_t bit_rate, std::int64_t numerator, std::int64_t denominator,
            double width, double height) {
    return render::VideoEncoder::create(codec, bit_rate, numerator, denominator, width, height, av::encoder_session);
  };
}

void BM_ClipAgainstFfmpeg(benchmark::State& state) {
  if (clip().empty()) return state.SkipWithError("no ffmpeg to make the clip");
  const fs::path ours = folder() / "clip-export.mp4";
  const fs::path theirs = folder() / "clip-ffmpeg.mp4";
  const av::ffmpeg::FFmpeg tool{*av::ffmpeg::ffmpeg()};
  // ffmpeg's libx264 takes the export's settings, read back from the first exported movie: each round's first
  // contender alternates, and the first round's is the export.
  std::optional<std::string> params;
  const auto command = [&] {
    return std::vector<std::string>{"-y",           "-v",      "error",   "-nostdin", "-i",   clip().string(),
                                    "-c:v",         "libx264", "-preset", "veryfast", "-b:v", "20M",
                                    "-x264-params", *params,   "-c:a",    "aac",      "-b:a", "320k",
                                    theirs.string()};
  };
  const double frames = clip_seconds() * 30.0;
  std::vector<double> export_fps, ffmpeg_fps, ratios, one_session_fps, one_session_ratios, split_gains;
  double peak_mb = 0, one_session_peak_mb = 0;
  const auto timed = [](auto&& work) {
    const auto started = std::chrono::steady_clock::now();
    const bool done = work();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    return done ? std::optional<double>(wall.count()) : std::nullopt;
  };
  for (auto _ : state) {
    for (int round = 0; round < rounds(); ++round) {
      std::optional<double> export_seconds, ffmpeg_seconds, one_session_seconds;
      // The export, ffmpeg and the export with its H.264 in one session, each round starting one further along.
      for (int turn = 0; turn < 3; ++turn) {
        const int who = (turn + round) % 3;
        if (who == 0 || who == 2) {
          fresh_peak();
          const std::optional<double> seconds = timed([&] {
            auto pipeline = std::make_shared<render::ExportPipeline>(clip_context(), ours, ExportPreset::delivery(),
                                                                     nullptr, false);
            if (who == 2) pipeline->encoders = one_session_encoders();
            return pipeline->run().has_value();
          });
          double& peak = who == 0 ? peak_mb : one_session_peak_mb;
          peak = std::max(peak, ::bench::peak_rss_mb());
          (who == 0 ? export_seconds : one_session_seconds) = seconds;
        } else {
          if (!params) params = x264_params(ours);
          if (!params) return state.SkipWithError("no exported stream to take the encoder's settings from");
          ffmpeg_seconds = timed([&] { return av::ffmpeg::run(tool, command()).has_value(); });
        }
      }
      if (!export_seconds || !one_session_seconds) return state.SkipWithError("the export failed");
      if (!ffmpeg_seconds) return state.SkipWithError("ffmpeg failed");
      export_fps.push_back(frames / *export_seconds);
      ffmpeg_fps.push_back(frames / *ffmpeg_seconds);
      ratios.push_back(*ffmpeg_seconds / *export_seconds);
      one_session_fps.push_back(frames / *one_session_seconds);
      one_session_ratios.push_back(*ffmpeg_seconds / *one_session_seconds);
      split_gains.push_back(*one_session_seconds / *export_seconds);
    }
  }
  state.counters["one_session_fps"] = corvelin::bench::median(one_session_fps);
  state.counters["one_session_speed_ratio"] = corvelin::bench::median(one_session_ratios);
  state.counters["split_gain"] = corvelin::bench::median(split_gains);
  state.counters["one_session_peak_mb"] = one_session_peak_mb;
  state.counters["export_fps"] = corvelin::bench::median(export_fps);
  state.counters["ffmpeg_fps"] = corvelin::bench::median(ffmpeg_fps);
  state.counters["speed_ratio"] = corvelin::bench::median(ratios);
  state.counters["peak_mb"] = peak_mb;
  state.counters["same_settings"] = same_settings(ours, theirs) ? 1 : 0;
  const std::optional<double> psnr_ours = psnr_against_clip(ours, clip());
  const std::optional<double> psnr_theirs = psnr_against_clip(theirs, clip());
  if (psnr_ours && psnr_theirs) {
    state.counters["psnr_export_db"] = *psnr_ours;
    state.counters["psnr_ffmpeg_db"] = *psnr_theirs;
    state.counters["psnr_gap_db"] = *psnr_ours - *psnr_theirs;
  }
  const std::optional<double> loud_ours = movie_loudness(ours);
  const std::optional<double> loud_theirs = movie_loudness(theirs);
  if (loud_ours && loud_theirs) {
    state.counters["lufs_export"] = *loud_ours;
    state.counters["lufs_ffmpeg"] = *loud_theirs;
    state.counters["lufs_gap"] = *loud_ours - *loud_theirs;
  }
}

void register_benchmarks() {
  constexpr std::pair<const char*, Layout> kLayouts[] = {{"cameraFull", Layout::camera_full}, {"pip", Layout::pip}};
  const auto once = [](const std::string& name, auto run, auto... arguments) {
    benchmark::RegisterBenchmark(name.c_str(), run, arguments...)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  };
  // The clip's race first, in a process that has run nothing else yet.
  once("BM_ClipAgainstFfmpeg", BM_ClipAgainstFfmpeg);
  for (int round = 0; round < rounds(); ++round) {
    for (const auto& [name, layout] : kLayouts) {
      const std::string suffix = std::string("/") + name + "/round:" + std::to_string(round);
      once("BM_Export" + suffix, BM_Export, layout, round);
      once("BM_SoundAlone" + suffix, BM_SoundAlone, layout, round);
      once("BM_RawEncoder" + suffix, BM_RawEncoder, layout, round, false);
      once("BM_RawEncoderSplit" + suffix, BM_RawEncoder, layout, round, true);
      if (melt()) once("BM_Melt" + suffix, BM_Melt, layout, round);
    }
  }
  for (const auto& [name, layout] : kLayouts) once(std::string("BM_Medians/") + name, BM_Medians, layout);
  if (!melt()) std::fprintf(stderr, "export_bench: no melt on the PATH, so the melt yardstick is skipped\n");
}

}  // namespace

int main(int argc, char** argv) {
  // As the programs do before they start threads.
  corvelin::process_memory::limit_arenas();
  register_benchmarks();
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
