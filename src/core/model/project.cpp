/*
 * Makes new projects and carries them to and from JSON. The standard project is the empty one with
 * loudness changed and stock tracks added in a fixed order. Reading starts from a default project
 * and fills it key by key, giving up at the first key that fails, so no half-read project gets
 * out. Writing uses the same keys, and a key added to one side has to be added to the other.
 */
#include "core/model/project.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace {

// The name also picks the ripple mode, so renaming a stock track can change how it ripples.
Track stock_track(std::string_view name, TrackKind kind) {
  Track t;
  t.id = ids::make("trk");
  t.kind = kind;
  t.name = std::string(name);
  t.targeted = true;
  t.rippleMode = ripple_mode_default_for_track_named(name);
  return t;
}

}  // namespace

Project Project::create(std::string name) {
  Project p;
  p.id = ids::make("prj");
  p.name = std::move(name);
  p.settings = ProjectSettings::defaults();
  return p;
}

Project Project::standard(std::string name) {
  Project p = create(std::move(name));
  p.settings.loudness = LoudnessMode::raw;
  // Push order is stored order, which the lookups follow: Screen gets video index 0 and Text index
  // 4.
  for (std::string_view n : std::array<std::string_view, 5>{"Screen", "Camera", "B-roll", "Graphics", "Text"})
    p.videoTracks.push_back(stock_track(n, TrackKind::video));
  for (std::string_view n : std::array<std::string_view, 4>{"Mic", "System audio", "Music", "SFX"})
    p.audioTracks.push_back(stock_track(n, TrackKind::audio));
  return p;
}

Result<Project, DecodeError> JsonCodec<Project>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  Project p;
  p.schemaVersion = TRY(o.get_or<std::int64_t>("schemaVersion", Project::current_schema_version));
  // The default is a function that draws an identifier, so two reads of one JSON text without an
  // id give projects that compare unequal.
  p.id = TRY(o.get_or<std::string>("id", [] { return ids::make("prj"); }));
  p.name = TRY(o.get_or<std::string>("name", std::string("Untitled")));
  p.settings = TRY(o.get_or<ProjectSettings>("settings", [] { return ProjectSettings::defaults(); }));
  p.media = TRY(o.get_or<std::vector<MediaItem>>("media", std::vector<MediaItem>{}));
  p.videoTracks = TRY(o.get_or<TrackList>("videoTracks", TrackList{}));
  p.audioTracks = TRY(o.get_or<TrackList>("audioTracks", TrackList{}));
  p.markers = TRY(o.get_or<std::vector<Marker>>("markers", std::vector<Marker>{}));
  p.metadata = TRY(o.get_or<std::map<std::string, std::string>>("metadata", std::map<std::string, std::string>{}));
  // Absent stays distinct from present but empty, and put_opt keeps that difference when writing.
  p.production = TRY(o.opt<Production>("production"));
  p.look = TRY(o.opt<ProjectLook>("look"));
  p.lookTracks = TRY(o.get_or<TrackList>("lookTracks", TrackList{}));
  return p;
}

// Writes the schema number the project holds, not the current one: a project read with schema 3 is
// written with 3 again.
Json JsonCodec<Project>::write(const Project& p) {
  return Json::from(ObjOut()
                        .put("schemaVersion", p.schemaVersion)
                        .put("id", p.id)
                        .put("name", p.name)
                        .put("settings", p.settings)
                        .put("media", p.media)
                        .put("videoTracks", p.videoTracks)
                        .put("audioTracks", p.audioTracks)
                        .put("markers", p.markers)
                        .put("metadata", p.metadata)
                        .put_opt("production", p.production)
                        .put_opt("look", p.look)
                        .put("lookTracks", p.lookTracks));
}

}  // namespace corvelin
