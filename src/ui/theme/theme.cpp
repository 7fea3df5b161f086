/*
 * Keeps one theme in the application's global state and hands it out by reference. Views reach it
 * through the application or through their window, and a null window gets a constant dark theme
 * instead. Replacing the theme overwrites the held value and then refreshes the application's
 * windows, so their next frame reads the new colours.
 */
#include "ui/theme/theme.h"

#include <utility>

#include "ui/core/app.h"
#include "ui/window/window.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

// Wrapped so that the application's theme starts dark; a plain Theme has no colours of its own
// until dark() fills them in.
struct HeldTheme {
  Theme theme = Theme::dark();
};

}  // namespace

Theme Theme::dark() {
  Theme t;
  t.background = rgb(0x0C0C0E);
  t.foreground = rgb(0xFAFAFA);
  t.muted = rgb(0x27272A);
  t.muted_foreground = rgb(0xA1A1AA);
  t.border = rgb(0x27272A);
  t.input = rgb(0x27272A);
  t.popover = rgb(0x18181B);
  t.popover_foreground = rgb(0xFAFAFA);
  t.accent = rgb(0x27272A);
  t.accent_foreground = rgb(0xFAFAFA);
  t.selection = rgb(0x1E40AF);
  t.caret = rgb(0xFAFAFA);
  t.ring = rgb(0x71717A);
  t.secondary = rgb(0x27272A);
  t.secondary_hover = rgb(0x303033);
  t.secondary_active = rgb(0x3F3F46);
  t.secondary_foreground = rgb(0xFAFAFA);
  t.list = rgb(0x0C0C0E);
  t.list_hover = rgb(0x1F1F22);
  t.list_active = rgb(0x27272A);
  t.list_active_border = rgb(0x3F3F46);
  t.drag_border = rgb(0x3B82F6);
  t.scrollbar = rgb(0x0C0C0E);
  t.scrollbar_thumb = rgb(0x3F3F46);
  t.scrollbar_thumb_hover = rgb(0x52525B);
  t.title_bar = rgb(0x0C0C0E);
  t.title_bar_border = rgb(0x27272A);
  t.sidebar = rgb(0x18181B);
  t.sidebar_border = rgb(0x27272A);
  t.primary = rgb(0xFAFAFA);
  t.primary_hover = rgb(0xE4E4E7);
  t.primary_active = rgb(0xD4D4D8);
  t.primary_foreground = rgb(0x18181B);
  return t;
}

const Theme& theme(App& app) { return app.global<HeldTheme>().theme; }

const Theme& theme(const Window* window) {
  // Static because a reference is returned, which must outlive the call.
  static const Theme defaults = Theme::dark();
  return window != nullptr ? theme(window->app()) : defaults;
}

void set_theme(App& app, Theme theme) {
  // Stored before the refreshes, so no window can redraw with the old colours.
  app.global<HeldTheme>().theme = std::move(theme);
  for (Window* window : windows(app)) window->refresh();
}

}  // namespace corvelin::ui
