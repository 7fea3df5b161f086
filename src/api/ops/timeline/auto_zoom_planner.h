#pragma once
// Zooms where a screen recording's pointer clicked. The clicks of each screen take's pointer log are gathered
// into spots; each spot gets a zoom span on the log's own time line that follows the pointer while it keeps
// moving near the spot; overlapping spans are resolved (the later one wins); the spans are carried onto the
// timeline through the clips that play the take (a cut splits a zoom, every edge snapped to a frame); and a zoom
// that would overlap one already on a Zoom track, or one planned before it, is left out. Nothing here changes
// the project.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/point.h"
#include "core/json/enum_words.h"
#include "core/time/time_range.h"
#include "media/render/pointer/pointer_log.h"

namespace corvelin {

struct Project;
struct Track;
class TrackList;

namespace project_folder {
class ProjectFolder;
}

enum class Sensitivity { low, medium, high };
template <>
struct EnumWords<Sensitivity> {
  static constexpr std::string_view type_name = "Sensitivity";
  static constexpr std::array words = {
      EnumWord<Sensitivity>{Sensitivity::low, "low"},
      EnumWord<Sensitivity>{Sensitivity::medium, "medium"},
      EnumWord<Sensitivity>{Sensitivity::high, "high"},
  };
};

struct AutoZoomSettings {
  double level = 1.75;
  Sensitivity sensitivity = Sensitivity::medium;
};

struct CursorEvent {
  std::int64_t segment = 0;
  double time = 0;  // seconds on the log's time line
  double x = 0;     // normalised display position
  double y = 0;
  PointerEventKind kind = PointerEventKind::move;
};

struct SegmentSpan {
  std::int64_t segment = 0;
  double length = 0;  // seconds
};

struct PlannedZoom {
  Point center;
  std::int64_t segment = 0;
  double start = 0;  // seconds on the log's time line
  double end = 0;
  double level = 0;
};

// A stretch of the timeline where a take plays without a break.
struct TakeRun {
  double start = 0;  // timeline seconds
  double end = 0;
  double source = 0;  // media seconds at `start`
  double speed = 1;
};

struct AutoZoom {
  std::string media_id;
  TimeRange range;
  Point center;
  double level = 0;
};

struct AutoZoomPlan {
  std::vector<AutoZoom> zooms;           // by start; none overlaps another or a zoom already there
  std::vector<std::string> without_log;  // paths of screen takes on the timeline without pointer events
  std::int64_t skipped = 0;
  std::int64_t clicks = 0;
  std::int64_t logs = 0;
};

namespace auto_zoom {

// The exact lower-case words only.
std::optional<Sensitivity> sensitivity_from_raw(std::string_view text);
// Within 1.1 to 4.0; 1.5 for a level that is not finite.
double clamp_level(double level);

std::vector<TakeRun> runs(const TrackList& video_tracks, const std::string& media_id);
// The zooms of one segment's events, sorted by time.
std::vector<PlannedZoom> plan_segment(const std::vector<CursorEvent>& events, const SegmentSpan& span,
                                      const AutoZoomSettings& settings);
// The later zoom wins an overlap; zooms left shorter than 0.6 s go.
std::vector<PlannedZoom> resolve_overlaps(std::vector<PlannedZoom> zooms);
std::vector<PlannedZoom> plan(const std::vector<CursorEvent>& events, std::vector<SegmentSpan> spans,
                              const AutoZoomSettings& settings);
AutoZoomPlan plan_project(const Project& project, const project_folder::ProjectFolder& folder,
                          const AutoZoomSettings& settings);

}  // namespace auto_zoom
}  // namespace corvelin
