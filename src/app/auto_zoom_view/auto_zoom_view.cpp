/*
 * Stateless helpers that turn a level, the button's bounds or a count into what the popover shows,
 * so drawing can call them every time.
 */
#include "app/auto_zoom_view/auto_zoom_view.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "api/ops/timeline/auto_zoom_planner.h"

namespace corvelin::app::auto_zoom_view {

std::optional<double> selected_preset(double level) {
  for (const double preset : kPresets)
    if (std::abs(preset - level) <= 0.001) return preset;
  return std::nullopt;
}

// Rounding to whole steps first brings a stray level onto the grid: 1.12 counts as 22 steps, so up
// gives 23, or 1.15. The last rounding, to hundredths, strips floating-point error.
double step_level(double level, bool up) {
  const double steps = std::round(level / 0.05) + (up ? 1 : -1);
  return corvelin::auto_zoom::clamp_level(std::round(steps * 0.05 * 100) / 100);
}

// The small margin keeps rounding noise at the limit from enabling the button.
bool can_step_down(double level) { return level > 1.1 + 1e-9; }
bool can_step_up(double level) { return level < 3.999999999; }

// The right-hand limit is applied last and wins in a narrow window: width 300 gives -8. Bottom
// counts upwards: 860 - 700 + 6 = 166.
Place place(std::optional<ui::Bounds> anchor, float window_width, float window_height) {
  if (!anchor) return {160, 240};
  return {std::min(window_width - 308, std::max(anchor->origin.x - 8, 8.0f)),
          std::max(window_height - anchor->origin.y + 6, 8.0f)};
}

std::string apply_label(std::size_t zooms) {
  if (zooms == 0) return "Add Zooms";
  if (zooms == 1) return "Add 1 Zoom";
  return fmt::format("Add {} Zooms", zooms);
}

std::string without_log_note(std::int64_t takes) {
  return fmt::format("{} screen take{} without a cursor log get{} none.", takes, takes == 1 ? "" : "s",
                     takes == 1 ? "s" : "");
}

std::string added_text(std::size_t zooms, std::int64_t skipped) {
  std::string text = fmt::format("Added {} zoom{}.", zooms, zooms == 1 ? "" : "s");
  if (skipped > 0) text += fmt::format(" {} left out: a zoom is already there.", skipped);
  return text;
}

std::string shortest(double preset) { return fmt::format("{}", preset); }

}  // namespace corvelin::app::auto_zoom_view
