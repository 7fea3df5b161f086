// The mix meter over a generated ten-minute project of two audio tracks (a voice-like tone with fades and its own
// gain, and a quieter music bed), both 48 kHz stereo, made once under the temporary folder as float WAV files and as
// AAC copies by the installed ffmpeg (argument 0: WAV, 1: AAC; CORVELIN_MIX_METER_BENCH_SECONDS shortens them).
// Goals, for each kind of file, in the same run: `measure` over the whole timeline within
// 1.3x of reading the same range of the mix into an empty sink (BM_ReadMix, the anchor), and `check_gains` for the
// voice track within 2.6x of the anchor (it reads the soloed track twice). Each run reports wall time and the whole
// process's CPU time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "media/composition/mix_meter.h"
#include "media/composition/render_context.h"
#include "media/sound/files/libav_sound_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;
using namespace corvelin::render;
namespace audio = av::audio;

constexpr double kRate = 48'000;

int seconds() {
  const char* asked = std::getenv("CORVELIN_MIX_METER_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 600;
}

Time length() { return Time{seconds() * Time::per_second}; }

// A stereo float WAV of `level(t) x (sin(2 pi f t) + 0.3 sin(2 pi 7f t))`, written once.
fs::path generated(const std::string& name, double frequency, double (*level)(double)) {
  const fs::path file =
      fs::temp_directory_path() / ("corvelin_mix_meter_bench_" + std::to_string(seconds()) + "_" + name + ".wav");
  if (fs::exists(file)) return file;
  // Each process writes its own partial file, so two runs at once never write into one; the rename is atomic.
  const fs::path partial = file.string() + "." + std::to_string(::getpid()) + ".partial.wav";
  auto writer = audio::platform::create_file(partial, audio::FileSampleFormat::Float32, 2, kRate);
  if (!writer) return {};
  std::vector<float> block(2 * 48'000);
  for (int s = 0; s < seconds(); ++s) {
    for (std::size_t f = 0; f < 48'000; ++f) {
      const double t = s + static_cast<double>(f) / kRate;
      const double v = level(t) * (std::sin(2 * std::numbers::pi * frequency * t) +
                                   0.3 * std::sin(2 * std::numbers::pi * 7 * frequency * t));
      block[2 * f] = static_cast<float>(v);
      block[2 * f + 1] = static_cast<float>(0.8 * v);
    }
    if (!(*writer)->write(block)) return {};
  }
  if (!(*writer)->finish()) return {};
  fs::rename(partial, file);
  return file;
}

// The same sound as AAC in an MPEG-4 file, as recordings usually hold it, encoded by the installed ffmpeg.
fs::path as_aac(const fs::path& wav) {
  if (wav.empty()) return {};
  fs::path file = wav;
  file.replace_extension(".m4a");
  if (fs::exists(file)) return file;
  const fs::path partial = file.string() + "." + std::to_string(::getpid()) + ".partial.m4a";
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i \"" + wav.string() +
                              "\" -c:a aac -b:a 192k \"" + partial.string() + "\"";
  if (std::system(command.c_str()) != 0) return {};
  fs::rename(partial, file);
  return file;
}

// The project over float WAV files (aac false) or over their AAC copies.
RenderContext make_context(bool aac) {
  fs::path voice = generated("voice", 180, [](double t) { return 0.05 + 0.25 * (0.5 + 0.5 * std::sin(t)); });
  fs::path music = generated("music", 330, [](double) { return 0.2; });
  if (aac) {
    voice = as_aac(voice);
    music = as_aac(music);
  }
  Project project;
  const auto add = [&](const fs::path& file, std::string id, std::string name, double gain_db) {
    MediaItem item = MediaItem::with_id("med_" + id, file.string(), MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    item.duration = length();
    project.media.push_back(item);
    Track& track = project.audioTracks.emplace_back();
    track.id = "trk_" + id;
    track.kind = TrackKind::audio;
    track.name = std::move(name);
    Clip clip = Clip::create(ClipContent::media("med_" + id), Time{0}, length());
    clip.id = "clip_" + id;
    AudioProperties sound;
    sound.gainDB = gain_db;
    sound.fadeIn = Time::from_seconds(2);
    sound.fadeOut = Time::from_seconds(3);
    clip.audio = sound;
    track.clips = {clip};
  };
  add(voice, "voice", "Voice", -3);
  add(music, "music", "Music", -18);
  return RenderContext::create(project, project_folder::ProjectFolder::create(fs::temp_directory_path()), nullptr,
                               false, std::nullopt);
}

// Argument 0: float WAV sources; 1: AAC sources.
const RenderContext& context(const benchmark::State& state) {
  static const RenderContext wav = make_context(false);
  static const RenderContext aac = make_context(true);
  return state.range(0) == 0 ? wav : aac;
}

void BM_ReadMix(benchmark::State& state) {
  const std::optional<BuiltComposition> composition = context(state).assembler.build();
  if (!composition) return state.SkipWithError("the project did not build");
  const mix_meter::MixSink empty = [](std::span<const float> samples) { benchmark::DoNotOptimize(samples.data()); };
  for (auto _ : state) {
    if (!mix_meter::read_mix(*composition, empty, 0, length().seconds())) return state.SkipWithError("read failed");
  }
  state.counters["x_real_time"] = benchmark::Counter(seconds(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Measure(benchmark::State& state) {
  for (auto _ : state) {
    auto measured = mix_meter::measure(context(state), Time{0}, length(), Time::from_seconds(0.1));
    if (!measured) return state.SkipWithError(measured.error().text().c_str());
    benchmark::DoNotOptimize(measured->points.data());
  }
  state.counters["x_real_time"] = benchmark::Counter(seconds(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CheckGainsOneTrack(benchmark::State& state) {
  const std::vector<std::string> ids = {"trk_voice"};
  for (auto _ : state) {
    auto follows = mix_meter::check_gains(context(state), Time{0}, length(), ids, 0.5);
    if (!follows || follows->size() != 1) return state.SkipWithError("the check failed");
    benchmark::DoNotOptimize(follows->data());
  }
  state.counters["x_real_time"] = benchmark::Counter(seconds(), benchmark::Counter::kIsIterationInvariantRate);
}

// Both kinds of file, three runs each, in wall time with the whole process's CPU time beside it.
void settings(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_ReadMix)->Apply(settings);
BENCHMARK(BM_Measure)->Apply(settings);
BENCHMARK(BM_CheckGainsOneTrack)->Apply(settings);

}  // namespace

BENCHMARK_MAIN();
