// The Library's Lines model for a Script of 500 lines in five chapters, every line read by each of 20 takes,
// the timeline playing 25 lines from each take in turn. The yardstick is what the model starts from: the take
// texts and reading candidates of the same production on their own, in the same run. Goal: building the model
// at most 2x the yardstick (it is built again after every edit while the tab shows).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "api/ops/script/reading_candidates.h"
#include "app/library_tabs/lines/lines.h"
#include "core/model/project.h"
#include "core/script/script_aligner.h"
#include "script_production.h"

namespace {

using namespace corvelin;

// These divide without remainder: 500 / 5 = 100 lines a chapter and 500 / 20 = 25 lines played
// from each take. With a remainder, the last lines would get a chapter index past the last
// chapter, or be played by no take.
constexpr int kLines = 500;
constexpr int kChapters = 5;
constexpr int kTakes = 20;

struct LinesFixture {
  Project project;
  std::map<std::string, Transcript> transcripts;
};

ProductionScript script_of_lines() {
  ProductionScript s;
  s.id = "scr_lines";
  std::int64_t word = 0;
  for (int c = 0; c < kChapters; ++c)
    s.chapters.push_back(ProductionScriptChapter{c, "ch" + std::to_string(c + 1), "Part " + std::to_string(c + 1),
                                                 c * (kLines / kChapters), kLines / kChapters, 0, 0});
  for (int l = 0; l < kLines; ++l) {
    ProductionScriptLine line;
    const int chapter = l / (kLines / kChapters);
    line.id = "ch" + std::to_string(chapter + 1) + ".l" + std::to_string(l + 1);
    line.chapter = chapter;
    line.firstWord = word;
    line.wordCount = l % 2 == 0 ? 2 : 3;
    // Words are joined by exactly one space, which lines_production relies on to split them again.
    // The vocabulary index follows the word's place in the whole script, so the text carries on
    // from line to line.
    for (std::int64_t w = 0; w < line.wordCount; ++w) {
      if (w > 0) line.text += ' ';
      line.text += bench::kVocabulary[(word + w) % std::size(bench::kVocabulary)];
    }
    word += line.wordCount;
    s.lines.push_back(std::move(line));
  }
  return s;
}

// Builds each take by walking the whole script with a clock t that gives every word its time, and
// notes on the way which stretch of the source the timeline plays.
LinesFixture lines_production() {
  LinesFixture f;
  f.project = Project::create("Bench");
  const ProductionScript script = script_of_lines();
  Production production{{script}, {}};
  Track speech;
  speech.id = "trk_mic";
  speech.kind = TrackKind::audio;
  speech.name = "Mic";
  const int played = kLines / kTakes;
  Time at;
  for (int k = 0; k < kTakes; ++k) {
    MediaItem item = MediaItem::with_id(bench::id("med_", k), "takes/" + std::to_string(k) + ".wav", MediaKind::audio,
                                        MediaRole::other);
    item.hasAudio = true;
    item.takeOffset = Time{0};
    Transcript transcript;
    transcript.language = "en-US";
    transcript.engine = "bench";
    std::vector<ScriptAlignerWord> words;
    std::vector<std::int64_t> entries;
    ProductionTake take;
    take.id = bench::id("take_", k);
    take.take = k + 1;
    take.script = script.id;
    take.voiceMediaID = item.id;
    take.mediaIDs = {item.id};
    double t = 0.2;
    Time from, to;
    for (int l = 0; l < kLines; ++l) {
      const ProductionScriptLine& line = script.lines[static_cast<std::size_t>(l)];
      ProductionTakeReading reading;
      reading.line = line.id;
      reading.firstTranscriptWord = static_cast<std::int64_t>(words.size());
      // Take k plays lines k * 25 to k * 25 + 24, so take 3 plays 75 to 99. The stretch starts
      // before the first of them is spoken and ends after the gap that follows the last.
      if (l == k * played) from = bench::seconds(t);
      std::size_t begin = 0;
      for (std::int64_t w = 0; w < line.wordCount; ++w) {
        const std::size_t end = line.text.find(' ', begin);
        const std::string text = line.text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // After the last word end is npos and begin wraps to 0, which has no effect because the
        // loop ends there.
        begin = end + 1;
        transcript.words.push_back(
            TranscriptWord{text, bench::seconds(t), bench::seconds(t + bench::kWordSeconds), 0.9, std::nullopt});
        // Same text and times as the transcript word, because the alignment's fingerprint and word
        // count are taken from this list.
        words.push_back(ScriptAlignerWord{text, bench::seconds(t), bench::seconds(t + bench::kWordSeconds)});
        // One script position per heard word. As each take reads all lines in order, entries runs
        // from 0 to 1249 (250 lines of two words and 250 of three).
        entries.push_back(line.firstWord + w);
        t += bench::kWordSeconds + bench::kGapSeconds;
      }
      if (l == (k + 1) * played - 1) to = bench::seconds(t);
      reading.lastTranscriptWord = static_cast<std::int64_t>(words.size()) - 1;
      reading.start = words[static_cast<std::size_t>(reading.firstTranscriptWord)].start;
      reading.end = words.back().end;
      reading.matched = line.wordCount;
      take.readings.push_back(reading);
    }
    take.duration = bench::seconds(t);
    item.duration = take.duration;
    take.alignment = ScriptAlignment{script_aligner::kVersion,
                                     "bench",
                                     script_aligner::fingerprint(words),
                                     static_cast<std::int64_t>(words.size()),
                                     entries,
                                     {}};
    // Clips follow one another without a gap: each starts at the running time, which then grows by
    // the clip's length.
    Clip clip = Clip::create(ClipContent::media(item.id), at, to - from);
    clip.id = bench::id("clip_", k);
    clip.sourceStart = from;
    speech.clips.push_back(std::move(clip));
    at += to - from;
    // Has to come before item is moved into the project, since its id is the key.
    f.transcripts[item.id] = std::move(transcript);
    f.project.media.push_back(std::move(item));
    production.takes.push_back(std::move(take));
  }
  f.project.audioTracks.push_back(std::move(speech));
  f.project.production = std::move(production);
  return f;
}

const LinesFixture& fixture() {
  // Made once, outside the timed loops, so both benchmarks measure the same production.
  static const LinesFixture f = lines_production();
  return f;
}

void BM_TextsAndCandidates(benchmark::State& state) {
  const LinesFixture& f = fixture();
  bench::BenchSource source(f.transcripts);
  std::size_t lines = 0;
  for (auto _ : state) {
    const ScriptToolsTexts texts = script_tools::texts(f.project, source);
    benchmark::DoNotOptimize(lines = script_tools::candidates(texts.takes, TakePlacements(f.project)).size());
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_TextsAndCandidates)->Unit(benchmark::kMillisecond);

void BM_LinesBuild(benchmark::State& state) {
  const LinesFixture& f = fixture();
  bench::BenchSource source(f.transcripts);
  std::size_t readings = 0;
  for (auto _ : state) {
    const app::library_tabs::lines::Lines lines = app::library_tabs::lines::build(f.project, source, 1);
    // Reset so the counter holds one build's readings: 500 x 20 = 10,000 if every reading is kept.
    // The counting walk is part of the measured time.
    readings = 0;
    for (const auto& chapter : lines.chapters)
      for (const auto& line : chapter.lines) readings += line.readings.size();
    benchmark::DoNotOptimize(readings);
  }
  state.counters["readings"] = double(readings);
}
BENCHMARK(BM_LinesBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
