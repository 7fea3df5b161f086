#pragma once
// Where a clip draws around the person cut out of the camera picture, as the frame composer and the
// analysis planner ask it.

#include <vector>

#include "core/model/clip.h"

namespace corvelin {

// The depths the clip draws at: for a graphic with layers, each layer's depth in layer order (the clip's
// own depth is then not consulted); otherwise the clip's own depth alone.
std::vector<Depth> clip_depths(const Clip& clip);

// Whether any of the clip's depths is behind the front, so the clip needs the person's matte.
bool clip_sits_behind(const Clip& clip);

}  // namespace corvelin
