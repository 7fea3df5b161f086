#pragma once
// The records the transcript tools report to callers: a word with its times, a phrase found on the
// timeline or in media the timeline does not play, a pause between spoken words with its kind, and the
// cuts and widenings planned over pauses. Plain values, written as JSON objects with their keys in byte
// order; absent optionals are left out.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

// One transcript word as the engine reports it: in file time, or on the timeline with the clip playing it.
struct WordTiming {
  std::string text;
  Time start;
  Time end;
  std::optional<std::string> clipID;
  std::optional<double> confidence;
  std::optional<std::string> heard;

  friend bool operator==(const WordTiming&, const WordTiming&) = default;
};

// A phrase heard on the timeline: the span where the clips of `clipIDs` play it and where it lies in the
// media. `partial` when one of those clips plays only some of the matched words.
struct SearchHit {
  std::string text;
  Time start;
  Time end;
  std::vector<std::string> clipIDs;
  std::string mediaID;
  Time mediaStart;
  Time mediaEnd;
  bool partial = false;
  std::string before;
  std::string after;

  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// A phrase said in media none of whose matched words the timeline plays.
struct UnusedHit {
  std::string mediaID;
  std::string path;  // the media item's stored path
  std::string text;
  Time mediaStart;
  Time mediaEnd;
  std::string before;
  std::string after;

  friend bool operator==(const UnusedHit&, const UnusedHit&) = default;
};

// A silence between spoken words on the timeline, with the words around it.
struct Pause {
  std::string before;
  std::string after;
  std::vector<std::string> clipIDs;
  Time start;
  Time end;
  Time duration;

  friend bool operator==(const Pause&, const Pause&) = default;
};

// What the words before a pause end with: a sentence, a clause, or nothing (a pause mid-sentence).
enum class PauseKind { sentence, comma, mid };

template <>
struct EnumWords<PauseKind> {
  static constexpr std::string_view type_name = "PauseKind";
  static constexpr std::array words = {
      EnumWord<PauseKind>{PauseKind::sentence, "sentence"},
      EnumWord<PauseKind>{PauseKind::comma, "comma"},
      EnumWord<PauseKind>{PauseKind::mid, "mid"},
  };
};

// A stretch of a pause to remove, keeping `keep` of its silence.
struct PlannedCut {
  std::optional<Time> keep;
  Pause pause;
  TimeRange cut;
  std::optional<PauseKind> kind;

  friend bool operator==(const PlannedCut&, const PlannedCut&) = default;
};

// A cut whose pause came out too short: the outgoing clip ends `tail` later and the incoming one starts
// `head` earlier (whole frames, at least one of them positive) around the cut at `at`.
struct PlannedWiden {
  Pause pause;
  std::string clipID;
  std::string nextClipID;
  Time keep;
  Time at;
  Time tail;
  Time head;
  PauseKind kind = PauseKind::mid;

  friend bool operator==(const PlannedWiden&, const PlannedWiden&) = default;
};

// Times in seconds.
template <>
struct JsonCodec<WordTiming> {
  static Json write(const WordTiming& word);
};
template <>
struct JsonCodec<SearchHit> {
  static Json write(const SearchHit& hit);
};
template <>
struct JsonCodec<UnusedHit> {
  static Json write(const UnusedHit& hit);
};
template <>
struct JsonCodec<Pause> {
  static Json write(const Pause& pause);
};
template <>
struct JsonCodec<PlannedCut> {
  static Json write(const PlannedCut& cut);
};
template <>
struct JsonCodec<PlannedWiden> {
  static Json write(const PlannedWiden& widen);
};

}  // namespace corvelin
