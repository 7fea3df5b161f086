#pragma once
// The edited document: settings, media, the video, audio and look tracks with their clips, markers,
// metadata, the production block of scripts and takes, and the look. A plain value: every edit works on
// a copy, and whether an edit changed anything is answered by comparing two projects over every field.
// Copies share their tracks until one is changed (see TrackList); everything else is copied deep.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/look/project_look.h"
#include "core/model/marker.h"
#include "core/model/media_item.h"
#include "core/model/project_settings.h"
#include "core/model/track.h"
#include "core/model/track_list.h"
#include "core/model/track_location.h"
#include "core/production/production.h"

namespace corvelin {

struct Project {
  static constexpr std::int64_t current_schema_version = 8;

  std::int64_t schemaVersion = current_schema_version;  // kept as read, never refused
  std::string id;                                       // "prj_" and eight characters
  std::string name;
  ProjectSettings settings;
  std::vector<MediaItem> media;
  // A track's kind decides its list: video tracks here, audio tracks in audioTracks, layout and zoom
  // tracks in lookTracks. Lists keep the order their elements were put in.
  TrackList videoTracks;
  TrackList audioTracks;
  std::vector<Marker> markers;
  std::map<std::string, std::string> metadata;
  std::optional<Production> production;
  std::optional<ProjectLook> look;
  TrackList lookTracks;

  // An empty project: a fresh "prj" identifier, the name as given (even empty), schema 8, the default
  // settings, nothing else.
  static Project create(std::string name);
  // What the new-project flow makes: an empty project with loudness raw and the nine stock tracks
  // (video: Screen, Camera, B-roll, Graphics, Text; audio: Mic, System audio, Music, SFX), each with a
  // fresh identifier, targeted, and the ripple mode its name gives.
  static Project standard(std::string name);

  // --- Lookups. Each scans the lists in stored order on every call and the first match wins; nothing
  // is indexed or cached (callers that need many lookups build their own index per command). Returned
  // pointers borrow from the project and are null when nothing matches; identifiers compare as exact
  // text. They rely on each list holding its own kinds; a look track of kind video or audio is still
  // reached only through the look list.

  // The video tracks, then the audio tracks: look tracks are NOT included (see video_audio_and_look_tracks).
  std::vector<const Track*> video_and_audio_tracks() const;
  // The video, then the audio, then the look tracks.
  std::vector<const Track*> video_audio_and_look_tracks() const;
  // The list a track of the kind is kept in: the video or the audio tracks, or the look tracks for every
  // look kind.
  TrackList& tracks_of_kind(TrackKind kind);
  const TrackList& tracks_of_kind(TrackKind kind) const;
  // The latest clip end over the video and audio tracks (look tracks do not count); 0 without clips.
  Time duration() const;

  // Every video track (kind video, 0, 1, ...), then every audio track (kind audio).
  std::vector<TrackLocation> track_locations() const;
  // Every look track with its own kind; one whose kind is not a look kind is given layout, which
  // still names the look list, so the location never points into another list.
  std::vector<TrackLocation> look_track_locations() const;
  // The track at a location; null when the index lies outside its list (a caller's fault: asserts in
  // debug builds).
  const Track* at(TrackLocation location) const;
  Track* at_mut(TrackLocation location);

  // Searches the video, then the audio, then the look tracks.
  std::optional<TrackLocation> location_of_track(std::string_view id) const;
  const Track* track(std::string_view id) const;
  // Clips on the video, then the audio tracks. Look tracks are NOT searched: clip() never finds a
  // layout or zoom clip (use location_of_region for layout regions).
  std::optional<ItemLocation> location_of_clip(std::string_view id) const;
  const Clip* clip(std::string_view id) const;
  const Track* track_containing_clip(std::string_view id) const;
  // Clips on look tracks of kind layout ONLY: neither video/audio tracks nor zoom tracks are searched.
  std::optional<ItemLocation> location_of_region(std::string_view id) const;
  // Transitions on the video, then the audio tracks.
  std::optional<ItemLocation> location_of_transition(std::string_view id) const;
  // The first track, video then audio then look, whose name equals `name` ignoring case and, when a
  // kind is given, whose own kind is that kind; the first wins when several share the name. The edit
  // history's TrackLabels::find also ignores case but answers a name only when exactly one track
  // carries it, and tries ids first and track labels ("V2 B-roll", "V2") after names.
  const Track* track_named(std::string_view name, std::optional<TrackKind> kind = std::nullopt) const;
  // The first look track of kind layout.
  const Track* layout_track() const;
  const MediaItem* media_item(std::string_view id) const;

  // The clip's link group as identifiers of the video and audio clips carrying it, in track and clip
  // order, the clip itself among them; just `id` for a clip without a group; empty for an unknown id.
  std::vector<std::string> linked_clip_ids(std::string_view id) const;
  // How far a media clip's source reaches: its (non-image) media item's duration; none otherwise.
  std::optional<Time> source_limit(const Clip& clip) const;
  // Where a clip that holds its edges shows its first frame before the media starts and its last frame
  // after the media ends, on the 48 kHz grid. Both none unless holdEdges is set, the clip is no freeze
  // frame, plays media, and its speed is above 0.
  HeldStretches held_stretches(const Clip& clip) const;
  // Every identifier in use: the project's, the media items', the tracks' with their clips and
  // transitions, and the markers'. The edits use it to tell whether an identifier is taken.
  std::set<std::string> all_ids() const;
  // Removes the link group of every video or audio clip that is the group's only member there (look
  // track clips neither count nor change). Run after every edit command.
  void normalize_link_groups();

  // Doubles compare by value, so a project holding a NaN outside its tracks is unequal to its own copy; a
  // track two projects share is equal without a look inside (see TrackList).
  friend bool operator==(const Project&, const Project&) = default;
};

// As JSON, keyed by the field names. Every key but "production" and "look" takes a default when missing
// or null: schema 8, a fresh "prj" identifier (drawn anew on every read), the name "Untitled", the
// default settings, empty lists and metadata; "production" and "look" are absent then. The first key
// that fails ends the read with its path. Everything is written but an absent production and look.
template <>
struct JsonCodec<Project> {
  static Result<Project, DecodeError> read(const Json& j);
  static Json write(const Project& p);
};

}  // namespace corvelin
