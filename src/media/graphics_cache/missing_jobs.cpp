/*
 * Walks a scene's clips and their graphics to find which entries still have to be drawn, asking
 * the store about each graphic's folder, and which keys and stems are in use. Jobs are filtered,
 * sorted, then deduplicated; the two set builders take every graphic, ready or not.
 */
#include "media/graphics_cache/missing_jobs.h"

#include <algorithm>

#include "media/graphics_cache/graphic_store.h"

namespace corvelin::graphics_cache {

std::vector<graphics::GraphicJob> missing_jobs(const RenderScene& scene, std::optional<TimeWindow> window) {
  std::vector<graphics::GraphicJob> jobs;
  for (const auto& [id, clip] : scene.clips) {
    if (window) {
      const Time start = std::max(clip.clip.start, window->start);
      const Time end = std::min(end_of(clip.clip), window->start + window->duration);
      // Touching ends don't overlap: a clip from 0 to 10 and a window starting at 10 give start 10
      // and end 10, so the clip is skipped.
      if (!(start < end)) continue;
    }
    for (const graphics::SceneGraphic* graphic : clip.all_graphics()) {
      if (!GraphicStore::is_ready(graphic->folder))
        jobs.push_back(graphics::GraphicJob::for_graphic(clip, *graphic, scene));
    }
  }
  // Stable, so clips with equal starts stay in the map's id order.
  std::stable_sort(jobs.begin(), jobs.end(), [](const graphics::GraphicJob& a, const graphics::GraphicJob& b) {
    return a.clip.clip.start < b.clip.clip.start;
  });
  // Only neighbours are compared: keys A, A, B, A become A, B, A.
  jobs.erase(std::unique(jobs.begin(), jobs.end(),
                         [](const graphics::GraphicJob& a, const graphics::GraphicJob& b) {
                           return a.graphic.key == b.graphic.key;
                         }),
             jobs.end());
  return jobs;
}

std::set<std::string> all_keys(const SceneClips& clips) {
  std::set<std::string> keys;
  for (const auto& [id, clip] : clips)
    for (const graphics::SceneGraphic* graphic : clip.all_graphics()) keys.insert(graphic->key);
  return keys;
}

std::set<std::string> all_stems(const SceneClips& clips) {
  std::set<std::string> stems;
  for (const auto& [id, clip] : clips)
    for (const graphics::SceneGraphic* graphic : clip.all_graphics())
      stems.insert(graphic->stems.begin(), graphic->stems.end());
  return stems;
}

}  // namespace corvelin::graphics_cache
