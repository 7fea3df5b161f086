/*
 * Turns the viewer's state into the words and flags it shows. The functions are pure: they take
 * values, keep nothing and touch no widget, so they can be tested without a window. before_overlay
 * decides whether the Before layer appears and has before_label word it, and picture_description
 * builds on rate_text.
 */
#include "app/editor/viewer/viewer_texts.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "media/plan/render_error.h"

namespace corvelin::app::editor {

std::string stage_message(const std::optional<std::string>& build_error) {
  if (!build_error) return "Building the picture…";
  return fmt::format("The picture didn't build: {}", *build_error);
}

bool empty_timeline(const std::optional<std::string>& build_error) {
  // Compares with the error's own text, so a reworded error still matches, but one with a prefix
  // doesn't.
  return build_error && *build_error == render::RenderError{render::RenderError::EmptyTimeline{}}.text();
}

std::string rate_text(FrameRate rate) {
  double fps = rate.denominator != 0 ? static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator) : 0;
  if (!std::isfinite(fps)) fps = 0;
  const double whole = std::round(fps);  // halves away from zero
  // 25.004 gives "25 fps" and 25.006 gives "25.01 fps". A tiny negative rate rounds to minus zero,
  // which is replaced so no sign is printed.
  if (std::fabs(fps - whole) <= 0.005) return fmt::format("{} fps", display_double_text(whole == 0 ? 0.0 : whole));
  return fmt::format("{:.2f} fps", fps);
}

std::string picture_description(double width, double height, FrameRate rate) {
  return fmt::format("{}×{} · {}", display_double_text(width), display_double_text(height), rate_text(rate));
}

std::string before_label(std::string_view title, bool frame_ready, const std::optional<std::string>& error) {
  if (frame_ready) return fmt::format("Before: {}", title);
  if (!error) return "Before: rendering the frame…";
  return fmt::format("Before isn't available: {}", *error);
}

std::optional<BeforeOverlay> before_overlay(const BeforeAsk& ask) {
  if (!ask.open || !ask.before_chosen || !ask.selected) return std::nullopt;
  for (const BeforeAsk::Change& change : ask.changes) {
    if (change.id != *ask.selected) continue;
    // An unset frame_for equals no id, so it counts as not ready.
    const bool ready = ask.frame_for == change.id;
    return BeforeOverlay{before_label(change.title, ready, ask.error), ready};
  }
  return std::nullopt;
}

}  // namespace corvelin::app::editor
