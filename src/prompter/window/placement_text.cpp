/*
 * Picks the window's shape for a placement mode and builds the debug record of a placement. The
 * text is composed from the inside out: placement_line calls the debug_text overloads, and the
 * numbers all go through append_debug_double, so they share one notation. Nothing is printed here.
 */
#include "prompter/window/placement_text.h"

#include <cstdlib>

#include "core/json/number_text.h"

namespace corvelin::prompter {

WindowShape shape_for(PlaceMode mode) {
  // No minimum at all, which is not the same as a minimum of zero.
  if (mode == PlaceMode::external) return WindowShape{true, true, std::nullopt};
  return WindowShape{false, true, Frame{0, 0, 480, 270}};
}

std::string debug_text(PlaceMode mode) { return mode == PlaceMode::external ? "External" : "Floating"; }

std::string debug_text(const Frame& frame) {
  std::string out = "Frame { x: ";
  append_debug_double(out, frame.x);
  out += ", y: ";
  append_debug_double(out, frame.y);
  out += ", width: ";
  append_debug_double(out, frame.width);
  out += ", height: ";
  append_debug_double(out, frame.height);
  out += " }";
  return out;
}

std::string debug_text(const Placement& placement) {
  return "Placement { mode: " + debug_text(placement.mode) + ", frame: " + debug_text(placement.frame) + " }";
}

std::string placement_line(const Placement& placement, const Frame& set, double primary_height,
                           const std::optional<Frame>& now) {
  // The mode appears twice, first alone and then inside the placement's own text.
  std::string out = "corvelin-prompter: placed " + debug_text(placement.mode) + " at " + debug_text(placement) +
                    " (window " + debug_text(set) + ", primary height ";
  append_debug_double(out, primary_height);
  out += "); now ";
  out += now ? "Some(" + debug_text(*now) + ")" : std::string("None");
  out += '\n';
  return out;
}

// Reads the environment on each call, so a change shows at the next one.
bool placement_debug_enabled() { return std::getenv("CORVELIN_PROMPTER_DEBUG") != nullptr; }

}  // namespace corvelin::prompter
