/*
 * Keeps the Library panel's tab, fold, width and sub-tab choices, and works out where the rail's
 * marker is drawn. The marker is computed from a stored start place, a start instant and the time
 * passed in, so no per-frame state is stepped. Its target follows from the current tab and fold,
 * so whatever changes those must first read the marker as drawn and then store that as the new
 * start. Clicks and the window-fit rule also restart the fold animation from the width shown.
 */
#include "app/library_ui/library_ui.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell/model/motion.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

namespace {

// Indexed by the tab's enum value, so the entries must stay in the order of the enumerators.
constexpr std::array<std::string_view, 7> kPlaceholders{
    "Search clips and what's said", "Find a word", "Search styles", "Search effects", "Search graphics",
    "Search music and sounds",      "Search kits"};

constexpr std::chrono::duration<double> kMarker{0.24};
constexpr std::chrono::duration<double> kReduced{0.12};

std::size_t tab_index(Tab tab) { return static_cast<std::size_t>(tab); }

}  // namespace

std::string_view library_tab_name(Tab tab) { return library_tabs::tab_label(tab); }

std::string_view default_group(Tab tab) {
  const auto subs = library_tabs::sub_tabs(tab);
  return subs.empty() ? std::string_view() : subs.front();
}

std::string_view search_placeholder(Tab tab) {
  return tab_index(tab) < kPlaceholders.size() ? kPlaceholders[tab_index(tab)] : std::string_view();
}

// Audio, at index 5, gives 20 + 44 * 5 = 240.
float marker_y(Tab tab) { return 20.0f + 44.0f * static_cast<float>(tab_index(tab)); }

Tab rail_step(std::optional<Tab> focused, Tab shown, int step) {
  if (!focused) return shown;
  const int count = static_cast<int>(library_tabs::kTabs.size());
  // The remainder of a negative number is negative in C++, so the count is added before the second
  // remainder: from index 0 a step of -1 gives -1, then 6.
  const int next = ((static_cast<int>(tab_index(*focused)) + step) % count + count) % count;
  return library_tabs::kTabs[static_cast<std::size_t>(next)];
}

LibraryUi LibraryUi::create(bool folded, Tab group, std::optional<double> width) {
  LibraryUi ui;
  ui.folded = folded;
  ui.group = group;
  // An infinite width is dropped here like NaN, while 1000 is held to 460.
  if (width && std::isfinite(*width)) ui.width = std::clamp(*width, 180.0, 460.0);
  return ui;
}

float library_width(std::optional<double> stored) {
  // Only NaN needs the fallback, since the clamp brings an infinite value to the nearer end.
  if (!stored || std::isnan(*stored)) return 276;
  return static_cast<float>(std::clamp(*stored, 180.0, 460.0));
}

RailMarker LibraryUi::marker_now(Instant now, bool reduced) const {
  const float target_y = marker_y(group);
  const float target_opacity = folded ? 0.0f : 0.85f;
  // The start instant stays set after an animation ends; from then on t is held at 1 and the
  // target is given.
  if (!marker_started) return RailMarker{target_y, target_opacity, false};
  const double length = (reduced ? kReduced : kMarker).count();
  // A clock that went back counts as the animation's start.
  const double elapsed = std::max(std::chrono::duration<double>(now - *marker_started).count(), 0.0);
  const float t = static_cast<float>(std::min(elapsed / length, 1.0));
  const bool moving = elapsed / length < 1;
  if (reduced) {
    // With reduced motion the marker jumps, so at a new place it fades in from nothing; at the
    // same place, as when folding, it fades on from its stored opacity.
    const float from = marker_from_y == target_y ? marker_from_opacity : 0.0f;
    return RailMarker{target_y, std::clamp(from + (target_opacity - from) * t, 0.0f, 1.0f), moving};
  }
  // The y is left unclamped because the easing runs past the target before it settles.
  const float y = marker_from_y + (target_y - marker_from_y) * motion::ease_out_back(t);
  const float opacity =
      std::clamp(marker_from_opacity + (target_opacity - marker_from_opacity) * motion::ease_out_cubic(t), 0.0f, 1.0f);
  return RailMarker{y, opacity, moving};
}

// Call this before the tab or fold changes, because marker_now aims at the current ones.
void LibraryUi::restart_marker(Instant now, bool reduced) {
  const RailMarker at = marker_now(now, reduced);
  marker_from_y = at.y;
  marker_from_opacity = at.opacity;
  marker_started = now;
}

RailClick LibraryUi::click(Tab tab, float shown, Instant now, bool reduced) {
  const RailMarker marker = marker_now(now, reduced);
  const Tab before = group;
  RailClick result = RailClick::Switched;
  // The fold is tested first, so a click on a folded panel's own tab opens it.
  if (folded) {
    group = tab;
    folded = false;
    fold_from = shown;
    fold_start = now;
    result = RailClick::Opened;
  } else if (tab == group) {
    folded = true;
    fold_from = shown;
    fold_start = now;
    result = RailClick::Folded;
  } else {
    group = tab;
  }
  // The marker leaves from where it was drawn before the click changed its target.
  marker_from_y = marker.y;
  marker_from_opacity = marker.opacity;
  marker_started = now;
  // Folding or reopening on the same tab keeps the scroll position.
  if (tab != before) body_scroll.set_offset({0, 0});
  return result;
}

void LibraryUi::go_to(Tab tab, std::string_view sub_tab, Instant now, bool reduced) {
  if (tab != group) {
    restart_marker(now, reduced);
    body_scroll.set_offset({0, 0});
  }
  group = tab;
  const auto subs = library_tabs::sub_tabs(tab);
  // An unknown sub-tab is ignored, which leaves the tab's earlier choice in place.
  if (std::find(subs.begin(), subs.end(), sub_tab) != subs.end()) sub_tabs[tab] = std::string(sub_tab);
}

void LibraryUi::room_fold(bool fold, float shown, Instant now, bool reduced) {
  const RailMarker marker = marker_now(now, reduced);
  folded = fold;
  fold_from = shown;
  fold_start = now;
  marker_from_y = marker.y;
  marker_from_opacity = marker.opacity;
  marker_started = now;
}

bool LibraryUi::searching() const {
  if (!search_input) return false;
  return search_input->input.read([](const ui::TextInput& view) { return view.focused(); }).value_or(false);
}

std::optional<Tab> LibraryUi::focused_rail(const ui::Window& window) const {
  for (std::size_t i = 0; i < rail_focus.size() && i < library_tabs::kTabs.size(); ++i) {
    if (rail_focus[i].is_focused(window)) return library_tabs::kTabs[i];
  }
  return std::nullopt;
}

// A chosen sub-tab is returned as a view into the map's string, so it must not be kept across a
// change of that entry.
std::string_view LibraryUi::sub_tab_of(Tab tab) const {
  const auto found = sub_tabs.find(tab);
  return found != sub_tabs.end() ? std::string_view(found->second) : default_group(tab);
}

}  // namespace corvelin::app::library_view
