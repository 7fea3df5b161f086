// The mix stream over eight overlapping one-hour tracks of generated 48 kHz AAC. Goals, in the same run: the mix
// of direct readings within 1.3x of decoding the same file ranges alone through the same opener; with half the
// tracks at speed 1.25 (stretched), a real-time factor above 20x on one core. CORVELIN_AUDIO_BENCH_SECONDS
// shortens the input (default one hour).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "generated_sound.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/mix/mix_stream.h"

namespace {

namespace fs = std::filesystem;
namespace audio = corvelin::av::audio;
namespace mix = corvelin::av::audio::mix;
using corvelin::Time;

constexpr int kTracks = 8;
constexpr std::int64_t kStagger = 7;  // seconds between the tracks' starts

const fs::path& aac_movie() {
  static const fs::path path = bench::generated_sound("aac.mp4", "-c:a aac -b:a 128k", 48000);
  return path;
}

Time seconds(double s) { return Time{static_cast<std::int64_t>(s * Time::per_second)}; }

// Track k plays the file from k x 7 s on, placed at 0, to the file's end; `scaled` tracks at speed 1.25.
std::vector<mix::MixTrack> tracks(bool half_scaled) {
  const double length = bench::sound_seconds();
  std::vector<mix::MixTrack> all;
  for (int k = 0; k < kTracks; ++k) {
    const double from = static_cast<double>(k * kStagger) * (length >= 3600 ? 1 : length / 3600);
    mix::MixTrack track;
    track.edits.push_back(
        {mix::TrackEdit::Insert{aac_movie().string(), seconds(from), seconds(length - from), Time{0}}});
    if (half_scaled && k % 2 == 1)
      track.edits.push_back({mix::TrackEdit::Scale{Time{0}, seconds(length - from), seconds((length - from) / 1.25)}});
    track.gain.pieces.push_back({0.0, length, 1.0, 1.0f, 1.0f});
    all.push_back(std::move(track));
  }
  return all;
}

std::uint64_t drain(audio::AudioStream& stream, benchmark::State& state) {
  std::uint64_t frames = 0;
  while (true) {
    auto item = stream.next();
    const auto* chunk = std::get_if<audio::AudioChunk>(&item);
    if (!chunk) {
      if (std::holds_alternative<std::string>(item)) state.SkipWithError(std::get<std::string>(item).c_str());
      return frames;
    }
    frames += chunk->frames;
    benchmark::DoNotOptimize(chunk->samples.data());
  }
}

void mixed(benchmark::State& state, bool half_scaled) {
  if (aac_movie().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const auto all = tracks(half_scaled);
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto stream = mix::open(all, Time{0}, seconds(bench::sound_seconds()));
    if (!stream) return state.SkipWithError(stream.error().c_str());
    frames = drain(*stream.value(), state);
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(frames) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MixDirect(benchmark::State& state) { mixed(state, false); }
void BM_MixHalfAtSpeed1_25(benchmark::State& state) { mixed(state, true); }

// The same eight file ranges decoded one after the other through the opener the mix uses.
void BM_SameRangesAlone(benchmark::State& state) {
  if (aac_movie().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const auto all = tracks(false);
  for (auto _ : state) {
    for (const mix::MixTrack& track : all) {
      const auto& insert = std::get<mix::TrackEdit::Insert>(track.edits.front().value);
      audio::ReadRequest request;
      request.sample_rate = 48000;
      request.channels = 2;
      request.precise = true;
      request.range = corvelin::TimeRange{insert.source_start, insert.duration};
      auto stream = audio::platform::open(insert.path, request);
      if (!stream) return state.SkipWithError("the file did not open");
      drain(*stream.value(), state);
    }
  }
}

BENCHMARK(BM_MixDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SameRangesAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MixHalfAtSpeed1_25)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
