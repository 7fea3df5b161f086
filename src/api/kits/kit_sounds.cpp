/*
 * Turns a kit's sounds into timeline edits, and compares a project's voice tracks with the kit's
 * voice setting. A sound is first probed into a media item, which kit_sound_commands then turns
 * into commands that it returns without applying. The stored path text ties these steps together:
 * media already in the project is found by comparing it, so the same sound must be given the same
 * text each time. The functions that read from disk give an empty list when loading fails.
 */
#include "api/kits/kit_sounds.h"

#include <cstdlib>

#include <fmt/format.h>

#include "api/kits/kit_version.h"
#include "api/seams/media_jobs.h"
#include "assets/asset_library_root.h"
#include "core/editing/audio_levels.h"
#include "core/files/app_support.h"
#include "core/files/read_whole_file.h"
#include "core/ids/ids.h"
#include "core/json/parse.h"
#include "core/model/track_queries.h"
#include "core/project_store/project_file.h"

namespace corvelin::kits {

namespace fs = std::filesystem;

Result<MediaItem, ServiceError> kit_sound_item(seams::MediaJobs& jobs, const project_folder::ProjectFolder& folder,
                                               const fs::path& file, std::string_view path_text,
                                               std::string_view role) {
  const MediaRole media_role = role == "bed" ? MediaRole::music : MediaRole::sfx;
  auto probed = jobs.probe(file, folder, ids::make("med"), media_role);
  if (!probed) return unexpected(ServiceError::create(ServiceErrorCode::badRequest, probed.error().text()));
  MediaItem item = std::move(*probed);
  // The probe read `file`, but the item must carry the text the project stores, because
  // kit_sound_commands compares it with the media already there.
  item.path = std::string(path_text);
  item.role = media_role;
  return item;
}

std::string kit_sound_track_name(std::string_view role) { return role == "bed" ? "Music" : "SFX"; }

std::string kit_sound_path(std::string_view folder, const KitSound& sound) {
  return fmt::format("{}/{}", folder, sound.file);
}

std::pair<std::vector<EditCommand>, std::string> kit_sound_commands(const Project& project, const MediaItem& item,
                                                                    std::string_view role, Time at,
                                                                    const std::optional<std::string>& track,
                                                                    std::optional<InsertMode> mode, double level) {
  std::vector<EditCommand> commands;
  const MediaItem* media = nullptr;
  // The match is on exact path text and the first one wins. From then on the existing item's id
  // and duration count, not those of `item`.
  for (const MediaItem& existing : project.media) {
    if (existing.path == item.path) {
      media = &existing;
      break;
    }
  }
  if (media == nullptr) {
    commands.emplace_back(AddMediaArgs{.item = item});
    // Points at the caller's item and not at the copy inside `commands`, which may move when the
    // vector grows.
    media = &item;
  }
  // A missing, zero or negative duration becomes one second, so the clip always covers some time.
  const Time length = media->duration && media->duration->flicks > 0 ? *media->duration : Time{Time::per_second};
  const TimeRange span{at, length};
  const std::string wanted_name = kit_sound_track_name(role);
  const std::set<std::string, std::less<>> skip;

  const Track* chosen = nullptr;
  // The requested track is taken if it is unlocked and either free for the whole span or the mode
  // is `place`. Otherwise, or when no track has that id, the search by name below takes over and
  // no error is raised.
  if (track) {
    for (const Track& candidate : project.audioTracks) {
      if (candidate.id != *track) continue;
      if (!candidate.locked && (mode == InsertMode::place || track_is_free(candidate, span, skip))) chosen = &candidate;
      break;
    }
  }
  if (chosen == nullptr) {
    // Here the mode doesn't matter: a track must be free for the whole span, and the first that
    // fits wins.
    for (const Track& candidate : project.audioTracks) {
      if (candidate.name == wanted_name && !candidate.locked && track_is_free(candidate, span, skip)) {
        chosen = &candidate;
        break;
      }
    }
  }
  std::string track_id;
  if (chosen != nullptr) {
    track_id = chosen->id;
  } else {
    // The id is made here so that the insert command can name a track that doesn't exist yet. The
    // add must therefore come before the insert.
    track_id = ids::make("trk");
    commands.emplace_back(AddTrackArgs{.kind = TrackKind::audio, .name = wanted_name, .id = track_id});
  }

  Clip clip = Clip::create(ClipContent::media(media->id), at, length);
  clip.name = sound_role_words(role);
  // Starting at the source's beginning at normal speed makes the clip's length equal the source's.
  clip.sourceStart = Time{};
  clip.speed = 1.0;
  AudioProperties audio;
  audio.gainDB = level;
  clip.audio = audio;
  commands.emplace_back(InsertClipArgs{.trackID = track_id, .clip = std::move(clip), .mode = mode});
  return {std::move(commands), wanted_name};
}

std::vector<KitProjectSound> project_sounds(const fs::path& project_file, std::string_view kit) {
  auto loaded = ProjectFile::load(project_file);
  if (!loaded) return {};
  auto link = KitRef::of(loaded->first.metadata);
  if (!link || link->id != kit) return {};
  // The link's path is relative, so it is resolved against the folder of the project file.
  auto version = KitVersion::read(project_file.parent_path() / link->path);
  if (!version) return {};
  std::vector<KitProjectSound> sounds;
  for (const auto& [role, sound] : sounds_in_order(version->sounds())) {
    sounds.push_back(KitProjectSound{role, kit_sound_path(link->path, sound), sound.level});
  }
  return sounds;
}

// The result holds pointers and not copies, so it must not outlive the tracks. A track with
// several speech clips comes up once for each, hence the check by id.
std::vector<const Track*> voice_tracks(const Project& project) {
  std::vector<const Track*> tracks;
  for (const auto& [track, clip] : audio_levels::speech_clips(project)) {
    (void)clip;
    if (track->locked) continue;
    bool seen = false;
    for (const Track* known : tracks) seen = seen || known->id == track->id;
    if (!seen) tracks.push_back(track);
  }
  return tracks;
}

namespace {

std::optional<VoiceChain> normalized(const std::optional<VoiceChain>& chain) {
  if (!chain) return std::nullopt;
  return chain->normalized();
}

}  // namespace

// The outer optional says whether the kit has a voice setting at all. An inner none is a setting
// too: it asks for no chain, and matches tracks that have none.
bool voice_from_kit(const Project& project, const std::optional<std::optional<VoiceChain>>& setting) {
  if (!setting) return false;
  const std::vector<const Track*> tracks = voice_tracks(project);
  if (tracks.empty()) return false;
  const std::optional<VoiceChain> wanted = normalized(*setting);
  for (const Track* track : tracks) {
    // Both sides are normalised before comparing, and a single track that differs settles the
    // answer.
    if (normalized(track->voiceChain) != wanted) return false;
  }
  return true;
}

std::vector<Json> own_export_presets() {
  const char* override_folder = std::getenv("CORVELIN_APP_SUPPORT");
  // An empty variable counts as unset, so a test process then still stops before reading presets
  // from disk.
  const bool overridden = override_folder != nullptr && *override_folder != '\0';
  if (asset_library::is_test_process() && !overridden) return {};
  auto bytes = read_whole_file(app_support::folder() / "export-presets.json");
  if (!bytes) return {};
  auto json = parse_bytes(*bytes);
  // Only the outer array is checked; its elements are returned as they are, whatever their type.
  if (!json || !json->is_array()) return {};
  return *json->as_array();
}

}  // namespace corvelin::kits
