#pragma once
// Every reading of every Script line in the take texts, with where it plays on the timeline, how much of it
// plays, and how cleanly it was read; and the stretches of takes that match no Script word.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/ops/script/script_tools.h"
#include "core/model/take_pieces.h"
#include "core/time/time_range.h"

namespace corvelin {

// A Script line across the production. Ordered by Script ID, then line ID, byte by byte.
struct ScriptToolsLineKey {
  std::string script;
  std::string line;

  friend bool operator==(const ScriptToolsLineKey&, const ScriptToolsLineKey&) = default;
  friend std::strong_ordering operator<=>(const ScriptToolsLineKey&, const ScriptToolsLineKey&) = default;
};

struct ScriptToolsFluency {
  std::optional<std::uint64_t> repeated;  // absent when the reading was not measured on its words
  std::optional<double> wpm;              // absent then too, and for readings of 0.2 s or less
  std::int64_t dropped = 0;
  std::int64_t substituted = 0;
  std::int64_t added = 0;
  std::int64_t repeat_runs = 0;
  std::int64_t words = 0;

  friend bool operator==(const ScriptToolsFluency&, const ScriptToolsFluency&) = default;
};

struct ScriptToolsCandidate {
  SharedTakeText take;
  ProductionTakeReading reading;
  std::uint64_t reading_number = 1;  // 1 for the line's first reading within the take
  ScriptToolsFluency fluency;
  std::vector<TimeRange> timeline;  // sorted and merged
  double on_timeline = 0;           // share of the reading that clips play, 0 to 1

  // The start of the first timeline range, else the reading's start in take time.
  Time position() const { return timeline.empty() ? reading.start : timeline.front().start; }
  bool eligible() const { return on_timeline >= 0.5; }
};

// Whether two candidates are the same reading: take, line, times, words and counts.
bool same_reading(const ScriptToolsCandidate& a, const ScriptToolsCandidate& b);

using ScriptToolsCandidates = std::map<ScriptToolsLineKey, std::vector<ScriptToolsCandidate>>;

struct ScriptToolsStretch {
  SharedTakeText take;
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::optional<std::string> before;  // the line read closest before the run
  std::optional<std::string> inside;  // the line whose reading encloses the run
  std::optional<std::string> after;   // the line read closest after the run
};

struct ScriptToolsPlacement {
  std::vector<TimeRange> timeline;
  double share = 0;
};

// The clips of every take of a project, resolved once for a request so that placing a reading never walks
// the project's tracks.
class TakePlacements {
 public:
  explicit TakePlacements(const Project& project);
  // The stretch of take time on the timeline; a duration of 0 or less counts as 1 ms.
  ScriptToolsPlacement place(Time start, Time duration, const ProductionTake& take) const;

 private:
  // Takes are found by ID and checked by their media, so two takes that share an ID never share clips.
  struct Entry {
    std::optional<std::string> voice;
    std::vector<std::string> media;
    TakeClips clips;
  };
  const Project* project_;
  std::multimap<std::string, Entry, std::less<>> clips_;
};

namespace script_tools {

ScriptToolsCandidates candidates(const std::vector<SharedTakeText>& takes, const Project& project);
ScriptToolsCandidates candidates(const std::vector<SharedTakeText>& takes, const TakePlacements& placements);

ScriptToolsPlacement placement(Time start, Time duration, const ProductionTake& take, const Project& project);

ScriptToolsFluency fluency(const ProductionTakeReading& reading, const ScriptToolsTakeText& text);

std::vector<ScriptToolsStretch> stretches(const std::vector<SharedTakeText>& takes);

}  // namespace script_tools
}  // namespace corvelin
