// The inspector's Video tab over 500 selected media clips, each with scale and position keyframes and two
// picture effects, on one track whose transitions fade every clip in and out: `follow_video` against
// copying those 500 clips in the same run (the yardstick). Goal: at most 3x the copy and under 2 ms, since
// the panel is rebuilt on every selection change.

#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/inspector/read/gather.h"
#include "app/inspector/read/video_cards.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::inspector;

constexpr int kClips = 500;

Project fixture() {
  Project p = Project::create("Inspector");
  Track track;
  track.id = "trk_camera";
  track.name = "Camera";
  for (int i = 0; i < kClips; ++i) {
    Clip c = Clip::create(ClipContent::media("med_" + std::to_string(i % 7)), Time::from_seconds(i * 4.0),
                          Time::from_seconds(4));
    c.id = "clip_" + std::to_string(i);
    c.video = VideoProperties{};
    c.video->transform.scale = 1 + (i % 3) * 0.1;
    c.video->crop.left = 0.05;
    c.video->layoutPreset = "full";
    c.video->effects = {
        Effect{"fx_a" + std::to_string(i), "colorAdjust", true, {{"exposure", ParamValue::number(0.2)}}},
        Effect{"fx_b" + std::to_string(i), "vignette", i % 2 == 0, {}}};
    for (int k = 0; k < 3; ++k) {
      c.keyframes["video.transform.scale"].push_back(
          Keyframe{Time::from_seconds(k), ParamValue::number(1 + 0.1 * k * (i % 2))});
      c.keyframes["video.transform.position"].push_back(
          Keyframe{Time::from_seconds(k), ParamValue::point(Point{0.5 - 0.05 * k, 0.5})});
    }
    Transition in;
    in.id = "tr_in" + std::to_string(i);
    in.toClipID = c.id;
    in.duration = Time::from_seconds(0.5);
    Transition out = in;
    out.id = "tr_out" + std::to_string(i);
    out.toClipID.reset();
    out.fromClipID = c.id;
    track.transitions.push_back(std::move(in));
    track.transitions.push_back(std::move(out));
    track.clips.push_back(std::move(c));
  }
  p.videoTracks.push_back(std::move(track));
  return p;
}

const Project& project() {
  static const Project p = fixture();
  return p;
}

const std::vector<read::Found>& selection() {
  static const std::vector<read::Found> found = [] {
    std::set<std::string> ids;
    for (const Clip& c : project().videoTracks[0].clips) ids.insert(c.id);
    return read::gather(project(), ids);
  }();
  return found;
}

void BM_FollowVideo500Clips(benchmark::State& state) {
  const Tokens tokens;
  for (auto _ : state) {
    std::vector<Card> cards = read::follow_video(project(), selection(), tokens);
    benchmark::DoNotOptimize(cards);
  }
}
BENCHMARK(BM_FollowVideo500Clips)->Unit(benchmark::kMicrosecond);

void BM_Copy500ClipsYardstick(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Clip> copies;
    copies.reserve(selection().size());
    for (const read::Found& f : selection()) copies.push_back(*f.clip);
    benchmark::DoNotOptimize(copies);
  }
}
BENCHMARK(BM_Copy500ClipsYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
