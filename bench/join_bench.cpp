// joinThroughEdits over one long camera take cut into pieces. Goals: linear growth in the number of
// pieces (5,000 at most 6x the time of 1,000), both when every piece joins (with its linked sound piece
// on the Mic track) and when every cut is refused and reported. The joiner finds clips, link groups and
// transitions through indexes made once per command, and a join leaves a hole instead of moving every
// later clip up, so no join rescans a track.
//
// Each run starts with the processor caches emptied: the untimed copy of the project would otherwise
// leave a 1,000-piece project (about 3 MB of clips) in the cache and a 5,000-piece one out of it, and the
// comparison would measure the cache instead of the joins.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cache_eviction.h"
#include "core/dispatch/dispatch.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;

constexpr double kPiece = 2.0;  // seconds

Clip piece(std::string id, int i, std::string media, std::string group) {
  Clip c =
      Clip::create(ClipContent::media(std::move(media)), Time::from_seconds(kPiece * i), Time::from_seconds(kPiece));
  c.id = std::move(id);
  c.sourceStart = c.start;
  c.linkGroup = std::move(group);
  return c;
}

// `pieces` straight-on pieces of one camera file on Camera and of its sound on Mic, each picture piece
// linked to its sound piece. With `refusing`, every other picture piece is turned down in opacity, so
// every cut on Camera plays differently joined (and the Mic cuts are passed over as already tried).
Project take_in_pieces(int pieces, bool refusing) {
  Project p = Project::create("Join bench");
  MediaItem cam = MediaItem::with_id("med_cam", "/media/cam.mov", MediaKind::video, MediaRole::camera);
  cam.duration = Time::from_seconds(kPiece * pieces + 10);
  cam.hasVideo = true;
  cam.hasAudio = true;
  p.media.push_back(std::move(cam));
  Track camera;
  camera.id = "trk_camera";
  camera.kind = TrackKind::video;
  camera.name = "Camera";
  Track mic;
  mic.id = "trk_mic";
  mic.kind = TrackKind::audio;
  mic.name = "Mic";
  for (int i = 0; i < pieces; ++i) {
    const std::string n = std::to_string(i);
    Clip picture = piece("clip_v" + n, i, "med_cam", "lnk_" + n);
    if (refusing && i % 2 == 1) {
      picture.video = VideoProperties{};
      picture.video->opacity = 0.5;
    }
    camera.clips.push_back(std::move(picture));
    mic.clips.push_back(piece("clip_a" + n, i, "med_cam", "lnk_" + n));
  }
  p.videoTracks.push_back(std::move(camera));
  p.audioTracks.push_back(std::move(mic));
  return p;
}

const Project& fixture(int pieces, bool refusing) {
  static std::map<std::pair<int, bool>, Project> made;
  auto it = made.find({pieces, refusing});
  if (it != made.end()) return it->second;
  return made.emplace(std::pair{pieces, refusing}, take_in_pieces(pieces, refusing)).first->second;
}

void run(benchmark::State& state, bool refusing) {
  const int pieces = static_cast<int>(state.range(0));
  const Project& base = fixture(pieces, refusing);
  const EditCommand command{JoinThroughEditsArgs{}};
  for (auto _ : state) {
    state.PauseTiming();
    Project p = bench::unshared_copy(base);
    EditContext context = EditContext::seeded(1);
    bench::evict_caches();
    state.ResumeTiming();
    if (!editing::apply(command, p, context)) state.SkipWithError("joinThroughEdits failed");
    const std::size_t left = p.videoTracks.front().clips.size();
    if (refusing ? left != static_cast<std::size_t>(pieces) : left != 1) state.SkipWithError("unexpected joins");
    benchmark::DoNotOptimize(p);
  }
  state.counters["pieces"] = pieces;
}

void BM_JoinThroughEdits(benchmark::State& state) { run(state, false); }
void BM_JoinThroughEditsAllRefused(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_JoinThroughEdits)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinThroughEditsAllRefused)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
