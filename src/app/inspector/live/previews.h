#pragma once
// What the viewer shows while an inspector control is held: the targeted clips' picture properties with
// the value applied, or a copy of the project with the field's edit applied, made on a light copy that
// keeps only what a look or layout preview draws. Nothing here touches the project being edited.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/inspector/field.h"
#include "app/inspector/targets.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/model/video_properties.h"

namespace corvelin::app::inspector::live {

// Where the targeted clips stood when they were last all found. A held slider keeps one, so each pointer move
// checks those places instead of walking every track again.
struct ClipSpots {
  std::vector<std::string> asked;  // the ids they were found for, as asked
  std::vector<std::string> ids;    // the clips' ids, sorted and each once
  std::vector<ItemLocation> at;    // where each clip stood, in the order of `ids`
};

// The picture properties of each targeted clip (every caption for `CaptionPosition`) with the value
// applied; clips that are gone are left out, and a later equal id replaces an earlier one. With `spots`, the
// clips are looked for where they last stood, and the spots are renewed whenever the tracks have to be walked.
std::map<std::string, VideoProperties> clip_preview(const Project& project, const Targets& targets, const Field& field,
                                                    double value, ClipSpots* spots = nullptr);

// The same preview written into `out`. When `out` already holds exactly the clips found, its nodes stay and only
// their values are written: a held slider moving over the same clips allocates nothing.
void write_clip_preview(std::map<std::string, VideoProperties>& out, const Project& project, const Targets& targets,
                        const Field& field, double value, ClipSpots* spots = nullptr);

// A copy of the project with the field's edit applied; none when the edit is refused or a command of it
// fails.
std::optional<Project> look_preview(const Project& project, const Targets& targets, const Field& field, double value);

// The project with its id, settings, look, look tracks and media, and of each video track only the first
// clip and no transitions; no sound tracks, markers or metadata.
Project light(const Project& project);

}  // namespace corvelin::app::inspector::live
