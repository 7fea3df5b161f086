// The timeline read-out on a generated project of 5,000 clips (12 tracks, transitions, link groups, markers, a
// look with look tracks, 300 media items, words on) against RapidJSON writing the same project's JSON from its
// DOM. Goals: render at most 3x RapidJSON's write; 10,000 clips at most 2.2x the 5,000-clip render; the summary
// at most 0.3x the render. The words come from a transcript of two words a second over each minute-long file;
// BM_RenderNoWords shows what the words cost.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "api/ops/readouts/timeline_dump.h"
#include "api/ops/readouts/timeline_summary.h"
#include "core/json/writer.h"
#include "rapidjson_yardstick.h"

namespace {

using namespace corvelin;

constexpr int kMedia = 300;
// Tracks are numbered video first: `t` of 0 to 7 is a video track and 8 to 11 an audio track.
constexpr int kVideoTracks = 8;
constexpr int kAudioTracks = 4;

Time seconds(double s) { return Time::from_seconds(s); }

// Deterministic: the same size gives an equal project.
Project generated(int clips) {
  Project p = Project::create("Bench");
  // The ids here and below come from literals and counters, so two builds of one size can be
  // compared run against run.
  p.id = "prj_bench";
  p.settings.width = 1920;
  p.settings.height = 1080;
  for (int m = 0; m < kMedia; ++m) {
    // Every third item, from the first on, is a screen recording and the others are camera takes:
    // 100 and 200 of the 300. The paths spread over seven folders.
    MediaItem item = MediaItem::with_id(fmt::format("med_{:05}", m), fmt::format("/takes/{}/take {}.mov", m % 7, m),
                                        MediaKind::video, m % 3 ? MediaRole::camera : MediaRole::screen);
    item.hasAudio = item.hasVideo = true;
    item.duration = seconds(60);
    item.width = 1920;
    item.height = 1080;
    item.frameRate = FrameRate{30000, 1001};
    p.media.push_back(std::move(item));
  }
  // Integer division drops the remainder: 5,000 clips give 416 on each of 12 tracks, 4,992 in all,
  // and 10,000 give 833, or 9,996.
  const int per_track = clips / (kVideoTracks + kAudioTracks);
  int n = 0;
  for (int t = 0; t < kVideoTracks + kAudioTracks; ++t) {
    Track track;
    track.id = fmt::format("trk_{:04}", t);
    track.kind = t < kVideoTracks ? TrackKind::video : TrackKind::audio;
    track.name = t == kVideoTracks ? "Mic" : fmt::format("Track {}", t);
    track.rippleMode = t % 3 == 0 ? RippleMode::cut : RippleMode::follow;
    // `c` restarts on each track and sets position and features; `n` runs on through all tracks,
    // which keeps clip ids unique and cycles through the media. The differing divisors below mix
    // the features, so that neighbouring clips don't all read alike.
    for (int c = 0; c < per_track; ++c, ++n) {
      // The comparison counts as 0 or 1, so every fifth clip starts a second later: clips 4, 5 and
      // 6 start at 12, 16 and 18 s.
      Clip clip = Clip::create(ClipContent::media(fmt::format("med_{:05}", n % kMedia)),
                               seconds(c * 3.0 + (c % 5 == 0)), seconds(2.5));
      clip.id = fmt::format("clip_{:06}", n);
      // At most 38 s, so the 2.5 s clip ends by 40.5 s, inside its 60 s file.
      clip.sourceStart = seconds((c % 20) * 2.0);
      // Built from `c`, not `n`, so a group spans the tracks: clip 4 of each track is in `lg_1`.
      if (c % 4 == 0) clip.linkGroup = fmt::format("lg_{}", c / 4);
      if (track.kind == TrackKind::video) {
        clip.video = VideoProperties{};
        if (c % 2) clip.video->opacity = 0.8;
        if (c % 7 == 0) clip.video->transform.scale = 1.25;
      } else {
        clip.audio = AudioProperties{};
        clip.audio->fadeIn = seconds(0.25);
        if (c % 3 == 0) clip.audio->gainDB = -3.5;
      }
      if (c % 11 == 0) clip.name = "Take";
      // The first clip is left out because `n - 1` would name a clip of the preceding track, or
      // none at all on the first.
      if (c > 0 && c % 6 == 0) {
        Transition tr;
        tr.id = fmt::format("tr_{:06}", n);
        tr.duration = seconds(0.5);
        tr.fromClipID = fmt::format("clip_{:06}", n - 1);
        // Must be read before the clip is moved into the track below.
        tr.toClipID = clip.id;
        track.transitions.push_back(std::move(tr));
      }
      track.clips.push_back(std::move(clip));
    }
    (track.kind == TrackKind::video ? p.videoTracks : p.audioTracks).push_back(std::move(track));
  }
  for (int m = 0; m < 40; ++m) {
    Marker marker;
    marker.id = fmt::format("mk_{:03}", m);
    marker.time = seconds(m * 30.0);
    marker.name = fmt::format("Section {}", m);
    marker.kind = MarkerKind::section;
    p.markers.push_back(std::move(marker));
  }
  p.look = ProjectLook{};
  p.look->canvas = CanvasStyle::suggested();
  p.look->camera = LayoutBubble{};
  Track layout, zoom;
  layout.id = "trk_layout";
  layout.kind = TrackKind::layout;
  layout.name = "Layout";
  zoom.id = "trk_zoom";
  zoom.kind = TrackKind::zoom;
  zoom.name = "Zoom";
  // 5,000 clips give 100 regions on each look track. Every 20 s a layout region runs for 8 s, and
  // a zoom region of 4 s starts 10 s after it, so the two never overlap.
  for (int r = 0; r < clips / 50; ++r) {
    LayoutRegion region;
    region.preset = r % 2 ? "screenOnly" : "sideBySide";
    Clip lc = Clip::create(ClipContent::layout(region), seconds(r * 20.0), seconds(8));
    lc.id = fmt::format("lay_{:05}", r);
    layout.clips.push_back(std::move(lc));
    Clip zc = Clip::create(ClipContent::zoom(ZoomRegion{}), seconds(r * 20.0 + 10), seconds(4));
    zc.id = fmt::format("zm_{:05}", r);
    zoom.clips.push_back(std::move(zc));
  }
  p.lookTracks.push_back(std::move(layout));
  p.lookTracks.push_back(std::move(zoom));
  return p;
}

// Two words a second over each file's minute.
const Transcript& transcript() {
  static const Transcript t = [] {
    Transcript words;
    // 120 words of 0.4 s, one each half second; the last ends at 59.9 s, within the file. The
    // texts repeat after 97 words.
    for (int w = 0; w < 120; ++w) {
      words.words.push_back(TranscriptWord{fmt::format("word{}", w % 97), seconds(w * 0.5), seconds(w * 0.5 + 0.4),
                                           std::nullopt, std::nullopt});
    }
    return words;
  }();
  return t;
}

// Each size is built once and kept, so repeated calls of a benchmark don't generate it again.
// Adding a size to a `std::map` leaves references to the others valid.
const Project& project_of(int clips) {
  static std::map<int, Project> made;
  auto found = made.find(clips);
  if (found == made.end()) found = made.emplace(clips, generated(clips)).first;
  return found->second;
}

timeline_dump::DumpOptions with_words() {
  timeline_dump::DumpOptions options;
  // Every item gets the same words. Each call copies the whole transcript, a cost that falls
  // within the timed render.
  options.transcript_of = [](const MediaItem&) { return std::optional<Transcript>(transcript()); };
  options.matte_ready = [](const MediaItem&) { return true; };
  return options;
}

void BM_Render(benchmark::State& state) {
  const Project& p = project_of(static_cast<int>(state.range(0)));
  const timeline_dump::DumpOptions options = with_words();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = timeline_dump::render(p, true, 12, options);
    // Every pass renders the same text, so the last size stands for all of them.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}

// Takes the same arguments as BM_Render apart from the options, so that the two times can be set
// against each other.
void BM_Summary(benchmark::State& state) {
  const Project& p = project_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text = timeline_dump::summary(p, true, 12);
    benchmark::DoNotOptimize(text);
  }
}

void BM_RapidJsonWriteProject(benchmark::State& state) {
  // Writing the project to text and parsing it into the DOM happen before the loop, so only
  // RapidJSON's write is timed.
  const std::string text = to_compact(JsonCodec<Project>::write(project_of(static_cast<int>(state.range(0)))));
  bench::RapidDocument d;
  d.Parse<bench::kRapidFullPrecision>(text.data(), text.size());
  if (d.HasParseError()) return state.SkipWithError("RapidJSON did not parse the project");
  for (auto _ : state) {
    // A fresh buffer each pass makes its growth part of the time, as a fresh string does in
    // BM_Render.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  // The size of the text that was parsed, not of the buffer RapidJSON wrote.
  state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The goals are ratios to be read off the reported times; no run fails for missing one. BM_Render
// runs at both sizes to show how it grows.
BENCHMARK(BM_RapidJsonWriteProject)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_RenderNoWords(benchmark::State& state) {
  const Project& p = project_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Empty options leave out both callbacks, the matte one as well as the transcript.
    std::string text = timeline_dump::render(p, true, 12, {});
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RenderNoWords)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
