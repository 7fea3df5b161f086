// Track references by name. Users and agents often know a track only by its name ("Camera", "Mic");
// before a command runs, each track reference in it that is no track's identifier but the name of
// exactly one track becomes that track's identifier.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/editing/editing.h"
#include "core/text/unicode_text.h"

namespace corvelin::editing {

namespace {

bool is_layout_track(const Track& track, const TrackLocation& location) {
  return location.kind == TrackKind::layout && track.kind == TrackKind::layout;
}

EditResult resolve_in_place(const Project& project, std::string& reference) {
  reference = TRY(resolve_track(project, reference));
  return {};
}

EditResult resolve_in_place(const Project& project, std::optional<std::string>& reference) {
  if (reference) TRY(resolve_in_place(project, *reference));
  return {};
}

EditResult resolve_in_place(const Project& project, std::optional<std::vector<std::string>>& references) {
  if (!references) return {};
  for (std::string& reference : *references) TRY(resolve_in_place(project, reference));
  return {};
}

// The command's track references, in the order they are resolved.
struct TrackReferences {
  const Project& project;

  EditResult operator()(RemoveTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(MoveTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(UpdateTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(PlaceMediaArgs& a) const {
    TRY(resolve_in_place(project, a.videoTrackID));
    return resolve_in_place(project, a.audioTrackID);
  }
  EditResult operator()(PlaceSyncedArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(InsertClipArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(RippleDeleteRangeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(CutRangesArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(CloseGapArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(InsertTimeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(AddSectionCardsArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(BladeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(ShowAngleArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(MoveClipsArgs& a) const { return resolve_in_place(project, a.toTrackID); }
  EditResult operator()(AddTransitionArgs& a) const { return resolve_in_place(project, a.trackID); }
  // Every other command names no track, or names one that must be given by its identifier.
  template <class Other>
  EditResult operator()(Other&) const {
    return {};
  }
};

}  // namespace

Result<std::string, EditError> resolve_track(const Project& project, std::string_view reference) {
  if (project.location_of_track(reference)) return std::string(reference);
  std::vector<const Track*> named;
  for (const Track* t : project.video_audio_and_look_tracks())
    if (case_insensitive_eq(t->name, reference)) named.push_back(t);
  if (named.empty()) return std::string(reference);
  if (named.size() == 1) return named.front()->id;
  std::string ids;
  for (const Track* t : named) {
    if (!ids.empty()) ids += ", ";
    ids += t->id;
  }
  return unexpected(EditError::invalid(
      fmt::format("{} tracks are named \"{}\" ({}); use one of their IDs", named.size(), reference, ids)));
}

Result<EditCommand, EditError> resolving_track_names(const EditCommand& command, const Project& project) {
  EditCommand resolved = command;
  TRY(std::visit(TrackReferences{project}, resolved.value));
  return resolved;
}

Result<TrackLocation, EditError> require_track(const Project& project, std::string_view id, bool allow_layout) {
  const auto location = project.location_of_track(id);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", id)));
  const Track& track = *project.at(*location);
  if (!allow_layout && is_layout_track(track, *location)) {
    return unexpected(EditError::invalid(
        fmt::format("\"{}\" holds layout regions, which follow the take's ripple edits; change them with "
                    "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
                    track.name)));
  }
  return *location;
}

}  // namespace corvelin::editing
