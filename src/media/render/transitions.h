#pragma once
// A transition between two stacks of layers drawn as one image.

#include <optional>

#include "core/time/time.h"
#include "media/image/image.h"
#include "media/render/plan/render_plan.h"

namespace corvelin::transition_renderer {

// `from` and `to` are the outgoing and incoming sides, a missing side drawn as transparent; the result is
// cropped to the canvas (0, 0, width, height).
image::Image render(const render::TransitionRef& transition, const std::optional<image::Image>& from,
                    const std::optional<image::Image>& to, Time time, Time frame_duration, double width, double height);

}  // namespace corvelin::transition_renderer
