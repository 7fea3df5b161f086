#pragma once
// Where the edits waiting for review changed the current project: a span per change, the regions that
// nearby spans form, the stops that group nearby edits, the points where stretches were removed, the
// changed clips and the log's edits. And what the person has watched of it while it played.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time_range.h"

namespace corvelin {
struct Project;
struct ReviewLog;
struct ReviewEntry;
}  // namespace corvelin

namespace corvelin::app::timeline::review {

// One review-log entry as the marks hold it.
struct Edit {
  std::string author;
  std::string label;
  std::int64_t revision = 0;
  double date = 0;

  static Edit of(const ReviewEntry& entry);

  friend bool operator==(const Edit&, const Edit&) = default;
};

// One change placed on the timeline, in seconds; a removal has end == start.
struct Span {
  std::string author;
  std::string label;
  std::int64_t revision = 0;
  double date = 0;
  std::optional<std::string> clip;
  double start = 0;
  double end = 0;
  bool removal = false;
};

struct Removal {
  std::string track;
  double at = 0;
};

struct Stop {
  std::vector<Edit> edits;
  double at = 0;  // the start of the stop's first span
};

struct Marks {
  std::vector<Removal> removals;
  std::vector<Span> spans;
  std::vector<std::pair<double, double>> regions;
  std::vector<Stop> stops;
  std::vector<Edit> edits;
  std::set<std::string> clips;

  static Marks make(const ReviewLog& log, const Project& project);
};

// Follows the viewer while it plays at normal speed and gathers the stretches watched.
struct Watched {
  std::optional<double> last;
  std::vector<TimeRange> ranges;
  const void* project = nullptr;  // identity of the snapshot the ranges belong to

  // The whole list of ranges when this tick made it grow; none otherwise.
  std::optional<std::vector<TimeRange>> tick(bool playing, const void* project_identity, double at);
};

}  // namespace corvelin::app::timeline::review
