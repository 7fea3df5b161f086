/*
 * Maps the recording state to what the panel shows, and picks the origin of its window. View::of
 * visits the state variant, fills a Shown row and spreads it over the five faces, the clock and
 * the live flag; describe then prints that view as one line. place works apart from the view, on
 * the saved origin and the display list. The functions share no state, so they can be called in
 * any order.
 */
#include "app/take_panel/take_panel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::take_panel {
namespace {

// Joins several lambdas into one callable for std::visit. With no generic lambda among them, a new
// alternative in PanelState fails to compile until it gets its own row.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The parts of the panel that vary with the state; Room and Close are enabled in each state and so
// have no field here.
struct Shown {
  const char* first;
  bool first_enabled;
  const char* second;
  bool second_enabled;
  bool marker;
  std::string time;
  bool live;
};

}  // namespace

const char* identifier(PanelButton button) {
  switch (button) {
    case PanelButton::Record: return "panel-record";
    case PanelButton::Pause: return "panel-pause";
    case PanelButton::Marker: return "panel-marker";
    case PanelButton::Room: return "panel-room";
    case PanelButton::Close: return "panel-close";
  }
  // Reached only by a value outside the enum, which then reads as the record button.
  return "panel-record";
}

std::string running_time(double elapsed) {
  // Negative and undefined times read as 0; absurdly long ones are held where the count stays exact.
  const double seconds = std::isfinite(elapsed) && elapsed > 0 ? std::min(elapsed, 1e12) : 0.0;
  const auto s = static_cast<std::uint64_t>(seconds);
  // Whole seconds are cut off, not rounded: 3661.5 gives s = 3661, then 1 hour, 61 % 60 = 1 minute
  // and 1 second, "1:01:01".
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

View View::of(const PanelState& state) {
  const Shown shown =
      std::visit(Overloaded{
                     [](const Idle&) { return Shown{"Record", true, "Pause", false, false, "0:00", false}; },
                     [](const Counting& c) {
                       return Shown{"Cancel", true, "Pause", false, false, fmt::format("{}", c.seconds_left), false};
                     },
                     [](const Recording& r) {
                       // Pausing changes the second label to Resume, disables the marker and
                       // clears live, while the clock keeps the elapsed time.
                       return r.paused ? Shown{"Stop", true, "Resume", true, false, running_time(r.elapsed), false}
                                       : Shown{"Stop", true, "Pause", true, true, running_time(r.elapsed), true};
                     },
                     [](const Busy&) { return Shown{"Record", false, "Pause", false, false, "0:00", false}; },
                 },
                 state);
  View view;
  // Faces stand in the order of the PanelButton values, so a face's index equals its button's
  // number. A button keeps its identity when its label changes: Cancel and Stop are still
  // PanelButton::Record.
  view.faces = {Face{shown.first, shown.first_enabled, PanelButton::Record},
                Face{shown.second, shown.second_enabled, PanelButton::Pause},
                Face{"Marker", shown.marker, PanelButton::Marker}, Face{"Room", true, PanelButton::Room},
                Face{"Close", true, PanelButton::Close}};
  view.time = shown.time;
  view.live = shown.live;
  return view;
}

std::string View::describe() const {
  std::string faces_text;
  for (const Face& face : faces) {
    if (!faces_text.empty()) faces_text += ' ';
    // An asterisk after the identifier marks a disabled face.
    faces_text += fmt::format("{}{}=\"{}\"", identifier(face.button), face.enabled ? "" : "*", face.label);
  }
  return fmt::format("[{}] time {} live {}", faces_text, time, live);
}

std::pair<double, double> place(const std::optional<std::pair<double, double>>& saved,
                                const std::vector<Frame>& displays) {
  if (saved && std::isfinite(saved->first) && std::isfinite(saved->second)) {
    // A point a sixth of the way across the panel and halfway down says which display it is on.
    const double px = saved->first + kPanelWidth / 6;
    const double py = saved->second + kPanelHeight / 2;
    for (const Frame& d : displays) {
      // The far edges are excluded, so two displays side by side don't both claim the shared edge.
      // The origin is then clamped: x = 1800 on a 1920 wide display becomes 1920 - 368 = 1552. The
      // max with 0 keeps the upper bound from falling below the lower one, which std::clamp does
      // not allow.
      if (px >= d.x && px < d.x + d.width && py >= d.y && py < d.y + d.height)
        return {std::clamp(saved->first, d.x, d.x + std::max(d.width - kPanelWidth, 0.0)),
                std::clamp(saved->second, d.y, d.y + std::max(d.height - kPanelHeight, 0.0))};
    }
  }
  if (!displays.empty()) {
    const Frame& first = displays.front();
    // Centred across the first display, or at its left edge when the display is narrower than the
    // panel.
    return {first.x + std::max((first.width - kPanelWidth) * 0.5, 0.0), first.y + 36};
  }
  return {200, 36};
}

}  // namespace corvelin::app::take_panel
