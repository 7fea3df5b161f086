#pragma once
// The connected displays, as the window system lists them now (the list follows displays plugged in
// or out without being asked). Bounds are in logical points of the desktop, top-left origin, the same
// space window origins are in.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/style/geometry.h"

namespace corvelin::ui {

struct ConnectedDisplay {
  std::string name;  // the output's name, such as "HDMI-1"
  Bounds bounds;
  Bounds work_area;  // the bounds less the desktop's panels and docks
  float scale = 1;   // device pixels per point
  bool main = false;
  std::string maker;      // the monitor's maker and model as its EDID gives them; empty without
  std::string serial;     // the monitor's serial number; empty without
  std::size_t order = 0;  // its place in the system's own list

  friend bool operator==(const ConnectedDisplay&, const ConnectedDisplay&) = default;
};

// The main display first, then the others in the system's order; empty when there are none (or no
// application yet), and callers fall back to a place of their own.
std::vector<ConnectedDisplay> displays();
std::optional<ConnectedDisplay> main_display();

}  // namespace corvelin::ui
