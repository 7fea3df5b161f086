/*
 * Works out where a clip's hatch, front line, glow and progress bars lie, and gives the words for
 * its actions. The phase settles the hatch, front and glow; the bars are added afterwards,
 * whatever the phase. Fractions are held to 0..1 before they become widths.
 */
#include "app/timeline/render_state.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::timeline {
namespace {

// NaN is caught first because clamp would hand it back: it compares false with both bounds.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

std::string_view chip_label(RenderAction action) {
  switch (action) {
    case RenderAction::Stop: return "Stop";
    case RenderAction::Retry: return "Retry";
    case RenderAction::Render: return "Render";
    case RenderAction::Download: return "Download";
    case RenderAction::NotNow: return "Not now";
  }
  return "";
}

SweepGeometry SweepGeometry::of(const RenderState& state, SweepRect b) {
  SweepGeometry g;
  switch (state.phase) {
    case RenderPhase::Queued:
    case RenderPhase::Failed:
    case RenderPhase::NotRendered: g.rest = b; break;
    case RenderPhase::Rendered:
    case RenderPhase::JustRendered: break;
    case RenderPhase::Rendering: {
      const double p = unit(state.fraction);
      const double dw = std::max(b.w * p, 0.0);
      if (dw < b.w) g.rest = SweepRect{b.x + dw, b.y, b.w - dw, b.h};
      g.front = b.x + dw;
      const double e = std::min(dw, 46.0);
      if (e > 0) g.glow = SweepRect{b.x + dw - e, b.y, e, b.h};
      break;
    }
  }
  const std::size_t n = state.fractions.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The last bar starts 4 above the bottom and each earlier one 4 higher: three bars in a clip
    // with y 20 and h 30 lie at 38, 42 and 46.
    const double y = b.y + b.h - 4 - 4 * static_cast<double>(n - 1 - i);
    const SweepRect track{b.x + 6, y, std::max(b.w - 12, 0.0), 2};
    const SweepRect fill{track.x, y, unit(state.fractions[i]) * track.w, 2};
    g.bars.emplace_back(track, fill);
  }
  return g;
}

}  // namespace corvelin::app::timeline
