#pragma once
// The matte state of a camera take as the timeline's badges show it: the background work's state, and the
// colour its badge and progress line are drawn in.

#include "app/background/model/matte_state.h"
#include "app/drawing/drawing.h"

namespace corvelin::app::timeline_view {

using MatteState = background::MatteState;

drawing::Colour matte_colour(const MatteState& state);

}  // namespace corvelin::app::timeline_view
