// Track references by name. Users and agents often know a track only by its name ("Camera", "Mic");
// before a command runs, each track reference in it that is no track's identifier but the name of
// exactly one track becomes that track's identifier (the dispatcher finds the references in a command).

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/text/unicode_text.h"

namespace corvelin::editing {

namespace {

bool is_layout_track(const Track& track, const TrackLocation& location) {
  return location.kind == TrackKind::layout && track.kind == TrackKind::layout;
}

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
