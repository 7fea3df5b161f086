#pragma once
// What is said on the timeline: every transcript word of the speech tracks, placed at its timeline time
// through the clip that plays it, in timeline order and grouped into takes. A `Words` value is built once
// by `read` and never changes afterwards, so readers share one snapshot by reference counting until the
// next read replaces it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::transcript {

using SharedText = std::shared_ptr<const std::string>;
// Transcripts by media id, as the pane holds them.
using Transcripts = std::map<std::string, std::shared_ptr<const Transcript>>;

// One placed word. Copying it copies reference counts only.
struct Word {
  SharedText text;   // the corrected transcript's text
  SharedText clip;   // the clip that plays it; one string per clip id and read
  SharedText media;  // the media item it was heard in
  Time start;        // timeline
  Time end;
  SharedText heard;         // the recogniser's own text, or null
  std::uint32_t index = 0;  // position in its media's corrected transcript
  std::uint32_t take = 0;   // index into Words::takes
};

// A word's identity across re-reads.
struct WordKey {
  SharedText media;
  SharedText clip;
  std::uint32_t index = 0;

  static WordKey of(const Word& word) { return WordKey{word.media, word.clip, word.index}; }
};

// A run of consecutive words of one media item.
struct Take {
  SharedText name;
  SharedText media;
  std::size_t first = 0;  // positions in Words::words, inclusive
  std::size_t last = 0;
  Time start;
};

struct Words {
  std::vector<Word> words;  // sorted by (start, end)
  std::vector<Take> takes;  // in word order, covering every word
  std::vector<TimeRange> transcribed;
  std::vector<TimeRange> untranscribed;
  std::vector<std::string> missing;  // media ids without a transcript, byte order
  std::vector<double> starts;        // each word's start in seconds, parallel to `words`
  std::size_t clips = 0;             // clips considered on the speech tracks

  static Words read(const Project& project, const Transcripts& transcripts);

  // The word with the key's media, index and clip; else the first with its media and index; else none.
  std::optional<std::size_t> find(const WordKey& key) const;
};

// Text of a shared string; empty for null.
inline const std::string& text_of(const SharedText& text) {
  static const std::string empty;
  return text ? *text : empty;
}

}  // namespace corvelin::app::transcript
