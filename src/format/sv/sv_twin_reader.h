#pragma once
// A twin read back in the earlier editor's terms: its edit document rebuilt from the twin's timeline,
// the takes laid out as the earlier editor's timeline shows them, and a sentence for every place where
// the timeline holds something the document cannot. Reading writes nothing and never fails.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/clip.h"
#include "core/time/time.h"
#include "format/edit/edit_document.h"
#include "format/recording/edit_segments.h"
#include "format/recording/editor_timeline.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_segment_media.h"
#include "format/sv/sv_take_grade.h"
#include "format/sv/sv_twin_reader_tracks.h"

namespace corvelin {
struct Project;
}

namespace corvelin::format {

struct SVPackage;

struct SVTwinRead {
  EditDocument document;
  std::vector<EditorTimelineClip> clips;        // one per take, in timeline order
  std::vector<EditorTimelineSegment> segments;  // every recorded segment, in the document's take order
  std::vector<EditorTimelineZoom> zooms;        // the zoom track's clips that a take plays
  std::vector<EditorTimelineLayout> layouts;    // the layout track's, likewise
  std::vector<EditorTimelineMarker> markers;
  std::vector<SVTwinReadFollowRow> follow_rows;  // the twin's other tracks
  std::vector<SVCameraTake> camera_takes;
  std::vector<std::string> warnings;                             // in the order the steps raise them
  double duration = 0;                                           // the project's, in seconds
  std::map<std::string, std::string> clip_ids;                   // the earlier editor's id -> the twin clip id
  std::map<std::string, std::vector<std::string>> linked_clips;  // a take's twin clip id -> its linked clips
  bool mic_muted = false;
  bool system_muted = false;
  bool shows_screen = false;  // some take shows the screen recording
  bool has_camera = false;    // the Camera track has clips

  friend bool operator==(const SVTwinRead&, const SVTwinRead&) = default;
};

// Where a stretch of the twin's timeline lies in one take's segment time.
struct SVTakeSpan {
  std::size_t take = 0;  // position in the reader's takes
  double from = 0;       // seconds of the take's segment
  double to = 0;

  friend bool operator==(const SVTakeSpan&, const SVTakeSpan&) = default;
};

namespace sv_twin_reading {

// One recorded take on the twin's timeline.
struct Take {
  RecordingSegment segment;
  EditorTimelineClip clip;
  Clip twin_clip;
  std::string source;  // the segment's source the clip plays, such as "camera"
};

// Holds the project, package and recording map by reference: they must outlive it.
class Reader {
 public:
  Reader(const Project& project, const SVPackage& package, const RecordingIndexMap& recordings,
         const EditDocument& template_document);

  // Runs the reading steps in their order and returns the record. The reader keeps its takes and
  // record afterwards, so spans can still be asked for.
  SVTwinRead run();

  // The take whose clip holds `start` and the stretch of its segment that [start, start + duration]
  // plays, carried across later clips that continue the same segment without a gap; none, with a
  // warning naming `label`, when no take plays there.
  std::optional<SVTakeSpan> segment_span(Time start, Time duration, std::string_view label);

  const std::vector<Take>& takes() const { return takes_; }
  const SVTwinRead& record() const { return read_; }

 private:
  // The position of the first take whose clip holds `at`, else the last take when `at` is its end.
  std::optional<std::size_t> take_at(Time at) const;

  // Steps, in the order run() takes them; each reads what the steps before it wrote.
  void read_takes();
  void place_takes();
  void lay_out_segments();
  void read_look();  // the look pieces the user changed since the import
  void read_flags();
  void read_zooms();
  void read_layouts();
  void read_markers();
  void read_sound();
  void read_captions();
  void read_other_tracks();

  const Project& project_;
  const SVPackage& package_;
  const RecordingIndexMap& recordings_;
  EditDocument template_;
  std::map<std::int64_t, const RecordingSegment*> segments_;  // the first of an index wins
  std::map<std::string, SVSegmentSource> segment_media_;
  SVTwinRead read_;
  std::vector<Take> takes_;
  std::vector<EditClip> document_clips_;
};

// The twin read against the package; the document starts as a copy of the template.
SVTwinRead read(const Project& project, const SVPackage& package, const RecordingIndexMap& recordings,
                const EditDocument& template_document);

}  // namespace sv_twin_reading
}  // namespace corvelin::format
