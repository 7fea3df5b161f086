#pragma once
// Kit sounds as a project uses them (placed on the timeline, listed from the pin) and the voice chain: which
// tracks carry the voice and whether they follow the kit. Also the person's own export presets, which kit
// saving and drafting carry into a kit.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/edit_command.h"
#include "core/json/json.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

namespace seams {
class MediaJobs;
}
namespace project_folder {
class ProjectFolder;
}

struct KitProjectSound {
  std::string role;
  std::string path;  // "{pinned path}/{file}": what the project's media item carries
  double level = 0;  // dB

  friend bool operator==(const KitProjectSound&, const KitProjectSound&) = default;
};

namespace kits {

// The media item of a kit sound: the file at `file` probed (for the project in `folder`) under a new "med"
// id, carrying `path_text` as its path, music for the bed and sfx for every other role. A file that can't be
// probed is "badRequest" with the probe's message.
Result<MediaItem, ServiceError> kit_sound_item(seams::MediaJobs& jobs, const project_folder::ProjectFolder& folder,
                                               const std::filesystem::path& file, std::string_view path_text,
                                               std::string_view role);

// "Music" for the music bed, "SFX" for every other role.
std::string kit_sound_track_name(std::string_view role);
// "{folder}/{file}".
std::string kit_sound_path(std::string_view folder, const KitSound& sound);

// The commands that place a kit sound (the media added unless the project holds its path already, a track
// added when none fits) and the name of the track it goes on.
std::pair<std::vector<EditCommand>, std::string> kit_sound_commands(const Project& project, const MediaItem& item,
                                                                    std::string_view role, Time at,
                                                                    const std::optional<std::string>& track,
                                                                    std::optional<InsertMode> mode, double level);

// The pinned kit's sounds, in the kit's order, as the project file would use them; empty when it can't be
// read or follows another kit.
std::vector<KitProjectSound> project_sounds(const std::filesystem::path& project_file, std::string_view kit);

// The unlocked tracks holding speech, each once, in the order their first speech clip comes.
std::vector<const Track*> voice_tracks(const Project& project);
// Whether every voice track's chain is the kit's (normalised; none and none alike). False when the kit says
// nothing about the voice or there is no voice track.
bool voice_from_kit(const Project& project, const std::optional<std::optional<VoiceChain>>& setting);

// The elements of export-presets.json in the application-support folder; empty when missing or not an
// array. A test process reads nothing unless CORVELIN_APP_SUPPORT names a folder.
std::vector<Json> own_export_presets();

}  // namespace kits
}  // namespace corvelin
