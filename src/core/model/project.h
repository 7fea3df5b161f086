#pragma once
// The edited document: settings, media, the video, audio and look tracks with their clips, markers,
// metadata, the production block of scripts and takes, and the look. A plain value: every edit works on
// a copy, and whether an edit changed anything is answered by comparing two projects over every field.
// Copies are deep; nothing inside is shared between projects.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/look/project_look.h"
#include "core/model/marker.h"
#include "core/model/media_item.h"
#include "core/model/project_settings.h"
#include "core/model/track.h"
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
  std::vector<Track> videoTracks;
  std::vector<Track> audioTracks;
  std::vector<Marker> markers;
  std::map<std::string, std::string> metadata;
  std::optional<Production> production;
  std::optional<ProjectLook> look;
  std::vector<Track> lookTracks;

  // An empty project: a fresh "prj" identifier, the name as given (even empty), schema 8, the default
  // settings, nothing else.
  static Project create(std::string name);
  // What the new-project flow makes: an empty project with loudness raw and the nine stock tracks
  // (video: Screen, Camera, B-roll, Graphics, Text; audio: Mic, System audio, Music, SFX), each with a
  // fresh identifier, targeted, and the ripple mode its name gives.
  static Project standard(std::string name);

  // Doubles anywhere inside compare by value, so a project holding a NaN is unequal to its own copy.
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
