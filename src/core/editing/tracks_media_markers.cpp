// The containers of a project: its video and audio tracks, its media items and its markers. Each comes
// in three commands sharing their rules: add (a new record with an unused identifier), update (a merge
// patch of one record found by identifier, with the keys that identify it or hold its children
// refused) and remove (refused while something depends on the record).

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/record_patch.h"

namespace corvelin::editing {

namespace {

EditError in_use(std::string_view id) { return EditError::invalid(fmt::format("ID {} is already in use", id)); }

// The record with the patch merged into its JSON form and read back. The patch must be an object and
// may not hold any of the protected keys (the first one, in the order given, is named).
template <class Record>
Result<Record, EditError> patched(const Record& record, const JSONValue& patch, std::string_view word,
                                  std::initializer_list<std::string_view> protected_keys) {
  const JSONObject* object = patch.as_object();
  if (!object) return unexpected(EditError::invalid(fmt::format("{} patch must be a JSON object", word)));
  for (std::string_view key : protected_keys) {
    if (object->find(key))
      return unexpected(EditError::invalid(fmt::format("{} patch can't change \"{}\"", word, key)));
  }
  return patched_record(patch, record);
}

// The track with no clips and no transitions, copied without copying those.
Track without_children(const Track& track) {
  // Binding every member stops this compiling when Track gains one, so none is ever left behind here.
  [[maybe_unused]] const auto& [id, kind, name, clips, transitions, muted, solo, locked, hidden, targeted, rippleMode,
                                voiceChain] = track;
  return Track{id, kind, name, {}, {}, muted, solo, locked, hidden, targeted, rippleMode, voiceChain};
}

EditResult check_marker_time(const Marker& marker) {
  if (marker.time < Time{0} || marker.duration < Time{0})
    return unexpected(EditError::invalid("markers need a time of 0 or later"));
  return {};
}

void sort_markers(Project& project) {
  std::stable_sort(project.markers.begin(), project.markers.end(),
                   [](const Marker& a, const Marker& b) { return a.time < b.time; });
}

std::size_t clamped_index(std::int64_t index, std::size_t size) {
  if (index < 0) return 0;
  return static_cast<std::uint64_t>(index) > size ? size : static_cast<std::size_t>(index);
}

std::optional<std::size_t> media_index(const Project& project, std::string_view id) {
  for (std::size_t i = 0; i < project.media.size(); ++i)
    if (project.media[i].id == id) return i;
  return std::nullopt;
}

std::optional<std::size_t> marker_index(const Project& project, std::string_view id) {
  for (std::size_t i = 0; i < project.markers.size(); ++i)
    if (project.markers[i].id == id) return i;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> track_name(MediaRole role, TrackKind kind) {
  struct Row {
    std::string_view video;
    std::string_view audio;
  };
  auto row = [](MediaRole r) -> Row {
    switch (r) {
      case MediaRole::camera: return {"Camera", "Mic"};
      case MediaRole::screen: return {"Screen", "System audio"};
      case MediaRole::broll: return {"B-roll", "SFX"};
      case MediaRole::graphic: return {"Graphics", "SFX"};
      case MediaRole::sticker: return {"Graphics", "SFX"};
      case MediaRole::music: return {"", "Music"};
      case MediaRole::sfx: return {"", "SFX"};
      case MediaRole::image: return {"B-roll", ""};
      case MediaRole::other: return {"", "Mic"};
    }
    return {};
  };
  const Row r = row(role);
  const std::string_view name = kind == TrackKind::video ? r.video : kind == TrackKind::audio ? r.audio : "";
  if (name.empty()) return std::nullopt;
  return name;
}

EditResult refuse_nul_in_name(std::string_view name, std::string_view what) {
  if (name.find('\0') != std::string_view::npos)
    return unexpected(EditError::invalid(fmt::format("{} name contains a NUL byte", what)));
  return {};
}

EditResult add_track(Project& project, const AddTrackArgs& args, EditContext& context) {
  if (args.name) TRY(refuse_nul_in_name(*args.name, "track"));
  if (args.kind == TrackKind::layout)
    return unexpected(
        EditError::invalid("the Layout track comes with the first layout region (addLayoutRegion or "
                           "applyLayoutPreset)"));
  // The Zoom track is a look track that the zoom commands make; a zoom track among the audio tracks
  // would be one no zoom command finds.
  if (args.kind == TrackKind::zoom)
    return unexpected(EditError::invalid("the Zoom track comes with the first zoom (addZoom or zoomToWords)"));
  std::string id = args.id ? *args.id : context.make_id("trk");
  if (project.all_ids().contains(id)) return unexpected(in_use(id));
  const bool video = args.kind == TrackKind::video;
  TrackList& list = video ? project.videoTracks : project.audioTracks;
  const std::size_t count = list.size();

  Track track;
  track.id = id;
  track.kind = args.kind;
  track.name = args.name ? *args.name : fmt::format("{} {}", video ? "Video" : "Audio", count + 1);
  track.rippleMode = args.rippleMode ? *args.rippleMode : ripple_mode_default_for_track_named(track.name);
  track.targeted = true;
  const std::size_t position = args.index ? clamped_index(*args.index, count) : count;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(track));
  context.created_ids.push_back(std::move(id));
  return {};
}

EditResult remove_track(Project& project, const RemoveTrackArgs& args, EditContext&) {
  const auto location = project.location_of_track(args.trackID);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", args.trackID)));
  const Track& track = *project.at(*location);
  if (track.locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track.name)));
  TrackList& list = project.tracks_of_kind(location->kind);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(location->index));
  return {};
}

EditResult move_track(Project& project, const MoveTrackArgs& args, EditContext&) {
  const auto location = project.location_of_track(args.trackID);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", args.trackID)));
  const Track& track = *project.at(*location);
  if (location->kind == TrackKind::zoom) {
    // The look tracks keep no order that means anything, and the Zoom track must not take another
    // track's place.
    return unexpected(EditError::invalid(
        fmt::format("\"{}\" holds zoom regions, which follow the take's ripple edits; change them with addZoom, "
                    "setZoom, removeZoom or zoomToWords",
                    track.name)));
  }
  if (location->kind == TrackKind::layout) {
    return unexpected(EditError::invalid(
        fmt::format("\"{}\" holds layout regions, which follow the take's ripple edits; change them with "
                    "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
                    track.name)));
  }
  TrackList& list = project.tracks_of_kind(location->kind);
  list.move_to(location->index, clamped_index(args.index, list.size() - 1));
  return {};
}

EditResult update_track(Project& project, const UpdateTrackArgs& args, EditContext&) {
  const auto location = project.location_of_track(args.trackID);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", args.trackID)));
  // The patch may not touch the clips and transitions, so they stay out of the JSON round trip: it
  // would cost a write and read of every clip, and would move clip times that are not on the 48 kHz
  // grid (or refuse a clip holding a number JSON cannot carry) although the patch never named them.
  const Track head = without_children(*project.at(*location));
  auto updated = TRY(patched(head, args.patch, "track", {"id", "kind", "clips", "transitions"}));
  TRY(refuse_nul_in_name(updated.name, "track"));
  // A ripple mode patched away goes back to what a new track of that name gets.
  if (const JSONValue* mode = args.patch.as_object()->find("rippleMode"); mode && mode->is_null())
    updated.rippleMode = ripple_mode_default_for_track_named(updated.name);
  // A patch that changes nothing leaves the track shared with the project it came from.
  if (updated == head) return {};
  Track& track = *project.at_mut(*location);
  updated.clips = std::move(track.clips);
  updated.transitions = std::move(track.transitions);
  track = std::move(updated);
  return {};
}

EditResult add_media(Project& project, const AddMediaArgs& args, EditContext&) {
  if (project.all_ids().contains(args.item.id)) return unexpected(in_use(args.item.id));
  if (args.item.path.empty()) return unexpected(EditError::invalid("media needs a path"));
  project.media.push_back(args.item);
  return {};
}

EditResult update_media(Project& project, const UpdateMediaArgs& args, EditContext&) {
  const auto index = media_index(project, args.mediaID);
  if (!index) return unexpected(EditError::not_found(fmt::format("media {}", args.mediaID)));
  MediaItem updated = TRY(patched(project.media[*index], args.patch, "media", {"id"}));
  // A patch must not leave what addMedia refuses: a media item without a path.
  if (updated.path.empty()) return unexpected(EditError::invalid("media needs a path"));
  project.media[*index] = std::move(updated);
  return {};
}

EditResult remove_media(Project& project, const RemoveMediaArgs& args, EditContext&) {
  const auto index = media_index(project, args.mediaID);
  if (!index) return unexpected(EditError::not_found(fmt::format("media {}", args.mediaID)));
  std::size_t users = 0;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      const MediaContent* media = clip.content.as_media();
      const bool plays = media && media->mediaID == args.mediaID;
      if (plays || std::find(clip.alternates.begin(), clip.alternates.end(), args.mediaID) != clip.alternates.end())
        ++users;
    }
  }
  if (users > 0)
    return unexpected(
        EditError::invalid(fmt::format("media {} is used by {} clip(s); remove them first", args.mediaID, users)));
  project.media.erase(project.media.begin() + static_cast<std::ptrdiff_t>(*index));
  return {};
}

EditResult add_marker(Project& project, const AddMarkerArgs& args, EditContext& context) {
  if (project.all_ids().contains(args.marker.id)) return unexpected(in_use(args.marker.id));
  TRY(check_marker_time(args.marker));
  project.markers.push_back(args.marker);
  sort_markers(project);
  context.created_ids.push_back(args.marker.id);
  return {};
}

EditResult update_marker(Project& project, const UpdateMarkerArgs& args, EditContext&) {
  const auto index = marker_index(project, args.markerID);
  if (!index) return unexpected(EditError::not_found(fmt::format("marker {}", args.markerID)));
  Marker updated = TRY(patched(project.markers[*index], args.patch, "marker", {"id"}));
  // A patch must not leave what addMarker refuses: a marker before the start.
  TRY(check_marker_time(updated));
  project.markers[*index] = std::move(updated);
  sort_markers(project);
  return {};
}

EditResult remove_marker(Project& project, const RemoveMarkerArgs& args, EditContext&) {
  const auto index = marker_index(project, args.markerID);
  if (!index) return unexpected(EditError::not_found(fmt::format("marker {}", args.markerID)));
  project.markers.erase(project.markers.begin() + static_cast<std::ptrdiff_t>(*index));
  return {};
}

}  // namespace corvelin::editing
