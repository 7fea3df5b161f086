// The transcript pane on a two-hour recording of 20,000 words split into 200 clips on a speech track:
// growing a selection by one word over 2,000 selected words (it runs on every pointer move), reading the
// words against a stable sort of as many (start, end) pairs (the yardstick: at most 3x), laying all words
// out for the reading view, and the pointer-speed look-ups: the word at a point and the lane's visible
// words.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/transcript/pane.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/words.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::transcript;

// One clip lasts 7,200 / 200 = 36 s and one word comes every 7,200 / 20,000 = 0.36 s, so a clip
// holds exactly 100 words. Figures that no longer divide evenly can put words across the cuts,
// which changes the work being measured.
constexpr int kWords = 20'000;
constexpr int kClips = 200;
constexpr double kLength = 7'200;

struct Fixture {
  Project project;
  Transcripts transcripts;
};

// Built at the first call and then shared as const by the benchmarks. The id "med_talk" has to
// agree in the media item, the clips and the transcript map.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    out.project = Project::create("Bench");
    MediaItem item = MediaItem::with_id("med_talk", "/media/talk.wav", MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    item.duration = Time::from_seconds(kLength);
    out.project.media.push_back(item);
    Track mic;
    mic.id = "trk_mic";
    mic.kind = TrackKind::audio;
    mic.name = "Mic";
    const double piece = kLength / kClips;
    for (int i = 0; i < kClips; ++i) {
      Clip clip =
          Clip::create(ClipContent::media("med_talk"), Time::from_seconds(i * piece), Time::from_seconds(piece));
      clip.id = "clip_" + std::to_string(i);
      // With source time equal to timeline time, the clips play the recording straight through and
      // each word is heard at its own transcript time.
      clip.sourceStart = clip.start;
      mic.clips.push_back(std::move(clip));
    }
    out.project.audioTracks.push_back(std::move(mic));
    Transcript t;
    const double step = kLength / kWords;
    // Word i runs from 0.01 s to 0.288 s after i * 0.36, so neighbours never touch and none
    // crosses a cut: word 99 ends at 35.928 s, the next clip begins at 36 s and word 100 starts at
    // 36.01 s.
    for (int i = 0; i < kWords; ++i)
      t.words.push_back(TranscriptWord{"word" + std::to_string(i % 97),
                                       Time::from_seconds(i * step + 0.01),
                                       Time::from_seconds(i * step + step * 0.8),
                                       {},
                                       {}});
    out.transcripts.emplace("med_talk", std::make_shared<const Transcript>(std::move(t)));
    return out;
  }();
  return f;
}

// Takes a pane through delivery, reading and measuring in that order. The benchmarks below
// dereference its words and widths without checking them.
TranscriptPane ready_pane() {
  TranscriptPane pane;
  Check c;
  c.transcripts.push_back(Delivery{"med_talk", fixture().transcripts.at("med_talk"), true});
  pane.take_check(std::move(c));
  pane.read(fixture().project);
  // A fixed width for every character keeps fonts out of the measurement.
  pane.measure([](char32_t) { return 7.0f; });
  return pane;
}

void BM_SelectGrowByOne(benchmark::State& state) {
  TranscriptPane pane = ready_pane();
  const std::size_t anchor = 9'000;
  std::size_t i = 0;
  for (auto _ : state) {
    // The end alternates between 11,000 and 11,001, so no call repeats the selection of the call
    // before it.
    pane.select(anchor, anchor + 2'000 + (i++ & 1), fixture().project);
    benchmark::DoNotOptimize(pane.summary);
  }
}
BENCHMARK(BM_SelectGrowByOne)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WordsRead(benchmark::State& state) {
  for (auto _ : state) {
    Words words = Words::read(fixture().project, fixture().transcripts);
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_WordsRead)->Unit(benchmark::kMillisecond);

void BM_StableSortYardstick(benchmark::State& state) {
  const Words words = Words::read(fixture().project, fixture().transcripts);
  std::vector<std::pair<Time, Time>> pairs;
  for (const Word& w : words.words) pairs.emplace_back(w.start, w.end);
  for (auto _ : state) {
    // Sorting a fresh copy leaves the pairs as they were read for the next round; the copying
    // counts towards the yardstick's time.
    std::vector<std::pair<Time, Time>> copy = pairs;
    std::stable_sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StableSortYardstick)->Unit(benchmark::kMillisecond);

void BM_ReadingLayoutUpdate(benchmark::State& state) {
  TranscriptPane pane = ready_pane();
  ReadingLayout layout;
  std::uint64_t generation = 0;
  for (auto _ : state) {
    // The generation rises each round, so the layout is never handed the number it saw last.
    layout.update(*pane.words, *pane.widths, ++generation, 600);
    benchmark::DoNotOptimize(layout.height);
  }
}
BENCHMARK(BM_ReadingLayoutUpdate)->Unit(benchmark::kMillisecond);

void BM_WordAt(benchmark::State& state) {
  TranscriptPane pane = ready_pane();
  const ReadingLayout& layout = pane.lay_out(600);
  double y = 0;
  for (auto _ : state) {
    // Steps down the page by 37 and returns to 0 once past the bottom, so look-ups are spread over
    // the whole height, including one just beyond it.
    y = y > layout.height ? 0 : y + 37;
    benchmark::DoNotOptimize(layout.word_at(300, y));
  }
}
BENCHMARK(BM_WordAt)->Unit(benchmark::kNanosecond);

void BM_LaneVisible(benchmark::State& state) {
  TranscriptPane pane = ready_pane();
  LaneWords lane;
  // Every second word gives the lane 10,000 ascending indices, which refer to the pane's words.
  for (std::uint32_t i = 0; i < kWords; i += 2) lane.words.push_back(i);
  double from = 0;
  for (auto _ : state) {
    // Windows of 20 s move on by 13 s and so overlap by 7 s. The last one starts at 554 * 13 =
    // 7,202 s, after the final word, before the walk returns to 0.
    from = from > kLength ? 0 : from + 13;
    benchmark::DoNotOptimize(lane.visible(*pane.words, from, from + 20));
  }
}
BENCHMARK(BM_LaneVisible)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
