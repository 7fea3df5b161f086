#pragma once
// Where a graphic's render stands, as the inspector's status block under the graphic's card tells it: the
// sentence, its colour and how full the block's bar is.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "app/timeline/render_state.h"

namespace corvelin::app::timeline {

struct RenderStatus {
  std::string text;
  std::uint32_t colour = 0;  // 0xRRGGBB
  double fill = 0;           // 0..1
  friend bool operator==(const RenderStatus&, const RenderStatus&) = default;
};

// The status of the first of the clips (the others are not looked at); a clip without a state is not on the
// timeline's picture yet. A rendering fraction that is out of 0..1 or not a number is held to 0..1.
RenderStatus render_status(const std::map<std::string, RenderState, std::less<>>& states,
                           std::span<const std::string> clips);

}  // namespace corvelin::app::timeline
