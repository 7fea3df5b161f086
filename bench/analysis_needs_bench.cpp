// The needs of a project against the floor of reading it. A generated project of 10,000 clips on 12 tracks over
// 2,000 media items (camera, screen and sound, with cut-outs, spotlights, dolly zooms, format overrides and voice
// chains). Goals, in the same run: `needs` within 3x of one loop that visits every clip and every item reading the
// same fields (BM_ReadFields at the same scale), and the project ten times larger (scale 10) within 12x the time of
// scale 1, so the work stays linear.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/clip_settings/clip_parameters.h"
#include "core/ids/ids.h"
#include "core/model/project.h"
#include "media/analysis/analysis_needs.h"

namespace {

using namespace corvelin;

constexpr int kVideoTracks = 7;
constexpr int kAudioTracks = 5;

VoiceChain chain_of(std::initializer_list<VoiceStepKind> kinds) {
  VoiceChain chain;
  for (VoiceStepKind kind : kinds) {
    VoiceStep step;
    step.type = kind;
    chain.steps.push_back(step);
  }
  return chain;
}

// `scale` times 10,000 clips over `scale` times 2,000 items. Clips pick their media by a fixed pseudo-random walk,
// so neighbouring clips rarely share an item.
Project needs_project(int scale) {
  std::uint64_t seed = 0xa11a;
  Project p = Project::create("Needs");
  const int media_count = 2000 * scale;
  const int clip_count = 10'000 * scale;
  for (int i = 0; i < media_count; ++i) {
    const int sort = i % 3;
    MediaItem m = MediaItem::with_id(ids::make_using("med", seed), "media/" + std::to_string(i) + ".mov",
                                     sort == 2 ? MediaKind::audio : MediaKind::video,
                                     sort == 0   ? MediaRole::camera
                                     : sort == 1 ? MediaRole::screen
                                                 : MediaRole::music);
    m.hasVideo = sort != 2;
    m.hasAudio = sort != 1;
    if (sort != 2 && i % 4 != 0) {
      m.width = i % 5 == 0 ? 3840 : 1920;
      m.height = i % 5 == 0 ? 2160 : 1080;
    }
    if (i % 97 == 0) m.undecodableCodec = "ap4h";
    if (i % 13 == 0) m.transcribe = true;
    p.media.push_back(std::move(m));
  }

  for (int t = 0; t < kVideoTracks + kAudioTracks; ++t) {
    Track track;
    track.id = ids::make_using("trk", seed);
    track.kind = t < kVideoTracks ? TrackKind::video : TrackKind::audio;
    track.name = t == kVideoTracks + 1 ? "System audio" : "Track " + std::to_string(t);
    if (t == kVideoTracks + 2) track.voiceChain = chain_of({VoiceStepKind::auphonic, VoiceStepKind::denoise});
    if (t == kVideoTracks + 3) track.voiceChain = chain_of({VoiceStepKind::deReverb});
    (t < kVideoTracks ? p.videoTracks : p.audioTracks).push_back(std::move(track));
  }

  std::uint64_t walk = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < clip_count; ++i) {
    walk = walk * 6364136223846793005ull + 1442695040888963407ull;
    const int t = i % (kVideoTracks + kAudioTracks);
    const bool video = t < kVideoTracks;
    Track& track =
        video ? p.videoTracks[static_cast<std::size_t>(t)] : p.audioTracks[static_cast<std::size_t>(t - kVideoTracks)];
    // Video tracks play cameras and screens, audio tracks cameras and sounds.
    int item = static_cast<int>((walk >> 33) % static_cast<std::uint64_t>(media_count));
    if (video && item % 3 == 2) item -= 2;
    if (!video && item % 3 == 1) item -= 1;
    Clip c = Clip::create(ClipContent::media(p.media[static_cast<std::size_t>(item)].id),
                          Time::from_seconds(static_cast<double>(track.clips.size()) * 4.0), Time::from_seconds(4));
    if (video) {
      c.video.emplace();
      if (i % 5 == 0) {
        Cutout cutout;
        cutout.mode = i % 10 == 0 ? CutoutMode::person : CutoutMode::personAndProps;
        cutout.enabled = i % 15 != 0;
        c.video->cutout = cutout;
        if (!cutout.enabled) c.video->formatOverrides["portrait"].cutout = true;
      }
      if (i % 7 == 0) c.video->spotlight = Spotlight{};
      if (i % 11 == 0) {
        CameraMove move;
        move.move = i % 22 == 0 ? CameraMoveKind::dollyZoom : CameraMoveKind::push;
        c.video->cameraMove = move;
      }
      if (i % 500 == 0) c.depth = Depth::behindSubject;
      if (i % 1000 == 0) c.enabled = false;
    } else {
      c.audio.emplace();
      if (i % 4 == 0) c.audio->voiceIsolation = 0.5;
      if (i % 6 == 0) c.audio->voiceChain = chain_of({VoiceStepKind::deReverb, VoiceStepKind::denoise});
    }
    track.clips.push_back(std::move(c));
  }
  return p;
}

const Project& project_at(int scale) {
  static std::map<int, std::unique_ptr<Project>> made;
  std::unique_ptr<Project>& slot = made[scale];
  if (!slot) slot = std::make_unique<Project>(needs_project(scale));
  return *slot;
}

void BM_Needs(benchmark::State& state) {
  const Project& project = project_at(static_cast<int>(state.range(0)));
  const AnalysisSettings settings;
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<AnalysisNeedsNeed> needs = AnalysisNeeds::needs(project, settings);
    count = needs.size();
    benchmark::DoNotOptimize(needs.data());
  }
  state.counters["needs"] = static_cast<double>(count);
}
BENCHMARK(BM_Needs)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The floor: every clip and every item visited once, reading what the needs read, with nothing kept.
void BM_ReadFields(benchmark::State& state) {
  const Project& project = project_at(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::uint64_t sum = 0;
    auto visit = [&](const Track& track) {
      sum += track.id.size() + static_cast<std::uint64_t>(track.kind);
      for (const Clip& clip : track.clips) {
        if (const MediaContent* media = clip.content.as_media()) sum += media->mediaID.size();
        sum += clip.enabled + static_cast<std::uint64_t>(clip.depth);
        if (clip.video) {
          const VideoProperties& v = *clip.video;
          if (v.cutout) sum += v.cutout->enabled + static_cast<std::uint64_t>(v.cutout->mode);
          for (const auto& [format, placement] : v.formatOverrides) sum += placement.cutout.value_or(false);
          sum += v.spotlight.has_value();
          if (v.cameraMove) sum += static_cast<std::uint64_t>(v.cameraMove->move);
        }
        if (track.kind == TrackKind::audio) {
          sum += voice_chain_running_for(&track, clip, VoiceStepKind::deReverb) != nullptr;
          sum += voice_chain_running_for(&track, clip, VoiceStepKind::denoise) != nullptr;
          if (clip.audio) sum += clip.audio->voiceIsolation > 0;
        }
      }
    };
    for (const Track& track : project.videoTracks) visit(track);
    for (const Track& track : project.audioTracks) visit(track);
    for (const MediaItem& item : project.media) {
      sum += item.id.size() + static_cast<std::uint64_t>(item.kind) + static_cast<std::uint64_t>(item.role);
      sum += item.hasVideo + item.hasAudio + item.undecodableCodec.has_value() + item.transcribe.value_or(false);
      sum += static_cast<std::uint64_t>(item.width.value_or(0) + item.height.value_or(0));
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadFields)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
