#pragma once
// Laying a recording on a timeline: the movies of one segment (camera, screen) start at slightly
// different instants and last slightly different lengths, so each is skipped by its start offset and
// the segment lasts as long as the shortest lined-up source; the edit document's clips are then fitted
// into their segments and laid end to end. All times in seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/edit/edit_document.h"
#include "format/recording/edit_segments.h"
#include "format/recording/recording_manifest.h"

namespace corvelin::format {

struct EditorTimelineClip {
  std::optional<std::int64_t> chapter;
  std::string clip_id;
  std::int64_t segment_index = 0;
  std::int64_t take = 0;
  std::int64_t recording_index = 0;
  double start = 0;  // inside the lined-up segment, after fitting
  double end = 0;
  double segment_duration = 0;
  double timeline_start = 0;
  double speed = 1;  // after fitting, 1 to 8

  friend bool operator==(const EditorTimelineClip&, const EditorTimelineClip&) = default;
};

// One recorded segment as the earlier editor's timeline lists it.
struct EditorTimelineSegment {
  std::optional<std::int64_t> chapter;
  std::optional<double> timeline_start;  // none when no clip plays the segment
  std::int64_t segment_index = 0;
  std::int64_t take = 0;
  std::int64_t recording_index = 0;
  double duration = 0;  // what the clips play of it, or the whole segment when none does
  bool is_on_timeline = false;

  friend bool operator==(const EditorTimelineSegment&, const EditorTimelineSegment&) = default;
};

// A zoom as the earlier editor's timeline lays it out, in seconds on the timeline.
struct EditorTimelineZoom {
  std::string zoom_id;
  std::int64_t segment_index = 0;
  double timeline_start = 0;
  double timeline_end = 0;
  double center_x = 0.5;
  double center_y = 0.5;
  double level = 1.5;
  double ramp_in = 0;  // seconds
  double ramp_out = 0;
  // Whether the timeline cut the zoom short at its start or its end.
  bool clipped_start = false;
  bool clipped_end = false;

  friend bool operator==(const EditorTimelineZoom&, const EditorTimelineZoom&) = default;
};

// A layout region as the earlier editor's timeline lays it out: the arrangement it draws and where.
struct EditorTimelineLayout {
  EditResolvedLayout resolved;
  std::string region_id;
  std::string clip_id;  // the clip it was read from
  double transition_duration = 0.4;
  EditLayoutTransitionStyle transition_style = EditLayoutTransitionStyle::ease;
  std::int64_t segment_index = 0;
  double timeline_start = 0;
  double timeline_end = 0;
  // Whether the timeline cut the region short at its start or its end.
  bool clipped_start = false;
  bool clipped_end = false;

  friend bool operator==(const EditorTimelineLayout&, const EditorTimelineLayout&) = default;
};

struct EditorTimelineMarker {
  std::string name;
  std::int64_t segment_index = 0;
  double time = 0;  // seconds on the timeline
  RecordingMarkerType kind = RecordingMarkerType::manual;

  friend bool operator==(const EditorTimelineMarker&, const EditorTimelineMarker&) = default;
};

struct EditorTimelineBuilder {
  // How far into its movie `source` must be skipped: its start offset when that is finite and above 0.
  static double start_offset(std::string_view source, const RecordingSegment& segment);

  // The segment's length once its sources are lined up: the shortest source (of those in "files" with a
  // finite duration) less its offset, capped by the segment's own duration when that is above 0. Never
  // below 0.
  static double aligned_duration(const RecordingSegment& segment);

  // The document's clips in playing order, fitted to their segments and laid end to end, each taking
  // its length divided by its speed. Clips whose segment is missing or that fit to nothing are left out
  // without leaving a gap.
  static std::vector<EditorTimelineClip> clips(const RecordingManifest& manifest, const EditDocument& document,
                                               const RecordingIndexMap& recordings);
};

}  // namespace corvelin::format
