#pragma once
// For tests only: transcripts written compactly (times in seconds of the media), a lookup over them that
// counts its calls, and short texts of placed and spoken words to compare against.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "api/ops/transcript/transcript_tools.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin::transcript_fixture {

inline Transcript transcript(std::initializer_list<std::tuple<const char*, double, double>> words) {
  Transcript t;
  t.language = "en-US";
  t.engine = "test";
  for (const auto& [text, start, end] : words)
    t.words.push_back(
        TranscriptWord{text, test_timeline::sec(start), test_timeline::sec(end), std::nullopt, std::nullopt});
  return t;
}

// Answers the transcripts it holds by media ID and counts how often each item was asked for.
struct Lookup {
  std::map<std::string, Transcript> transcripts;
  std::shared_ptr<std::map<std::string, int>> asked = std::make_shared<std::map<std::string, int>>();

  TranscriptLookup function() const {
    return [transcripts = transcripts, asked = asked](const MediaItem& item) -> std::optional<Transcript> {
      ++(*asked)[item.id];
      const auto found = transcripts.find(item.id);
      if (found == transcripts.end()) return std::nullopt;
      return found->second;
    };
  }
};

// "alpha c1 1-2, beta c2 2.4-3": each word's text, clip and timeline span in seconds.
inline std::string spoken(const std::vector<SpokenWord>& words) {
  std::string out;
  for (const SpokenWord& w : words) {
    if (!out.empty()) out += ", ";
    out += w.text + " " + w.clip + " " + test_timeline::seconds_of(w.start) + "-" + test_timeline::seconds_of(w.end);
  }
  return out;
}

// The same for placed words, with the word's text from the transcript.
inline std::string placed(const std::vector<PlacedWord>& words, const Transcript& t) {
  std::string out;
  for (const PlacedWord& w : words) {
    if (!out.empty()) out += ", ";
    out += t.words[w.word].text + " " + w.clip + " " + test_timeline::seconds_of(w.start) + "-" +
           test_timeline::seconds_of(w.end);
  }
  return out;
}

// A clip playing `media_id` from `source_start` seconds of the media.
inline Clip piece(std::string id, double start, double duration, double source_start, std::string media_id = "med_a") {
  return test_timeline::at_source(test_timeline::media_clip(std::move(id), start, duration, std::move(media_id)),
                                  source_start);
}

inline Clip at_speed(Clip c, double speed) {
  c.speed = speed;
  return c;
}

}  // namespace corvelin::transcript_fixture
