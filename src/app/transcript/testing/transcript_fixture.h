#pragma once
// Small hand-made transcripts and speech-track projects for the transcript pane's tests.

#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/transcript/words.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin::app::transcript::fixture {

using test_timeline::sec;

// A transcript from (text, start, end) in media seconds.
inline std::shared_ptr<const Transcript> said(std::initializer_list<std::tuple<const char*, double, double>> words) {
  Transcript t;
  t.language = "en";
  t.engine = "test";
  for (const auto& [text, start, end] : words) t.words.push_back(TranscriptWord{text, sec(start), sec(end), {}, {}});
  return std::make_shared<const Transcript>(std::move(t));
}

// Four words of "med_a", one a second: 1.0, 2.01, 3.05 and 4.0 seconds into the recording.
inline std::shared_ptr<const Transcript> four_words() {
  return said({{"one", 1.0, 1.4}, {"two", 2.01, 2.4}, {"three", 3.05, 3.4}, {"four", 4.0, 4.4}});
}

// A project whose "Mic" track (the speech track) holds the clips; "med_a" is an audio recording.
inline Project on_mic(std::vector<Clip> clips, std::vector<Track> others = {}) {
  others.insert(others.begin(), test_timeline::audio("a1", "Mic", RippleMode::cut, std::move(clips)));
  Project p = test_timeline::timeline(std::move(others));
  p.media[0].kind = MediaKind::audio;
  p.media[0].hasAudio = true;
  p.media[0].path = "/media/a.wav";
  return p;
}

inline Clip mic_clip(std::string id, double start, double duration, double source = 0, std::string media = "med_a") {
  return test_timeline::at_source(test_timeline::media_clip(std::move(id), start, duration, std::move(media)), source);
}

inline void add_media(Project& p, std::string id, std::string path) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::audio, MediaRole::other);
  item.hasAudio = true;
  p.media.push_back(std::move(item));
}

// Each word as "text@start" in timeline seconds (trimmed), joined by spaces.
inline std::string placed(const Words& words) {
  std::string out;
  for (const Word& w : words.words) {
    if (!out.empty()) out += ' ';
    out += text_of(w.text) + "@" + test_timeline::seconds_of(w.start);
  }
  return out;
}

}  // namespace corvelin::app::transcript::fixture
