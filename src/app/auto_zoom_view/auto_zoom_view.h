#pragma once
// The Auto Zoom popover's arithmetic: which preset a level selects, the 0.05 steps of its stepper and when
// they are allowed, where the popover sits by the track headers' button, and its texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/style/geometry.h"

namespace corvelin::app::auto_zoom_view {

inline constexpr std::array<double, 5> kPresets{1.25, 1.5, 1.75, 2.0, 3.0};

// The first preset within 0.001 of the level; none when none is that close.
std::optional<double> selected_preset(double level);
// One 0.05 step down or up on the grid of multiples of 0.05, kept within 1.1 to 4.0.
double step_level(double level, bool up);
bool can_step_down(double level);
bool can_step_up(double level);

// The popover's left edge and its bottom edge's distance from the window's bottom, by the button's bounds
// ("auto-zoom"); a fixed place before the button was drawn.
struct Place {
  float left = 0;
  float bottom = 0;

  friend bool operator==(const Place&, const Place&) = default;
};
Place place(std::optional<ui::Bounds> anchor, float window_width, float window_height);

// "Add Zooms", "Add 1 Zoom", "Add {} Zooms".
std::string apply_label(std::size_t zooms);
// "{} screen take{} without a cursor log get{} none."
std::string without_log_note(std::int64_t takes);
// "Added {} zoom{}.", with " {} left out: a zoom is already there." when some were.
std::string added_text(std::size_t zooms, std::int64_t skipped);
// The preset's id part and chip label's number: its shortest decimal form ("1.25", "2").
std::string shortest(double preset);

}  // namespace corvelin::app::auto_zoom_view
