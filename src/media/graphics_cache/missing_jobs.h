#pragma once
// What a composition's scene still needs from the graphics cache, and what eviction must spare while it is
// shown: the jobs of entries not ready yet, every entry key and every key stem of its graphics.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

struct TimeWindow {
  Time start;
  Time duration;
};

using SceneClips = std::map<std::string, SceneClip, std::less<>>;

// One job per graphic that isn't ready, of the clips overlapping `window` (all without one), in order of their
// clips' starts; a graphic wanted twice in a row is listed once.
std::vector<graphics::GraphicJob> missing_jobs(const RenderScene& scene, std::optional<TimeWindow> window = {});

std::set<std::string> all_keys(const SceneClips& clips);
std::set<std::string> all_stems(const SceneClips& clips);

}  // namespace corvelin::graphics_cache
