// The Script tools on a generated one-hour production: 10 Scripts of 120 lines (1,200 lines), each read in 3
// takes of 300 words (9,000 transcript words), with stored alignments that are current, played through 600
// clips of 6 s. The yardstick is decoding the project's production block from its JSON text with the project's
// own reader. Goal: the take texts, the reading candidates and the choice of readings for every Script at most
// 2x the yardstick of the same run. The same with every take aligned anew is recorded, with no goal.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ops/script/reading_choice.h"
#include "api/seams/stand_ins.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;

constexpr int kScripts = 10;
constexpr int kLinesPerScript = 120;
constexpr int kTakesPerScript = 3;
constexpr int kClipsPerTake = 20;
constexpr double kWordSeconds = 0.3;
constexpr double kGapSeconds = 0.1;

const char* const kVocabulary[] = {"every", "line", "of", "the", "script", "is", "read", "again", "until",
                                   "it",    "sounds", "right", "then", "we", "keep", "best", "take", "and"};

std::string id(const char* prefix, int n) { return prefix + std::to_string(100000 + n).substr(1); }

Time seconds(double s) { return Time::from_seconds(s); }

// Lines of two and three words in turn: 300 words a Script.
ProductionScript make_script(int n) {
  ProductionScript s;
  s.id = id("scr_", n);
  s.name = "Script " + std::to_string(n);
  ProductionScriptChapter chapter{0, "ch1", "Chapter", 0, kLinesPerScript, 0, 0};
  std::int64_t word = 0;
  for (int l = 0; l < kLinesPerScript; ++l) {
    ProductionScriptLine line;
    line.id = "ch1.l" + std::to_string(l + 1);
    line.firstWord = word;
    line.wordCount = l % 2 == 0 ? 2 : 3;
    for (std::int64_t w = 0; w < line.wordCount; ++w) {
      if (w > 0) line.text += ' ';
      line.text += kVocabulary[(word + w) % std::size(kVocabulary)];
    }
    word += line.wordCount;
    s.lines.push_back(std::move(line));
  }
  chapter.wordCount = word;
  s.chapters.push_back(chapter);
  return s;
}

struct Fixture {
  Project project;
  Project stale;  // the same with every stored alignment out of date
  std::map<std::string, Transcript> transcripts;
  std::string production_json;
};

class BenchSource final : public seams::EmptyAnalysisSource {
 public:
  explicit BenchSource(const std::map<std::string, Transcript>& transcripts) : transcripts_(transcripts) {}
  std::optional<Transcript> transcript(const MediaItem& item) override { return raw_transcript(item); }
  std::optional<Transcript> raw_transcript(const MediaItem& item) override {
    const auto found = transcripts_.find(item.id);
    if (found == transcripts_.end()) return std::nullopt;
    return found->second;
  }

 private:
  const std::map<std::string, Transcript>& transcripts_;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    f.project = Project::create("Bench");
    Production production;
    Track speech;
    speech.id = "trk_mic";
    speech.kind = TrackKind::audio;
    speech.name = "Mic";
    double at = 0;
    int take_number = 0;
    for (int n = 0; n < kScripts; ++n) {
      const ProductionScript script = make_script(n);
      production.scripts.push_back(script);
      for (int k = 0; k < kTakesPerScript; ++k, ++take_number) {
        MediaItem item = MediaItem::with_id(id("med_", take_number), "takes/" + std::to_string(take_number) + ".wav",
                                            MediaKind::audio, MediaRole::other);
        item.hasAudio = true;
        item.takeOffset = Time{0};
        Transcript transcript;
        transcript.language = "en-US";
        transcript.engine = "bench";
        std::vector<ScriptAlignerWord> words;
        ProductionTake take;
        take.id = id("take_", take_number);
        take.name = "Take " + std::to_string(k + 1);
        take.take = k + 1;
        take.script = script.id;
        take.chapter = 0;
        take.voiceMediaID = item.id;
        take.mediaIDs = {item.id};
        double t = 0.2;
        std::vector<std::int64_t> entries;
        for (const ProductionScriptLine& line : script.lines) {
          ProductionTakeReading reading;
          reading.line = line.id;
          reading.firstTranscriptWord = static_cast<std::int64_t>(words.size());
          std::size_t from = 0;
          for (std::int64_t w = 0; w < line.wordCount; ++w) {
            const std::size_t to = line.text.find(' ', from);
            const std::string text = line.text.substr(from, to == std::string::npos ? std::string::npos : to - from);
            from = to + 1;
            transcript.words.push_back(TranscriptWord{text, seconds(t), seconds(t + kWordSeconds), 0.9, std::nullopt});
            words.push_back(ScriptAlignerWord{text, seconds(t), seconds(t + kWordSeconds)});
            entries.push_back(line.firstWord + w);
            t += kWordSeconds + kGapSeconds;
          }
          reading.lastTranscriptWord = static_cast<std::int64_t>(words.size()) - 1;
          reading.start = words[static_cast<std::size_t>(reading.firstTranscriptWord)].start;
          reading.end = words.back().end;
          reading.matched = line.wordCount;
          take.readings.push_back(reading);
        }
        take.duration = seconds(t);
        take.alignment = ScriptAlignment{script_aligner::kVersion, "bench", script_aligner::fingerprint(words),
                                         static_cast<std::int64_t>(words.size()), entries, {}};
        const double clip_seconds = t / kClipsPerTake;
        for (int c = 0; c < kClipsPerTake; ++c) {
          Clip clip = Clip::create(ClipContent::media(item.id), seconds(at), seconds(clip_seconds));
          clip.id = id("clip_", take_number * kClipsPerTake + c);
          clip.sourceStart = seconds(c * clip_seconds);
          speech.clips.push_back(std::move(clip));
          at += clip_seconds;
        }
        f.transcripts[item.id] = std::move(transcript);
        f.project.media.push_back(std::move(item));
        production.takes.push_back(std::move(take));
      }
    }
    f.project.audioTracks.push_back(std::move(speech));
    f.project.production = production;
    f.production_json = to_compact(JsonCodec<Production>::write(production));
    f.stale = f.project;
    for (ProductionTake& take : f.stale.production->takes) take.alignment->version = 0;
    return f;
  }();
  return f;
}

std::size_t texts_candidates_choose(const Project& project, seams::AnalysisSource& source) {
  const ScriptToolsTexts texts = script_tools::texts(project, source);
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, TakePlacements(project));
  std::size_t picks = 0;
  for (const ProductionScript& script : project.production->scripts) {
    std::vector<ScriptToolsLine> lines;
    for (const ProductionScriptLine& line : script.lines) {
      const auto found = candidates.find(ScriptToolsLineKey{script.id, line.id});
      if (found != candidates.end()) lines.emplace_back(found->first, found->second);
    }
    picks += script_tools::choose(lines, TakeRule::best).size();
  }
  return picks;
}

void BM_DecodeProductionFromJson(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto parsed = parse(f.production_json);
    auto production = JsonCodec<Production>::read(*parsed);
    benchmark::DoNotOptimize(production);
  }
  state.counters["bytes"] = double(f.production_json.size());
}
BENCHMARK(BM_DecodeProductionFromJson)->Unit(benchmark::kMillisecond);

void BM_TextsCandidatesChoose(benchmark::State& state) {
  const Fixture& f = fixture();
  BenchSource source(f.transcripts);
  std::size_t picks = 0;
  for (auto _ : state) benchmark::DoNotOptimize(picks = texts_candidates_choose(f.project, source));
  state.counters["picks"] = double(picks);
}
BENCHMARK(BM_TextsCandidatesChoose)->Unit(benchmark::kMillisecond);

void BM_TextsCandidatesChooseAlignedAnew(benchmark::State& state) {
  const Fixture& f = fixture();
  BenchSource source(f.transcripts);
  std::size_t picks = 0;
  for (auto _ : state) benchmark::DoNotOptimize(picks = texts_candidates_choose(f.stale, source));
  state.counters["picks"] = double(picks);
}
BENCHMARK(BM_TextsCandidatesChooseAlignedAnew)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
