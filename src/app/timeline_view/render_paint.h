#pragma once
// The render layer on a graphic clip's block: the hatch over what is still to render (marching while it
// waits or renders), the glowing front and the progress bars of a render, the sweep over freshly made
// graphics, the red outline and warning of a failure, and the chip that tells the state in words, whose
// action is recorded in the paint inputs' action boxes so the panel can make it clickable.

#include <string_view>

#include "app/drawing/drawing.h"
#include "app/timeline/render_state.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view {

// `block` is in panel pixels; the origin is the panel's top left in the window.
void paint_render_state(drawing::Drawing& d, drawing::Pt origin, drawing::Rect block, drawing::Colour lane_colour,
                        std::string_view clip, const timeline::RenderState& state, const PaintInputs& in);

}  // namespace corvelin::app::timeline_view
