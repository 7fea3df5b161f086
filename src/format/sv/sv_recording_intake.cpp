/*
 * Brings newly recorded segments of a package into an existing project as one batch of commands.
 * intake finds the segments the project has no media for, registers their files, stores the
 * transcript, and then collects commands for media, placement, markers, pointers and production.
 * Each group is tried on a private copy, and later steps read that copy to see what earlier ones
 * did. The twin passed in is never changed: the caller gets a batch, nothing when there is nothing
 * new, or the first error.
 */
#include "format/sv/sv_recording_intake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/project.h"
#include "format/recording/edit_segments.h"
#include "format/sv/sv_media_registration.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_pointer.h"
#include "format/sv/sv_production.h"
#include "format/sv/sv_segment_media.h"
#include "format/sv/sv_system_batch.h"
#include "format/sv/sv_timeline.h"
#include "format/sv/sv_timeline_edits.h"
#include "format/sv/sv_transcripts.h"

namespace corvelin::format::sv_recording_intake {

namespace {

// How close positions in seconds must be to count as the same.
constexpr double kTolerance = 0.001;

// The intake's private copy of the twin: every command is tried on it, each group with a fresh context,
// before it goes into the batch.
class WorkingCopy {
 public:
  // Takes the project by value, so trying commands cannot touch the caller's.
  explicit WorkingCopy(Project project) : project_(std::move(project)) {}

  const Project& project() const { return project_; }

  // Applies the group in order; the first refusal is the intake's error.
  std::optional<SVError> apply(const std::vector<EditCommand>& group) {
    // One context serves the whole group, so commands that belong together must come in one call.
    // After a refusal the commands before it stay applied to the copy; intake then returns at once
    // and drops the copy.
    EditContext context = EditContext::defaults();
    for (const EditCommand& command : group) {
      if (auto applied = editing::apply(command, project_, context); !applied) {
        return SVError{std::move(applied).error()};
      }
    }
    return std::nullopt;
  }

 private:
  Project project_;
};

// Where the marker lands on the twin's timeline, in seconds: on the first clip of its segment that plays
// its time, else on the last one ending at it.
std::optional<double> marker_position(const RecordingMarker& marker, const SVTwinRead& reading) {
  const double t = marker.time_in_segment;
  if (!std::isfinite(t) || t < 0) return std::nullopt;
  const EditorTimelineClip* found = nullptr;
  for (const EditorTimelineClip& clip : reading.clips) {
    if (clip.segment_index == marker.segment_index && clip.start <= t && t < clip.end) {
      found = &clip;
      break;
    }
  }
  // Reached for a marker at the very end of a recording, which no half-open range contains. The
  // loop has no break, so the last match stands.
  if (found == nullptr) {
    for (const EditorTimelineClip& clip : reading.clips) {
      if (clip.segment_index == marker.segment_index && std::abs(clip.end - t) < 1e-6) found = &clip;
    }
  }
  if (found == nullptr) return std::nullopt;
  return found->timeline_start + length_over_speed(t - found->start, found->speed);
}

}  // namespace

SVTwinRead read(const Project& twin, const SVPackage& package) {
  return sv_twin_reading::read(twin, package, package.recording_of_segment, EditDocument::defaults());
}

// A segment is new if it has at least one non-empty file entry and no media in the twin belongs to
// it. The result is in ascending index order, which is also the order intake places them in.
std::vector<std::int64_t> new_segments(const SVPackage& package, const Project& twin) {
  std::set<std::int64_t> known;
  for (const auto& [id, source] : sv_twin_reading::segment_media(twin, package)) known.insert(source.segment);
  std::vector<std::int64_t> fresh;
  for (const RecordingSegment& segment : package.manifest.segments) {
    const bool has_file =
        std::any_of(segment.files.begin(), segment.files.end(), [](const auto& file) { return !file.second.empty(); });
    if (has_file && !known.contains(segment.index)) fresh.push_back(segment.index);
  }
  std::stable_sort(fresh.begin(), fresh.end());
  return fresh;
}

// True if the clips, by timeline position, follow each other from 0 without gap or overlap, each
// whole, at speed 1 and from a different segment. An empty timeline passes too, so a first
// recording can be placed. Clips at 0 to 4 and 4 to 9 s pass; with the second at 4.5 s the check
// fails.
bool plays_uncut(const SVTwinRead& reading) {
  std::vector<const EditorTimelineClip*> clips;
  for (const EditorTimelineClip& clip : reading.clips) clips.push_back(&clip);
  std::stable_sort(clips.begin(), clips.end(), [](const EditorTimelineClip* a, const EditorTimelineClip* b) {
    return a->timeline_start < b->timeline_start;
  });
  double position = 0;
  std::set<std::int64_t> played;
  for (const EditorTimelineClip* clip : clips) {
    if (!played.insert(clip->segment_index).second) return false;
    // The comparisons are written as negations so that a NaN, for which each of them is false,
    // counts as a cut.
    if (!(std::abs(clip->speed - 1) < 1e-9) || !(clip->start < kTolerance) ||
        !(clip->end > clip->segment_duration - kTolerance) ||
        !(std::abs(clip->timeline_start - position) < kTolerance)) {
      return false;
    }
    // Counts on from where the clip really starts, so small deviations are judged joint by joint
    // and do not add up.
    position = clip->timeline_start + length_over_speed(clip->end - clip->start, clip->speed);
  }
  return true;
}

Result<std::optional<SVRecordingIntakeIntake>, SVError> intake(const SVPackage& package, const Project& twin,
                                                               const project_folder::ProjectFolder& folder,
                                                               const SVMediaProbing& probe,
                                                               const SVAnalysisOpener& open_analysis) {
  using Outcome = Result<std::optional<SVRecordingIntakeIntake>, SVError>;
  const std::vector<std::int64_t> fresh = new_segments(package, twin);
  if (fresh.empty()) return Outcome(std::nullopt);
  auto registered = sv_timeline_edits::media_for_segments(fresh, package, twin, folder, probe);
  if (!registered) return unexpected(std::move(registered).error());
  const SVImporterMedia& media = registered.value();
  // New segments whose files yield no media leave nothing to add, and the analysis is not even
  // opened.
  if (media.media.empty()) return Outcome(std::nullopt);

  const std::unique_ptr<SVAnalysis> analysis = open_analysis(folder);
  if (analysis == nullptr)
    return unexpected(SVError{SVError::Media{"The project's media analysis couldn't be opened."}});
  if (package.transcript) {
    // Must come before sv_production::make, which looks up the transcripts in this same analysis
    // to align the takes.
    if (auto written = sv_transcripts::write(*package.transcript, package, media.by_segment, *analysis); !written) {
      return unexpected(std::move(written).error());
    }
  }

  WorkingCopy working(twin);
  // Decided once, on the twin as it came in. New segments join the timeline only where the user
  // has not cut it; otherwise their media is added without being placed.
  const bool uncut = plays_uncut(read(twin, package));
  std::vector<EditCommand> commands;
  std::vector<MediaItem> loose;
  std::vector<std::int64_t> placed;
  for (std::int64_t segment : fresh) {
    std::vector<MediaItem> items = sv_timeline_edits::media_for_segment(media, segment);
    if (items.empty()) continue;
    const RecordingSegment* recorded = first_segment_with_index(package.manifest, segment);
    if (recorded != nullptr && uncut && recorded->status == RecordingSegmentStatus::good) {
      // Read again for each segment, because the one placed before has already changed the working
      // copy's timeline.
      const SVTwinRead reading = read(working.project(), package);
      // A copy, so that `reading` still shows the state before the toggle; enable is given both.
      EditDocument document = reading.document;
      toggle_enabled_in(document, *recorded, package.manifest, package.recording_of_segment);
      auto enabled = sv_timeline_edits::enable(segment, document, package, working.project(), reading, items);
      if (!enabled) return unexpected(std::move(enabled).error());
      // No commands means the segment was not placed, so its items go on to `loose` as if the
      // timeline had been cut.
      if (!enabled->empty()) {
        if (auto refused = working.apply(*enabled)) return unexpected(std::move(*refused));
        commands.insert(commands.end(), enabled->begin(), enabled->end());
        placed.push_back(segment);
        continue;
      }
    }
    // The items are this loop's own copies. `media` stays whole for the pointers, the production
    // and the result below.
    loose.insert(loose.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }

  std::vector<EditCommand> media_commands;
  for (MediaItem& item : loose) media_commands.emplace_back(AddMediaArgs{.item = std::move(item)});
  if (auto refused = working.apply(media_commands)) return unexpected(std::move(*refused));

  // Taken after the last placement, so marker positions refer to the final timeline.
  const SVTwinRead reading = read(working.project(), package);
  const std::set<std::int64_t> placed_set(placed.begin(), placed.end());
  for (const RecordingMarker& marker : package.manifest.markers) {
    // Markers of segments that stay off the timeline have no position there. They still reach the
    // production, as make takes its marks from the manifest.
    if (!placed_set.contains(marker.segment_index)) continue;
    const std::optional<double> position = marker_position(marker, reading);
    if (!position) continue;
    const EditCommand command = sv_importer::add_marker(marker, *position);
    if (auto refused = working.apply({command})) return unexpected(std::move(*refused));
    commands.push_back(command);
  }

  const std::vector<EditCommand> pointers = sv_pointer::sources(package, media, folder);
  if (auto refused = working.apply(pointers)) return unexpected(std::move(*refused));
  commands.insert(commands.end(), pointers.begin(), pointers.end());

  // Given only the new segments' files, make returns takes for those segments alone, though it
  // lists the scripts of the whole package.
  if (std::optional<Production> production = sv_production::make(package, media.by_segment, *analysis)) {
    std::set<std::string> named;
    for (const ProductionTake& take : production->takes) {
      if (take.script) named.insert(*take.script);
    }
    std::vector<ProductionScript> scripts;
    // Keeps just the scripts a new take names, so a script whose recording has no new take is not
    // sent.
    for (const ProductionScript& script : production->scripts) {
      if (named.contains(script.id)) scripts.push_back(script);
    }
    const EditCommand update =
        UpdateProductionArgs{.scripts = std::move(scripts), .takes = production->takes, .removeTakes = std::nullopt};
    if (auto refused = working.apply({update})) return unexpected(std::move(*refused));
    commands.push_back(update);
  }

  // Puts the loose media at the head of the batch, followed by placements, markers, pointers and
  // finally the production.
  media_commands.insert(media_commands.end(), std::make_move_iterator(commands.begin()),
                        std::make_move_iterator(commands.end()));
  SVRecordingIntakeIntake result{
      .batch = system_batch("Add Recording", std::move(media_commands)), .segments = {}, .playing = std::move(placed)};
  for (std::int64_t segment : fresh) {
    // Lists the new segments that got media, placed or not, whereas `playing` holds only those put
    // on the timeline.
    if (media.by_segment.contains(segment)) result.segments.push_back(segment);
  }
  return Outcome(std::move(result));
}

}  // namespace corvelin::format::sv_recording_intake
