// The speech tools on a generated one-hour project: 9,000 transcript words in 10 takes, played through 600 clips
// on two speech tracks (300 clips of 6 s each, cut so that a little of each take is left out at every cut).
// The yardstick is decoding those 9,000 words from their JSON text with the project's own JSON reader. Goals,
// each against the yardstick of the same run: the speech map at most 2x; searching a three-word phrase at most
// 3x; listing pauses and planning their cuts at most 1x; widening at most 2x.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "api/ops/transcript/pauses.h"
#include "api/ops/transcript/transcript_search.h"
#include "api/ops/transcript/transcript_tools.h"
#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;

constexpr int kTakes = 10;
constexpr int kWordsPerTake = 900;
constexpr int kClipsPerTake = 60;
constexpr double kClipSeconds = 6;
constexpr double kCutSeconds = 0.45;  // left out of the take at every cut

const char* const kVocabulary[] = {"the",  "speech", "map",   "carries", "every", "word",   "through", "clips",
                                   "onto", "a",      "time",  "line",    "so",    "that",   "search",  "finds",
                                   "it",   "again",  "where", "we",      "cut",   "pauses", "shorter", "and"};

std::string id(const char* prefix, int n) { return prefix + std::to_string(100000 + n).substr(1); }

// Words of about 0.3 s with short gaps, a sentence every eight words and a longer pause after it.
Transcript take_words(int take) {
  Transcript transcript;
  transcript.language = "en-US";
  transcript.engine = "bench";
  std::uint32_t seed = 2166136261u ^ std::uint32_t(take);
  double t = 0.2;
  for (int i = 0; i < kWordsPerTake; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double length = 0.22 + double((seed >> 8) % 120) / 1000;
    // The searched phrase is said about nine times in every take.
    std::string text = i % 100 == 50   ? "where"
                       : i % 100 == 51 ? "we"
                       : i % 100 == 52 ? "Cut"
                                       : kVocabulary[(seed >> 16) % std::size(kVocabulary)];
    const bool sentence_end = i % 8 == 7;
    if (sentence_end) text += ".";
    if (i % 13 == 5) text += ",";
    TranscriptWord word{text, Time::from_seconds(t), Time::from_seconds(t + length), 0.9, std::nullopt};
    transcript.words.push_back(std::move(word));
    t += length + (sentence_end ? 0.7 : 0.06 + double((seed >> 4) % 60) / 1000);
  }
  return transcript;
}

struct Fixture {
  Project project;
  std::map<std::string, Transcript> transcripts;
  std::vector<std::string> json;  // each take's transcript as JSON text
  TranscriptLookup lookup;
  SpeechMap map;
  PauseRules rules{Time::from_seconds(0.4), std::nullopt, Time::from_seconds(0.08), Time::from_seconds(0.5),
                   Time::from_seconds(0.5)};
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    f.project = Project::create("Bench");
    for (int take = 0; take < kTakes; ++take) {
      MediaItem item = MediaItem::with_id(id("med_", take), "takes/take " + std::to_string(take) + ".mov",
                                          MediaKind::video, MediaRole::camera);
      item.hasVideo = true;
      item.hasAudio = true;
      item.duration = Time::from_seconds(460);
      f.project.media.push_back(item);
      f.transcripts[item.id] = take_words(take);
      f.json.push_back(to_compact(JsonCodec<Transcript>::write(f.transcripts[item.id])));
    }
    for (int track = 0; track < 2; ++track) {
      Track speech;
      speech.id = id("trk_", track);
      speech.kind = TrackKind::audio;
      speech.name = track == 0 ? "Mic" : "Voice";
      double at = track * kTakes / 2 * kClipsPerTake * kClipSeconds;
      for (int take = track * kTakes / 2; take < (track + 1) * kTakes / 2; ++take) {
        for (int n = 0; n < kClipsPerTake; ++n) {
          Clip clip = Clip::create(ClipContent::media(id("med_", take)), Time::from_seconds(at),
                                   Time::from_seconds(kClipSeconds));
          clip.id = id("clip_", take * kClipsPerTake + n);
          clip.sourceStart = Time::from_seconds(n * (kClipSeconds + kCutSeconds));
          speech.clips.push_back(std::move(clip));
          at += kClipSeconds;
        }
      }
      f.project.audioTracks.push_back(std::move(speech));
    }
    f.lookup = [&transcripts = f.transcripts](const MediaItem& item) -> std::optional<Transcript> {
      const auto found = transcripts.find(item.id);
      if (found == transcripts.end()) return std::nullopt;
      return found->second;
    };
    f.map = transcript_tools::speech_map_transcripts(f.project, f.lookup);
    return f;
  }();
  return f;
}

void BM_DecodeWordsFromJson(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const std::string& text : f.json) {
      auto parsed = parse(text);
      auto transcript = JsonCodec<Transcript>::read(*parsed);
      benchmark::DoNotOptimize(transcript);
    }
  }
}
BENCHMARK(BM_DecodeWordsFromJson)->Unit(benchmark::kMillisecond);

void BM_SpeechMap(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(transcript_tools::speech_map_transcripts(f.project, f.lookup));
  state.counters["words"] = double(f.map.words.size());
}
BENCHMARK(BM_SpeechMap)->Unit(benchmark::kMillisecond);

void BM_SearchThreeWords(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t hits = 0;
  for (auto _ : state) {
    SearchResult found = transcript_tools::search("where we cut", f.project, f.lookup);
    hits = found.hits.size() + found.unused.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchThreeWords)->Unit(benchmark::kMillisecond);

void BM_PausesAndPlan(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t cuts = 0;
  for (auto _ : state) {
    const std::vector<Pause> pauses =
        transcript_tools::pauses(f.map, Time::from_seconds(0.5), std::nullopt, std::nullopt);
    const std::vector<PlannedCut> planned =
        transcript_tools::plan_rules(pauses, f.rules, true, f.project.settings.frameRate);
    cuts = planned.size();
    benchmark::DoNotOptimize(planned);
  }
  state.counters["cuts"] = double(cuts);
}
BENCHMARK(BM_PausesAndPlan)->Unit(benchmark::kMillisecond);

void BM_Widening(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t widens = 0;
  for (auto _ : state) {
    const std::vector<PlannedWiden> planned =
        transcript_tools::widening(f.map, f.project, f.rules, {}, std::nullopt, std::nullopt, f.lookup);
    widens = planned.size();
    benchmark::DoNotOptimize(planned);
  }
  state.counters["widens"] = double(widens);
}
BENCHMARK(BM_Widening)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
