#pragma once
// The look every window of the application shares: the colour roles of the ready-made components, the
// interface and monospace font families, and whether motion is reduced. One theme per application,
// dark by default; `set_theme` replaces it and redraws every window.

#include <string>

#include "ui/style/colour.h"

namespace corvelin::ui {

class App;
class Window;

struct Theme {
  Hsla background;
  Hsla foreground;
  Hsla muted;
  Hsla muted_foreground;
  Hsla border;
  Hsla input;
  Hsla popover;
  Hsla popover_foreground;
  Hsla accent;
  Hsla accent_foreground;
  Hsla selection;
  Hsla caret;
  Hsla ring;
  Hsla secondary;
  Hsla secondary_hover;
  Hsla secondary_active;
  Hsla secondary_foreground;
  Hsla list;
  Hsla list_hover;
  Hsla list_active;
  Hsla list_active_border;
  Hsla drag_border;
  Hsla scrollbar;
  Hsla scrollbar_thumb;
  Hsla scrollbar_thumb_hover;
  Hsla title_bar;
  Hsla title_bar_border;
  Hsla sidebar;
  Hsla sidebar_border;
  Hsla primary;
  Hsla primary_hover;
  Hsla primary_active;
  Hsla primary_foreground;

  std::string font_family;       // empty: the system's interface font
  std::string mono_font_family;  // empty: the system's monospace font
  // Kept for views that animate; no piece of the toolkit animates by itself.
  bool reduce_motion = false;

  // The components' dark-mode values.
  static Theme dark();

  friend bool operator==(const Theme&, const Theme&) = default;
};

// The application's theme.
const Theme& theme(App& app);
// The theme of the window's application, or the dark defaults when drawn without a window.
const Theme& theme(const Window* window);

// Replaces the theme and redraws every window of the application.
void set_theme(App& app, Theme theme);

}  // namespace corvelin::ui
