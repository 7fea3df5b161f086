/*
 * Small read-only queries on a built scene: finding a clip, listing its graphics, choosing the
 * look and scaling from reference pixels.
 */
#include "media/render/scene/render_scene.h"

#include <algorithm>

#include "media/render/scene/live_overrides.h"

namespace corvelin {

// The pointers refer into this clip, so they last only while it is alive and its graphics are
// unchanged.
std::vector<const graphics::SceneGraphic*> SceneClip::all_graphics() const {
  std::vector<const graphics::SceneGraphic*> all;
  all.reserve(graphics.size() + 1);
  if (graphic) all.push_back(&*graphic);
  for (const graphics::SceneGraphic& g : graphics) all.push_back(&g);
  return all;
}

const SceneClip* RenderScene::clip(std::string_view id) const {
  const auto found = clips.find(id);
  return found == clips.end() ? nullptr : &found->second;
}

// The floor of 1 keeps an empty canvas from giving scale 0. A 3840 × 2160 canvas gives 2160 / 1080
// = 2.
double RenderScene::reference_scale() const { return std::max(std::min(canvas_width, canvas_height), 1.0) / 1080.0; }

std::optional<LookScene> RenderScene::look_in_force() const {
  // Live overrides that hold no look fall through to the scene's own.
  if (live) {
    if (std::optional<LookScene> look = live->look_scene()) return look;
  }
  return look_scene;
}

}  // namespace corvelin
