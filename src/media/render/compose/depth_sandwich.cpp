// Clips drawn behind a person: the camera takes' mattes are prepared once per frame, and the person is cut
// out of the picture and drawn again over what lies behind.

#include "media/render/compose/depth_sandwich.h"

#include "media/image/filter.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"

namespace corvelin {

using image::Image;
using render::LayerRef;
using render::StackNode;

// The first pass looks through every layer for a clip placed behind the subject or in the
// background; without one, no matte is fetched. The result is also empty when no matte turns up,
// as there is then no person to redraw.
std::optional<SubjectMattes> FrameComposer::sandwich(const std::vector<StackNode>& layers, Time time,
                                                     const FrameSources& sources) const {
  bool behind = false;
  bool background = false;
  for (const StackNode& node : layers) {
    for (const LayerRef& ref : node.layers()) {
      const SceneClip* clip = scene->clip(ref.clip_id);
      if (clip == nullptr) continue;
      for (const Depth d : depths(*clip)) {
        behind = behind || d == Depth::behindSubject;
        background = background || d == Depth::background;
      }
    }
  }
  if (!behind && !background) return std::nullopt;

  SubjectMattes mattes;
  mattes.background = background;
  for (const StackNode& node : layers) {
    const auto* clip_layer = std::get_if<StackNode::Layer>(&node.value);
    // Only a node that is itself a single layer can supply a matte; layers inside other kinds of
    // node counted above but are passed over here.
    if (clip_layer == nullptr || !clip_layer->ref.matte_lane) continue;
    const LayerRef& ref = clip_layer->ref;
    const SceneClip* clip = scene->clip(ref.clip_id);
    if (clip == nullptr || clip->clip.content.as_media() == nullptr || !clip->media ||
        clip->media->role != MediaRole::camera) {
      continue;
    }
    if (std::optional<Image> m = placed_matte(ref, *clip, time, sources)) {
      mattes.mattes.insert_or_assign(ref.clip_id, std::move(*m));
    }
  }
  if (mattes.mattes.empty()) return std::nullopt;
  return mattes;
}

// Draws the layer twice, as its picture and with the matte set, then masks the first with the
// second. Both draws take the same arguments, so matte and picture are placed alike.
std::optional<Image> FrameComposer::subject_layer(const LayerRef& layer, const Image& matte, const Image& below,
                                                  Time time, const FrameSources& sources) const {
  // Copies leave this composer unchanged. Depth is cleared before the second copy is made, so
  // neither draw carries it.
  FrameComposer whole = *this;
  whole.depth.reset();
  const std::optional<Image> picture = whole.layer(layer, below, time, sources);
  if (!picture) return std::nullopt;
  FrameComposer masking = whole;
  masking.matte = matte;
  const std::optional<Image> placed_matte = masking.layer(layer, below, time, sources);
  if (!placed_matte) return std::nullopt;
  return picture->filter(image::Filter{image::Filter::BlendWithMask{Image::color(RGBA{0, 0, 0, 0}), *placed_matte}})
      .cropped(scene->canvas());
}

}  // namespace corvelin
