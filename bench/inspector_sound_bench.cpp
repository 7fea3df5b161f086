// The sound fingerprint the sound mode takes on every new project snapshot, of a 500-clip project over 8
// audio tracks, against writing those tracks as compact JSON alone, which it starts with (goal: at most 2x).

#include <string>

#include <benchmark/benchmark.h>

#include "app/inspector/sound/sound_state.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;

constexpr int kClips = 500;
constexpr int kTracks = 8;

// Voice recordings with sound settings spread over the tracks, and a check that has heard half of them.
Project fixture() {
  Project p = Project::create("Sound");
  for (int i = 0; i < kClips; ++i) {
    MediaItem item = MediaItem::with_id("med_" + std::to_string(i), "/media/take " + std::to_string(i) + ".wav",
                                        MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    p.media.push_back(std::move(item));
  }
  for (int t = 0; t < kTracks; ++t) {
    Track track;
    track.id = "trk_" + std::to_string(t);
    track.kind = TrackKind::audio;
    track.name = "Sound " + std::to_string(t);
    for (int i = t; i < kClips; i += kTracks) {
      Clip c = Clip::create(ClipContent::media("med_" + std::to_string(i)), Time::from_seconds(i * 2.0),
                            Time::from_seconds(2));
      c.id = "clip_" + std::to_string(i);
      c.audio = AudioProperties{};
      c.audio->gainDB = -3;
      c.audio->normalizeTo = -20.0;
      track.clips.push_back(std::move(c));
    }
    p.audioTracks.push_back(std::move(track));
  }
  return p;
}

const Project& project() {
  static const Project p = fixture();
  return p;
}

app::inspector::sound::SoundCheck check() {
  app::inspector::sound::SoundCheck c;
  for (int i = 0; i < kClips; i += 2) c.voices["med_" + std::to_string(i)] = app::inspector::sound::VoiceStage::ready();
  return c;
}

void BM_SoundFingerprint(benchmark::State& state) {
  const std::optional<app::inspector::sound::SoundCheck> heard = check();
  for (auto _ : state) benchmark::DoNotOptimize(app::inspector::sound::fingerprint(project(), heard));
}
BENCHMARK(BM_SoundFingerprint)->Unit(benchmark::kMicrosecond);

void BM_AudioTracksJsonYardstick(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(to_compact(JsonCodec<TrackList>::write(project().audioTracks)));
}
BENCHMARK(BM_AudioTracksJsonYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
