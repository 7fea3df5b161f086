/*
 * Builds the whole production in memory from fixed constants, with no random draws, so two calls
 * with the same argument agree word for word. script_production asks make_script for each Script,
 * then reads its lines aloud word by word, writing the transcript, the aligner words, the readings
 * and the alignment entries in one pass so that their indexes agree. Each take is then cut into
 * clips laid end to end on one speech track. BenchSource serves the resulting transcripts by media
 * id and borrows the map, so the Fixture has to outlive it.
 */
#pragma once
// A generated one-hour production for the Script tools' benchmarks: 10 Scripts of 120 lines (1,200 lines), each
// read in 3 takes of 300 words (9,000 transcript words), with stored alignments that are current, played through
// 600 clips of 6 s that are straight-on pieces of their takes. Off-Script fillers can be said after some lines.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/seams/stand_ins.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/script/script_aligner.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin::bench {

inline constexpr int kScripts = 10;
inline constexpr int kLinesPerScript = 120;
inline constexpr int kTakesPerScript = 3;
inline constexpr int kClipsPerTake = 20;
// Words start 0.4 s apart from 0.2 s on, so a take of 300 words lasts 120.2 s and each of its 20
// clips 6.01 s.
inline constexpr double kWordSeconds = 0.3;
inline constexpr double kGapSeconds = 0.1;

// No entry may contain a space: script_production splits the line text at spaces to get the words
// back, and counts on finding wordCount of them.
inline const char* const kVocabulary[] = {"every", "line",  "of",    "the",  "script", "is",
                                          "read",  "again", "until", "it",   "sounds", "right",
                                          "then",  "we",    "keep",  "best", "take",   "and"};

// Pads to five digits by dropping the leading 1: 42 becomes 100042, then "00042". Numbers must
// stay below 100000, since 100000 itself would give "00000" again.
inline std::string id(const char* prefix, int n) { return prefix + std::to_string(100000 + n).substr(1); }

inline Time seconds(double s) { return Time::from_seconds(s); }

// Lines of two and three words in turn: 300 words a Script.
inline ProductionScript make_script(int n) {
  ProductionScript s;
  s.id = id("scr_", n);
  s.name = "Script " + std::to_string(n);
  ProductionScriptChapter chapter{0, "ch1", "Chapter", 0, kLinesPerScript, 0, 0};
  std::int64_t word = 0;
  for (int l = 0; l < kLinesPerScript; ++l) {
    ProductionScriptLine line;
    line.id = "ch1.l" + std::to_string(l + 1);
    // Counted from the start of the Script, not of the line: the first three lines start at words
    // 0, 2 and 5. The vocabulary index runs on the same count, so the text flows across lines and
    // wraps after 18 words.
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

// Holds a reference to the caller's map, which must stay alive and in place as long as the source.
// Media without an entry gives nullopt, and both lookups give the same words.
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

// `filler_every`: after every so many lines the speaker says "um" off the Script (0: never).
inline Fixture script_production(int filler_every = 0) {
  Fixture f;
  {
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
        // One entry per transcript word: the index of the Script word it reads, or -1 for a
        // filler.
        std::vector<std::int64_t> entries;
        for (const ProductionScriptLine& line : script.lines) {
          ProductionTakeReading reading;
          reading.line = line.id;
          reading.firstTranscriptWord = static_cast<std::int64_t>(words.size());
          std::size_t from = 0;
          for (std::int64_t w = 0; w < line.wordCount; ++w) {
            const std::size_t to = line.text.find(' ', from);
            const std::string text = line.text.substr(from, to == std::string::npos ? std::string::npos : to - from);
            // After the last word `to` is npos and this wraps to 0, which does no harm because the
            // loop ends there and the next line starts afresh.
            from = to + 1;
            transcript.words.push_back(TranscriptWord{text, seconds(t), seconds(t + kWordSeconds), 0.9, std::nullopt});
            words.push_back(ScriptAlignerWord{text, seconds(t), seconds(t + kWordSeconds)});
            entries.push_back(line.firstWord + w);
            t += kWordSeconds + kGapSeconds;
          }
          // Inclusive, and taken before any filler is added, so an "um" falls between two readings
          // and belongs to neither.
          reading.lastTranscriptWord = static_cast<std::int64_t>(words.size()) - 1;
          reading.start = words[static_cast<std::size_t>(reading.firstTranscriptWord)].start;
          reading.end = words.back().end;
          reading.matched = line.wordCount;
          take.readings.push_back(reading);
          if (filler_every > 0 && (&line - script.lines.data() + 1) % filler_every == 0) {
            transcript.words.push_back(TranscriptWord{"um", seconds(t), seconds(t + kWordSeconds), 0.9, std::nullopt});
            words.push_back(ScriptAlignerWord{"um", seconds(t), seconds(t + kWordSeconds)});
            entries.push_back(-1);
            t += kWordSeconds + kGapSeconds;
          }
        }
        take.duration = seconds(t);
        // The fingerprint and the count cover the fillers too, so every word put in the transcript
        // must also go into `words` and `entries`, or the stored alignment no longer describes the
        // take.
        take.alignment = ScriptAlignment{script_aligner::kVersion,
                                         "bench",
                                         script_aligner::fingerprint(words),
                                         static_cast<std::int64_t>(words.size()),
                                         entries,
                                         {}};
        // Fillers lengthen the clips: 330 words make 132.2 s, so 6.61 s a clip.
        const double clip_seconds = t / kClipsPerTake;
        for (int c = 0; c < kClipsPerTake; ++c) {
          Clip clip = Clip::create(ClipContent::media(item.id), seconds(at), seconds(clip_seconds));
          clip.id = id("clip_", take_number * kClipsPerTake + c);
          // Source and timeline both advance by clip_seconds, so each clip goes on where the one
          // before it stopped. `at` is not reset between takes, which leaves no gap on the track.
          clip.sourceStart = seconds(c * clip_seconds);
          speech.clips.push_back(std::move(clip));
          at += clip_seconds;
        }
        // Has to come before the item is moved away on the next statement, as its id is the key.
        f.transcripts[item.id] = std::move(transcript);
        f.project.media.push_back(std::move(item));
        production.takes.push_back(std::move(take));
      }
    }
    f.project.audioTracks.push_back(std::move(speech));
    f.project.production = production;
    f.production_json = to_compact(JsonCodec<Production>::write(production));
    // Copied once the project is complete, so only the alignment versions differ; production_json,
    // written earlier, keeps the current ones.
    f.stale = f.project;
    for (ProductionTake& take : f.stale.production->takes) take.alignment->version = 0;
  }
  return f;
}

}  // namespace corvelin::bench
