#pragma once
// The widths of the Editing room's side panels: the library panel's and the agent panel's, from what the
// user stored (none or not a number before the first drag, or anything a settings file held) and the
// room the window leaves them. Every result is a finite number, so layout never sees a NaN width.

#include <chrono>
#include <cstddef>
#include <optional>

#include "app/library_ui/library_ui.h"

namespace corvelin::app::editor {

using library_view::kRailWidth;
inline constexpr float kViewerMinimum = 320;
inline constexpr float kInspectorStart = 300;  // the inspector column before its first layout

using library_view::library_width;

// A width within 300..560; 340 when not a number.
float agent_clamp(float chosen);

// The room left to the agent panel beside the rail, the library (0 while folded), 320 px of viewer and
// the inspector, within 300..560; a term that is not a number drops out.
float agent_room(float window_width, float library_term, float inspector);

// The agent panel's width: the clamped choice, but never wider than the room.
float agent_width(float chosen, float room);

// The library width a drag of its edge to `pointer` gives a shell whose left edge is at `left`: 180..460;
// none for a pointer that is not a number.
std::optional<float> library_dragged(float pointer, float left);

// The agent width a drag of its inner edge to `pointer` gives a shell spanning `left`..`right` on that side:
// 300..560 and no more than the room; none for a pointer that is not a number.
std::optional<float> agent_dragged(float pointer, float left, float right, bool on_left, float room);

// The agent panel coming in: it slides 32 px from the window's edge to its place while it fades in (under
// reduced motion it only fades), `elapsed` into the animation.
struct Entrance {
  float slide = 0;
  float opacity = 1;
};
Entrance agent_entrance(std::optional<std::chrono::nanoseconds> elapsed, bool reduced);

// A side shell sliding from `from` to `target` `elapsed` into its animation (0.32 s eased out, or under
// reduced motion a jump with only the opacity following, over 0.12 s).
struct ShellSlide {
  float width = 0;
  float opacity = 1;
  bool running = false;  // ask for the next frame
};
ShellSlide shell_slide(float from, float target, std::optional<std::chrono::nanoseconds> elapsed, bool reduced,
                       bool opening);

// The width the library's shell shows at `now`: its fold animation's, else 0 folded or the stored width.
float library_width_now(const library_view::LibraryUi& library, library_view::Instant now, bool reduced);

}  // namespace corvelin::app::editor
