#pragma once
// New recordings brought into an open twin. When takes have been recorded into a package whose twin is
// open, the intake finds the segments the twin lacks and makes one "Add Recording" batch that adds their
// media, lays their takes at the end of the editor's order when the twin plays the package uncut, and adds
// their markers, pointer sources and production takes; their transcripts go straight into the analysis
// cache. The twin is never changed here: every command is tried on a private copy first, and the caller
// applies the batch at the revision of the snapshot it gave.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/result.h"
#include "format/sv/sv_analysis.h"
#include "format/sv/sv_errors.h"
#include "format/sv/sv_media_probing.h"
#include "format/sv/sv_twin_reader.h"

namespace corvelin {
struct Project;
}  // namespace corvelin

namespace corvelin::format {

struct SVPackage;

struct SVRecordingIntakeIntake {
  EditBatch batch;                     // "Add Recording", author "system"
  std::vector<std::int64_t> segments;  // the new segments that got media, ascending
  std::vector<std::int64_t> playing;   // the new segments placed on the timeline, in order

  friend bool operator==(const SVRecordingIntakeIntake&, const SVRecordingIntakeIntake&) = default;
};

namespace sv_recording_intake {

// The twin read back in the earlier editor's terms, from a default document.
SVTwinRead read(const Project& twin, const SVPackage& package);

// The package's segments with at least one file of which the twin has no media yet, ascending.
std::vector<std::int64_t> new_segments(const SVPackage& package, const Project& twin);

// Whether the twin plays each segment it plays once, whole, at speed 1, back to back from the start.
bool plays_uncut(const SVTwinRead& reading);

// The batch that brings the package's new segments into the twin; none when nothing is new. The folder is
// the twin's; `analysis` opens its media analysis, where the new transcripts are kept.
Result<std::optional<SVRecordingIntakeIntake>, SVError> intake(const SVPackage& package, const Project& twin,
                                                               const project_folder::ProjectFolder& folder,
                                                               const SVMediaProbing& probe,
                                                               const SVAnalysisOpener& analysis);

}  // namespace sv_recording_intake

}  // namespace corvelin::format
