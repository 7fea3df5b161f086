/*
 * Turns a project's video tracks into a map of scene clips, then links highlights to the pages
 * they sit on. Linking works on the finished map and can be run again on its own.
 */
#include "media/render/scene/scene_clips.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/page_capture/highlight_boxes.h"

namespace corvelin::render_engine {

SceneClips scene_clips(const Project& project, const project_folder::ProjectFolder& folder) {
  std::unordered_map<std::string_view, const MediaItem*> media;
  // The first item with an id wins. The keys view the project's own strings, which outlive this
  // map.
  for (const MediaItem& item : project.media) media.try_emplace(item.id, &item);

  SceneClips clips;
  for (std::size_t t = 0; t < project.videoTracks.size(); ++t) {
    for (const Clip& clip : project.videoTracks[t].clips) {
      SceneClip scene_clip;
      scene_clip.clip = clip;
      scene_clip.track_index = t;
      if (const MediaContent* content = clip.content.as_media()) {
        if (auto found = media.find(content->mediaID); found != media.end()) {
          scene_clip.media = *found->second;
          if (found->second->kind == MediaKind::image)
            scene_clip.still = project_folder::path_text(folder.url_for_path(found->second->path));
        }
      }
      clips.insert_or_assign(clip.id, std::move(scene_clip));
    }
  }
  // Runs after every track is read, so a highlight can find a page on a later track.
  key_highlights(clips);
  return clips;
}

void key_highlights(SceneClips& clips) {
  // Links are gathered in clip id order, which becomes the order of each page's `keyed` list.
  std::vector<std::tuple<std::string, std::string, Rect>> kept;
  for (const auto& [id, scene_clip] : clips) {
    auto link = page_capture::attached(scene_clip.clip);
    if (!link) continue;
    auto target = clips.find(link->first);
    if (target == clips.end() || !target->second.still) continue;
    kept.emplace_back(id, std::move(link->first), link->second);
  }
  for (auto& [id, target, box] : kept) {
    std::vector<std::string>& keyed = clips.find(target)->second.keyed;
    // The check keeps a repeated run from listing a highlight twice.
    if (std::find(keyed.begin(), keyed.end(), id) == keyed.end()) keyed.push_back(id);
    // `target` is moved from here, so the lookup by it must come first.
    clips.find(id)->second.key = SceneKey{std::move(target), box};
  }
}

}  // namespace corvelin::render_engine
