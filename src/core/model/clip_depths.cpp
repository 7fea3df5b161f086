/*
 * Lists the depths a clip draws at and derives from that list whether one lies behind the front.
 */
#include "core/model/clip_depths.h"

#include <algorithm>

namespace corvelin {

std::vector<Depth> clip_depths(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  // Either way the list has at least one entry, so any_of below has something to test.
  if (!graphic || graphic->layers.empty()) return {clip.depth};
  std::vector<Depth> depths;
  depths.reserve(graphic->layers.size());
  for (const GraphicLayer& layer : graphic->layers) depths.push_back(layer.depth);
  return depths;
}

bool clip_sits_behind(const Clip& clip) {
  const std::vector<Depth> depths = clip_depths(clip);
  return std::any_of(depths.begin(), depths.end(), [](Depth d) { return d != Depth::front; });
}

}  // namespace corvelin
