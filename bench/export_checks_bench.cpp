// The five checks before an export, evaluated as the Export sheet's draw does whenever their inputs change: a
// generated project of 2,000 clips (40 of them text, some on the Captions track), 300 media items (ten offline,
// five unreadable), 20 agent edits waiting for review and three asked files (the whole timeline, a stretch and a
// 9:16 short). Goal: a median at most 0.25x BM_WindowFrame (the toolkit's 2,000-element window, drawn the same
// way in this run), so evaluating never shows in a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/export_model/checks.h"
#include "core/model/project.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::exporting;

// Total across all tracks; the text clips are taken out of it, so 1,960 media clips remain.
constexpr int kClips = 2000;
constexpr int kTextClips = 40;
// A multiple of 3, so a media item stays on one track each time its id comes round: med_4 is used
// by clips 4, 304 and 604, which all land on Mic.
constexpr int kMedia = 300;

Time at(double seconds) { return Time::from_seconds(seconds); }

Clip clip_of(std::string id, ClipContent content, double start, double length) {
  // The id is overwritten after creation so that it is predictable; the font facts name text clips
  // by these ids.
  Clip c = Clip::create(std::move(content), at(start), at(length));
  c.id = std::move(id);
  return c;
}

Track track_of(std::string id, std::string name, TrackKind kind) {
  Track t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.kind = kind;
  return t;
}

// Holds the evaluation's inputs except the loudness state, built once and cross-referenced by id,
// so ids in the facts must match those given to the project.
struct Fixture {
  Project project = Project::create("Bench");
  std::vector<AskedFile> asked;
  std::map<checks::StretchKey, checks::Measured> stretches;
  app::timeline::review::Marks marks;
  std::optional<checks::Measured> mix = checks::Measured{checks::Measured::Sound{-15.2, -1.4}};
  // Must hold a value before the constructor body runs, since that body fills it through the arrow
  // operator.
  std::optional<checks::Facts> facts = checks::Facts{};

  Fixture() {
    for (int i = 0; i < kMedia; ++i)
      project.media.push_back(MediaItem::with_id(fmt::format("med_{}", i), fmt::format("media/take {}.mov", i),
                                                 MediaKind::video, MediaRole::screen));
    const int media_clips = kClips - kTextClips;
    Track screen = track_of("trk_screen", "Screen", TrackKind::video);
    Track mic = track_of("trk_mic", "Mic", TrackKind::audio);
    Track music = track_of("trk_music", "Music", TrackKind::audio);
    // Puts 653 of the media clips on a muted track.
    music.muted = true;
    for (int i = 0; i < media_clips; ++i) {
      const std::string media = fmt::format("med_{}", i % kMedia);
      Track& into = i % 3 == 0 ? screen : (i % 3 == 1 ? mic : music);
      // Starts step by 2/3 s and every third clip shares a track, so clips on one track sit end to
      // end: clips 0, 3 and 6 start at 0, 2 and 4 s, each 2 s long. The last ends at 1308 s.
      into.clips.push_back(clip_of(fmt::format("clip_{}", i), ClipContent::media(media), i * 2.0 / 3, 2));
    }
    Track text = track_of("trk_text", "Text", TrackKind::video);
    Track captions = track_of("trk_captions", "Captions", TrackKind::video);
    const char* families[] = {"Inter", "Anton", "Lobster", "Tilt Warp", "Nowhere Sans"};
    for (int i = 0; i < kTextClips; ++i) {
      TextContent content;
      content.text = fmt::format("Title {}", i);
      content.style.font = families[i % 5];
      Track& into = i % 2 == 0 ? text : captions;
      into.clips.push_back(clip_of(fmt::format("text_{}", i), ClipContent::text(content), i * 30.0, 4));
    }
    // The tracks are moved only once filled, as the loops above write to these locals by
    // reference.
    project.videoTracks.push_back(std::move(screen));
    project.videoTracks.push_back(std::move(text));
    project.videoTracks.push_back(std::move(captions));
    project.audioTracks.push_back(std::move(mic));
    project.audioTracks.push_back(std::move(music));

    // Multiples of 29 run from med_0 to med_261, within the 300 items, and share none with the
    // unreadable ids below (3, 34, 65, 96, 127).
    for (int i = 0; i < 10; ++i) facts->offline.push_back({fmt::format("med_{}", i * 29), "take.mov", std::nullopt});
    for (int i = 0; i < 5; ++i)
      facts->unreadable.push_back({fmt::format("med_{}", i * 31 + 3), "take.mov", std::string("Permission denied")});
    for (int f = 0; f < 5; ++f) {
      checks::FontUse use{families[f], {}, std::nullopt, f >= 3};
      // Repeats the i % 5 choice made for the text clips, so family 1 lists text_1, text_6 up to
      // text_36, eight clips. Change both together.
      for (int i = f; i < kTextClips; i += 5) use.clips.push_back(fmt::format("text_{}", i));
      facts->fonts.push_back(std::move(use));
    }
    for (int i = 0; i < 20; ++i) {
      marks.edits.push_back({"agent:helper", fmt::format("Edit {}", i), i + 1, 0});
      // Every other edit also gets a 5 s span carrying the same number as its edit; the last
      // covers 1080 to 1085 s, still inside the timeline.
      if (i % 2 == 0)
        marks.spans.push_back({"agent:helper", "Edit", i + 1, 0, std::nullopt, i * 60.0, i * 60.0 + 5, false});
    }

    AskedFile whole;
    whole.label = "YouTube 1080p";
    AskedFile stretch;
    stretch.label = "Review 720p";
    stretch.options.masters_loudness = false;
    stretch.span = SecondsRange{300, 600};
    // The key is derived from the same span the asked file carries, so the measurement stays
    // matched if the range changes.
    stretches[checks::stretch_key(*stretch.span)] = checks::Measured{checks::Measured::Sound{-18.3, -2.1}};
    AskedFile short_cut;
    short_cut.label = "Short 9:16";
    short_cut.options.format = Frame::portrait;
    short_cut.options.captions = false;
    asked = {whole, stretch, short_cut};
  }
};

void BM_EvaluateChecks(benchmark::State& state) {
  // Built outside the timed loop, and declared before the inputs so that it outlives them.
  const Fixture f;
  const checks::CheckInputs inputs{
      f.project, f.asked, f.stretches, f.marks, f.mix, f.facts, checks::LoudnessState::fresh};
  std::size_t detail = 0;
  for (auto _ : state) {
    // The result vector is created and destroyed in each pass, so that cost is part of the
    // measured time.
    const std::vector<Check> checks = checks::evaluate(inputs);
    // Needs at least five results. The size is reported as a counter after the loop, showing how
    // much text the fifth check produced.
    detail = checks[4].detail.size();
    benchmark::DoNotOptimize(checks.data());
  }
  state.counters["media_detail_bytes"] = static_cast<double>(detail);
}
BENCHMARK(BM_EvaluateChecks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  // Window construction stays out of the timing; only the draws are measured.
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
// Same unit and repetitions as the checks benchmark, so the two medians divide directly: a 400 us
// window frame would allow the checks 100 us.
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
