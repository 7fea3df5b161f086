#pragma once
// A package's recordings made into the twin's media and edits: one media item per recorded file, with
// ids that depend only on the segment and the source so that importing again gives the same ids, and the
// files of one segment grouped into a take lined up by their start offsets; then the batches that lay
// the takes out as the earlier editor cut them, mute what it muted, carry its sound levels over and add
// the recording's markers. Only the registration touches the disk.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "format/recording/editor_timeline.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_errors.h"
#include "format/sv/sv_importer_media.h"
#include "format/sv/sv_media_probing.h"
#include "format/sv/sv_timeline.h"

namespace corvelin {
struct EditBatch;
struct EditCommand;
struct Project;
}  // namespace corvelin

namespace corvelin::format {

struct SVPackage;

namespace sv_importer {

// "med_sv", the segment index with at least two digits, and the source name: "med_sv03camera".
std::string media_id(std::int64_t segment, std::string_view source);
// "take_sv" and the segment index with at least two digits: "take_sv03".
std::string take_id(std::int64_t segment);

// One item per recorded file of the package's segments (of `only` when given), segments by index and
// files by source name. Items already in `existing` are taken unchanged; the others are probed. A file
// missing because its source failed while recording is left out with a warning; any other missing
// file, a path leaving the package, or a file the probe cannot read stops the registration.
Result<SVImporterMedia, SVError> register_media(const SVPackage& package, const project_folder::ProjectFolder& folder,
                                                std::vector<std::string>& warnings,
                                                const std::map<std::string, MediaItem>& existing,
                                                const std::optional<std::set<std::int64_t>>& only,
                                                const SVMediaProbing& probe);

// The largest start offset among the sources (pairs led by a source name): the instant from which all of
// them are recording; 0 without sources.
template <class Sources>
double reference_offset(const Sources& sources, const RecordingSegment& segment) {
  std::optional<double> highest;
  for (const auto& entry : sources) {
    const double offset = EditorTimelineBuilder::start_offset(entry.first, segment);
    highest = highest ? std::max(*highest, offset) : offset;
  }
  return highest.value_or(0.0);
}

// "Import from Scrivala": every item added, every span's take placed, the muted tracks muted and the
// recording's markers added.
EditBatch placement(const SVPackage& package, const SVTimeline& timeline, const SVImporterMedia& media,
                    const Project& project);

// An earlier-editor sound level within 0 to 2; one that is not finite leaves the sound as it is (1).
double level_in_range(double level);
// A sound level as the gain the earlier editor shows for it: in decibels, to the hundredth.
double level_gain_db(double level);

// "Scrivala sound levels": the editor's microphone and system-sound levels as gains on the clips of the
// "Mic" and "System audio" tracks; none when both levels leave the sound as it is.
std::optional<EditBatch> levels(const SVPackage& package, const Project& project);

// The recording's markers at their places on the twin's timeline, in manifest order; a marker in a
// stretch the editor cut out, or at a time that is not one, is left out.
std::vector<EditCommand> markers(const SVPackage& package, const SVTimeline& timeline);

// The marker at `position` seconds on the twin's timeline, named after its first sentence.
EditCommand add_marker(const RecordingMarker& marker, double position);

}  // namespace sv_importer
}  // namespace corvelin::format
