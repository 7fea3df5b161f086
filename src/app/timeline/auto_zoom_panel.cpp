/*
 * Keeps the Auto Zoom popover's choices and translates between the panel's types and the
 * planner's. zoom_settings turns the level and sensitivity into planner settings, zoom_plan copies
 * the resulting plan into the panel's form, and edit turns that into an edit or a refusal. toggle
 * resets the cached plan, and describe prints the whole state. Planning itself is not started
 * here: the holder of the panel does that after opening it.
 */
#include "app/timeline/auto_zoom_panel.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "api/ops/timeline/auto_zoom_ops.h"

namespace corvelin::app::timeline {

namespace {

constexpr std::array<double, 5> presets = {1.25, 1.5, 1.75, 2, 3};
// How far a level may lie from a preset and still count as it: 1.7504 matches 1.75, 1.76 matches
// none.
constexpr double preset_reach = 0.001;

// The shortest decimal form of a preset: 1.25, 1.5, 2.
std::string shortest(double value) {
  // Two fixed decimals guarantee a point in the text of a finite value, so stripping zeros stops
  // there at the latest: 2 goes "2.00", "2.", "2".
  std::string text = fmt::format("{:.2f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string_view sensitivity_word(ZoomSensitivity sensitivity) {
  switch (sensitivity) {
    case ZoomSensitivity::low: return "low";
    case ZoomSensitivity::medium: break;
    case ZoomSensitivity::high: return "high";
  }
  // Medium also covers a value outside the enum.
  return "medium";
}

void AutoZoomPanel::toggle(std::optional<double> saved_level, const std::optional<std::string>& saved_sensitivity) {
  // The plan and its key go together, on opening as well as on closing, so a reopened panel never
  // shows a plan made for earlier choices.
  plan.reset();
  key.reset();
  if (open) {
    open = false;
    return;
  }
  open = true;
  level = saved_level && std::isfinite(*saved_level) ? *saved_level : 1.75;
  sensitivity = ZoomSensitivity::medium;
  for (const ZoomSensitivity known : {ZoomSensitivity::low, ZoomSensitivity::high}) {
    // An empty optional equals no word, and an unknown word such as "loud" matches neither, so
    // both leave medium in place.
    if (saved_sensitivity == sensitivity_word(known)) sensitivity = known;
  }
}

std::variant<Edit, std::string> AutoZoomPanel::edit(const ZoomPlan& plan) {
  // The refusal wins even when the plan also carries commands.
  if (plan.refusal) return *plan.refusal;
  return Edit{"Auto Zoom", plan.commands};
}

std::string AutoZoomPanel::describe() const {
  std::string preset = "-";
  for (const double p : presets) {
    if (std::abs(level - p) <= preset_reach) {
      preset = shortest(p);
      break;
    }
  }
  std::string planned = "plan none";
  if (plan) {
    std::string zooms;
    for (const PlannedZoom& zoom : plan->zooms) {
      if (!zooms.empty()) zooms += ' ';
      // Prints start and end, not start and duration: a zoom at 1 s lasting 2 s reads 1.00-3.00.
      zooms += fmt::format("{:.2f}-{:.2f}@{:.2f},{:.2f}", zoom.start.seconds(), (zoom.start + zoom.duration).seconds(),
                           zoom.x, zoom.y);
    }
    planned = fmt::format("plan \"{}\" zooms [{}] skipped {} clicks {} nolog {}", plan->summary, zooms, plan->skipped,
                          plan->clicks, plan->nolog);
  }
  return fmt::format("auto-zoom {} level {:.2f} sensitivity {} preset {} {}", open ? "open" : "closed", level,
                     sensitivity_word(sensitivity), preset, planned);
}

// The refusal, commands and summary are worked out from the same engine plan, so they agree with
// the zooms and counts copied beside them.
ZoomPlan zoom_plan(const AutoZoomPlan& plan) {
  ZoomPlan out;
  out.refusal = corvelin::auto_zoom::refusal(plan);
  out.commands = corvelin::auto_zoom::commands(plan);
  out.summary = corvelin::auto_zoom::summary(plan);
  for (const AutoZoom& zoom : plan.zooms)
    out.zooms.push_back(PlannedZoom{zoom.range.start, zoom.range.duration, zoom.center.x, zoom.center.y});
  out.skipped = plan.skipped;
  out.clicks = plan.clicks;
  out.nolog = static_cast<std::int64_t>(plan.without_log.size());
  return out;
}

// Maps by name between two separate enums; whatever is neither low nor high goes to the planner as
// medium.
AutoZoomSettings zoom_settings(const AutoZoomPanel& panel) {
  const Sensitivity sensitivity = panel.sensitivity == ZoomSensitivity::low    ? Sensitivity::low
                                  : panel.sensitivity == ZoomSensitivity::high ? Sensitivity::high
                                                                               : Sensitivity::medium;
  return AutoZoomSettings{panel.level, sensitivity};
}

namespace auto_zoom {

std::string level_label(double level) {
  if (!std::isfinite(level)) return fmt::format("{}\u00d7", level);
  // Takes the whole-number form for levels a rounding error away from one, such as 3.0000000001.
  if (std::abs(level - std::round(level)) < 1e-9) return fmt::format("{:.0f}\u00d7", level);
  // Trailing zeros go, and a point left bare with them: 1.999 reads 2×, not 2.×.
  return shortest(level) + "\u00d7";
}

}  // namespace auto_zoom

}  // namespace corvelin::app::timeline
