/*
 * Wraps one probed sound file in an in-memory project with a single clip and passes it to
 * player::build, returning early with a sentence when the probe fails or the duration isn't
 * positive.
 */
#include "app/kit_editor/kit_sound_preview.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/player/player.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "media/io/probe/scanner_probe.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::kit_editor {

Result<render::BuiltComposition, std::string> sound_preview(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path("/");
  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(parent);
  Result<MediaItem, MediaError> probed =
      av::scanner_probe::probe_with_role(path, folder, "med_preview", MediaRole::sfx);
  if (!probed) return unexpected(probed.error().text());
  if (!probed->duration || probed->duration->flicks <= 0)
    return unexpected(fmt::format("{} has no length.", path.string()));

  Project project = Project::standard("Sound preview");
  // Copied out before the next line moves the probed item into the project.
  const Time length = *probed->duration;
  project.media.push_back(std::move(*probed));
  // Uses the same "med_preview" given to the probe, which ties the clip to that media item.
  Clip clip = Clip::create(ClipContent::media("med_preview"), Time{}, length);
  clip.id = "clip_preview";
  for (Track& track : project.audioTracks) {
    if (track.name != "SFX") continue;
    // The clip is moved away here, so the loop has to stop at the first match.
    track.clips.push_back(std::move(clip));
    break;
  }
  return player::build(std::move(project), folder, nullptr, std::make_shared<LiveVideoOverrides>());
}

}  // namespace corvelin::app::kit_editor
