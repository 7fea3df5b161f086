/*
 * Turns the render state of the first listed clip into a sentence, a colour and a bar fill, picked
 * by phase once the lookup has found a state.
 */
#include "app/timeline/render_status.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::timeline {

RenderStatus render_status(const std::map<std::string, RenderState, std::less<>>& states,
                           std::span<const std::string> clips) {
  constexpr std::uint32_t kMuted = 0xA1A1A1;
  // An empty list has no front to read, so it takes the same path as a clip without a state.
  const auto found = clips.empty() ? states.end() : states.find(clips.front());
  if (found == states.end()) return {"Renders when it's on the timeline's picture", 0x8A8A8A, 0};
  const RenderState& state = found->second;
  switch (state.phase) {
    case RenderPhase::Rendered:
    case RenderPhase::JustRendered: return {"Rendered", kMuted, 1};
    case RenderPhase::Queued: return {"Waiting to render \u00B7 the old frames show until it's ready", kMuted, 0};
    case RenderPhase::Rendering: {
      const double fraction = std::isfinite(state.fraction) ? std::clamp(state.fraction, 0.0, 1.0) : 0.0;
      // The words round to a whole percent while the bar keeps the exact value: 0.426 reads 43 %
      // and fills 0.426.
      return {fmt::format("Rendering {:.0f} % \u00B7 the old frames show until it's ready", fraction * 100), 0xEDEDED,
              fraction};
    }
    case RenderPhase::Failed: return {fmt::format("Render failed: {}", state.message), 0xF87171, 0};
    case RenderPhase::NotRendered: break;
  }
  // A phase value outside the enum ends here too.
  return {"Render stopped: it plays live", kMuted, 0};
}

}  // namespace corvelin::app::timeline
