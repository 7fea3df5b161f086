// A frame inside the project's look: backdrop, panes and the layers drawn into them.

#include "media/render/frame_composer.h"

namespace corvelin {

std::optional<LayoutSource> FrameComposer::look_source(const render::StackNode& node, const LookScene& look) const {
  std::optional<LayoutSource> common;
  const std::vector<render::LayerRef> stacked = node.layers();
  for (const render::LayerRef& ref : stacked) {
    const SceneClip* clip = scene->clip(ref.clip_id);
    if (clip == nullptr) return std::nullopt;
    const auto track = look.sources.find(clip->track_index);
    if (track == look.sources.end()) return std::nullopt;
    const auto& content = clip->clip.content.value;
    const bool feeds = std::holds_alternative<MediaContent>(content) ||
                       (std::holds_alternative<GraphicContent>(content) && track->second == LayoutSource::visual);
    if (!feeds || (common && *common != track->second)) return std::nullopt;
    common = track->second;
  }
  return common;
}

// Until looks are drawn, a frame draws as if there were none.
image::Image FrameComposer::compose_look(const LookScene&, const std::vector<render::StackNode>& layers, Time time,
                                         const FrameSources& sources,
                                         const std::optional<SubjectMattes>& mattes) const {
  return compose_plain(layers, time, sources, mattes).cropped(scene->canvas());
}

}  // namespace corvelin
