/*
 * Holds the arithmetic behind the side columns: limits on panel widths, widths taken from drags,
 * and the state of an animation at a given elapsed time. Results depend on the arguments alone,
 * and input that is not finite is replaced or refused before it can reach layout.
 */
#include "app/editor/rooms/side_widths.h"

#include <algorithm>
#include <cmath>

#include "app/shell/model/motion.h"

namespace corvelin::app::editor {
namespace {

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// NaN needs its own test because std::clamp would hand it back; infinities clamp to 300 or 560.
float agent_clamp(float chosen) {
  if (std::isnan(chosen)) return 340;
  return std::clamp(chosen, 300.0f, 560.0f);
}

float agent_room(float window_width, float library_term, float inspector) {
  const float room = finite_or(window_width, 0) - kRailWidth - finite_or(library_term, 0) - kViewerMinimum -
                     finite_or(inspector, kInspectorStart);
  // A window too narrow for everything still yields 300, so the panel never drops below its
  // minimum.
  return std::clamp(finite_or(room, 300), 300.0f, 560.0f);
}

// A choice of 500 in a room of 420 gives 420.
float agent_width(float chosen, float room) { return std::min(agent_clamp(chosen), agent_clamp(room)); }

std::optional<float> library_dragged(float pointer, float left) {
  const float width = pointer - left;
  if (!std::isfinite(width)) return std::nullopt;
  return std::clamp(width, 180.0f, 460.0f);
}

std::optional<float> agent_dragged(float pointer, float left, float right, bool on_left, float room) {
  const float width = on_left ? pointer - left : right - pointer;
  if (!std::isfinite(width)) return std::nullopt;
  return std::min(agent_clamp(width), agent_clamp(room));
}

namespace {

float progress(std::chrono::nanoseconds elapsed, bool reduced) {
  // After 80 ms progress is 0.25 normally and about 0.67 when reduced.
  const double duration = reduced ? 0.12 : 0.32;
  return static_cast<float>(std::clamp(std::chrono::duration<double>(elapsed).count() / duration, 0.0, 1.0));
}

}  // namespace

Entrance agent_entrance(std::optional<std::chrono::nanoseconds> elapsed, bool reduced) {
  if (!elapsed) return {};
  const float u = progress(*elapsed, reduced);
  // Reduced motion fades without any sideways offset.
  if (reduced) return {0, u};
  const float eased = motion::ease_out_cubic(u);
  return {32 * (1 - eased), eased};
}

ShellSlide shell_slide(float from, float target, std::optional<std::chrono::nanoseconds> elapsed, bool reduced,
                       bool opening) {
  ShellSlide slide;
  slide.width = target;
  if (!elapsed) return slide;
  const float t = progress(*elapsed, reduced);
  slide.running = t < 1;
  // A start taken from a width a settings file held may be anything: the slide then starts at its target.
  if (!std::isfinite(from)) from = target;
  if (!reduced) {
    // Starts at from when t is 0 and lands on target when t is 1, in either direction.
    slide.width = from + (target - from) * motion::ease_out_cubic(t);
  } else if (opening) {
    slide.opacity = t;
  }
  return slide;
}

// Repeats library_shell's slide calculation without clearing the start, so it can be asked at any
// time.
float library_width_now(const library_view::LibraryUi& library, library_view::Instant now, bool reduced) {
  const float target = library.folded ? 0 : library_width(library.width);
  const std::optional<std::chrono::nanoseconds> elapsed =
      library.fold_start
          ? std::optional(std::chrono::duration_cast<std::chrono::nanoseconds>(now - *library.fold_start))
          : std::nullopt;
  return shell_slide(library.fold_from, target, elapsed, reduced, !library.folded).width;
}

}  // namespace corvelin::app::editor
