#pragma once
// Where each recorded take lies on the timeline, for exporting "this take": the earlier editor's view of the
// project's package, one span per take.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "format/recording/editor_timeline.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::exporting {

struct TakeSpan {
  std::int64_t take = 0;  // the earlier editor's take number
  double start = 0;       // seconds: the take's earliest timeline start
  double length = 0;      // seconds: the sum of the take's segment durations

  friend bool operator==(const TakeSpan&, const TakeSpan&) = default;
};

// One span per take, in order of the take's first segment; a take none of whose segments has a timeline start
// gives none. Starts are compared in total order, so a NaN never wins over a number.
std::vector<TakeSpan> take_spans(std::span<const format::EditorTimelineSegment> segments);

// The take spans of the package at `package` read against its open twin `project`; none when the package does
// not load. Reads the whole package: run it off the UI thread.
std::vector<TakeSpan> read_takes(const std::filesystem::path& package, const Project& project);

}  // namespace corvelin::app::exporting
