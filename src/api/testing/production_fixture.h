/*
 * Builds production data in memory, so tests can state a Script, its takes and what was heard in a
 * few lines. The word list from words() is the common thread: text() fingerprints it through
 * alignment() and stores it beside the take, script and readings, in take time, while
 * transcript_of() shifts the same list into media time for ScriptAnalysisSource to answer. Cues
 * and readings name lines by the ids script() generates, so those strings have to match its
 * numbering.
 */
#pragma once
// For tests only: Scripts, takes, alignments and take texts written compactly (times in seconds), and an
// analysis source that answers recognised and refined transcripts by media ID.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/ops/script/script_tools.h"
#include "api/seams/stand_ins.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin::production_fixture {

// Chapter i is "ch{i+1}" with index i; its lines are "ch{i+1}.l{n+1}"; words are counted at blanks.
inline ProductionScript script(std::string id, std::string name, std::vector<std::vector<std::string>> chapters) {
  ProductionScript s;
  s.id = std::move(id);
  s.name = std::move(name);
  // Runs on across chapters, so firstWord counts from the start of the script. With chapters {"one
  // two", "three"} and {"four five"}, the lines start at words 0, 2 and 3, and the second chapter
  // has firstLine 2, firstWord 3 and wordCount 2.
  std::int64_t word = 0;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    ProductionScriptChapter c;
    c.index = static_cast<std::int64_t>(i);
    c.id = "ch" + std::to_string(i + 1);
    c.title = "Chapter " + std::to_string(i + 1);
    // Lines of all chapters share one flat list, so its size before this chapter's lines are added
    // is the index of the chapter's first line.
    c.firstLine = static_cast<std::int64_t>(s.lines.size());
    c.lineCount = static_cast<std::int64_t>(chapters[i].size());
    c.firstWord = word;
    for (std::size_t n = 0; n < chapters[i].size(); ++n) {
      ProductionScriptLine l;
      l.id = c.id + ".l" + std::to_string(n + 1);
      l.chapter = c.index;
      l.text = chapters[i][n];
      l.firstWord = word;
      // One more than the number of blanks: "one two three" has two blanks and counts 3. An empty
      // line still counts 1 and a doubled blank adds a word, so texts need single blanks and none
      // at the ends.
      l.wordCount = 1 + static_cast<std::int64_t>(std::count(l.text.begin(), l.text.end(), ' '));
      word += l.wordCount;
      s.lines.push_back(std::move(l));
    }
    // The running count minus its value at the chapter's start; a chapter without lines gets 0.
    c.wordCount = word - c.firstWord;
    s.chapters.push_back(std::move(c));
  }
  return s;
}

// The cue's text comes from before_word, so a cue before word 3 reads "cue 3", and two cues at the
// same word differ only in their other fields.
inline ProductionScriptCue cue(std::string id, std::int64_t chapter, ProductionScriptCueKind kind,
                               std::optional<std::string> line, std::int64_t before_word) {
  return ProductionScriptCue{std::move(id),   chapter,    kind, "cue " + std::to_string(before_word),
                             std::move(line), before_word};
}

inline std::vector<ScriptAlignerWord> words(std::initializer_list<std::tuple<const char*, double, double>> list) {
  std::vector<ScriptAlignerWord> out;
  for (const auto& [text, start, end] : list)
    out.push_back(ScriptAlignerWord{text, test_timeline::sec(start), test_timeline::sec(end)});
  return out;
}

// An alignment the aligner accepts as current for these words (in take time).
inline ScriptAlignment alignment(const std::vector<ScriptAlignerWord>& words, std::vector<std::int64_t> entries,
                                 std::vector<std::vector<std::int64_t>> substitutions = {}) {
  ScriptAlignment a;
  a.version = script_aligner::kVersion;
  a.engine = "test";
  // Computed from the list given, so the alignment belongs to exactly these words; build it again
  // if the list changes.
  a.transcript = script_aligner::fingerprint(words);
  a.transcriptWords = static_cast<std::int64_t>(words.size());
  a.words = std::move(entries);
  a.substitutions = std::move(substitutions);
  return a;
}

inline ProductionTakeReading reading(std::string line, std::int64_t first, std::int64_t last, double start, double end,
                                     std::int64_t matched, std::int64_t dropped = 0, std::int64_t added = 0,
                                     std::int64_t substituted = 0) {
  // The fields are filled by position, and the order differs from the parameters: the times go
  // before the word range. The neighbouring integers share a type, so the compiler would not catch
  // a swap among them.
  return ProductionTakeReading{
      std::move(line), test_timeline::sec(start), test_timeline::sec(end), first, last, matched, dropped, added,
      substituted};
}

inline ProductionTake take(std::string id, std::string script, std::string voice, std::int64_t number) {
  ProductionTake t;
  t.id = id;
  t.name = "Take " + std::to_string(number);
  // Copies voice before the next line moves it away; the other way round, mediaIDs could hold an
  // emptied string.
  t.mediaIDs = {voice};
  t.voiceMediaID = std::move(voice);
  t.script = std::move(script);
  t.take = number;
  // Fixed at 60 seconds, so words and readings given for the take should lie within that.
  t.duration = test_timeline::sec(60);
  return t;
}

// The transcript of words in media time.
inline Transcript transcript_of(const std::vector<ScriptAlignerWord>& words, Time offset = {}) {
  Transcript t;
  t.language = "en-US";
  t.engine = "test";
  // The offset is the take time at which the media begins: with an offset of 2 s, a word at 12 s
  // in the take lands at 10 s in the media. The default of zero leaves the times as they are.
  for (const ScriptAlignerWord& w : words)
    t.words.push_back(TranscriptWord{w.text, w.start - offset, w.end - offset, std::nullopt, std::nullopt});
  return t;
}

inline SharedTakeText text(ProductionTake take, ProductionScript script, std::vector<ScriptAlignerWord> words,
                           std::vector<std::int64_t> entries, std::vector<ProductionTakeReading> readings,
                           std::vector<std::vector<std::int64_t>> substitutions = {}) {
  auto t = std::make_shared<ScriptToolsTakeText>();
  t->take = std::move(take);
  t->script = std::move(script);
  // Has to run before words is moved into the result below, or the fingerprint and word count
  // would be those of a moved-from list.
  t->alignment = alignment(words, std::move(entries), std::move(substitutions));
  // Collects the first number of each group, so {{4, 9}, {}} yields just 4; an empty group has no
  // front() to read.
  for (const auto& entry : t->alignment.substitutions)
    if (!entry.empty()) t->substitution_starts.insert(entry.front());
  t->words = std::move(words);
  t->readings = std::move(readings);
  return t;
}

// Recognised and refined transcripts by media ID; a refined one falls back to the recognised one.
class ScriptAnalysisSource final : public seams::EmptyAnalysisSource {
 public:
  // An ID held in both maps answers from refined here and from heard in raw_transcript, which lets
  // a test tell which of the two its code asked for.
  std::optional<Transcript> transcript(const MediaItem& item) override {
    if (const auto found = refined.find(item.id); found != refined.end()) return found->second;
    return raw_transcript(item);
  }
  std::optional<Transcript> raw_transcript(const MediaItem& item) override {
    const auto found = heard.find(item.id);
    if (found == heard.end()) return std::nullopt;
    return found->second;
  }

  std::map<std::string, Transcript> heard;
  std::map<std::string, Transcript> refined;
};

}  // namespace corvelin::production_fixture
