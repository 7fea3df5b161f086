#pragma once
// How the helper's window is shaped for a placement, and the one-line record of a placement that
// CORVELIN_PROMPTER_DEBUG asks for.
//
// On this desktop the protocol's frames (top-left origin, y down) are already the window system's own
// coordinates, so a frame is set as it comes; the primary display's height is only reported.

#include <optional>
#include <string>

#include "prompter/model/placement.h"

namespace corvelin::prompter {

// The window's shape for a mode: floating is a normal window kept on top that can't be made smaller than
// 480 by 270; external is a frameless window kept on top, its minimum size left as it was.
struct WindowShape {
  bool frameless = false;
  bool on_top = true;
  std::optional<Frame> minimum;  // only width and height count

  friend bool operator==(const WindowShape&, const WindowShape&) = default;
};
WindowShape shape_for(PlaceMode mode);

// "Floating", "External"
std::string debug_text(PlaceMode mode);
// "Frame { x: 100.0, y: 50.0, width: 800.0, height: 450.0 }"
std::string debug_text(const Frame& frame);
// "Placement { mode: Floating, frame: Frame { ... } }"
std::string debug_text(const Placement& placement);

// "corvelin-prompter: placed {mode} at {placement} (window {frame set}, primary height {h}); now {frame read
// back, Some(...) or None}" and a line feed.
std::string placement_line(const Placement& placement, const Frame& set, double primary_height,
                           const std::optional<Frame>& now);

// Whether the placement line is printed: CORVELIN_PROMPTER_DEBUG is set, to any value, even an empty one.
bool placement_debug_enabled();

}  // namespace corvelin::prompter
