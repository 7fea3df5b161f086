#pragma once
// What a window is opened with. Two kinds: the normal window, decorated by the window manager, and the
// pop-up, a small frameless tool window that floats above the others and never takes the keyboard
// (a press on it does not bring the application forward); it is moved by a grip of its own
// (`start_window_move`, ui/desktop/window_calls.h).
//
// Positions are in logical points of the desktop, origin at the top left of the main display, like
// the displays' bounds (ui/platform/displays.h).

#include <optional>
#include <string>

#include "ui/core/host_clock.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

enum class WindowKind { normal, popup };

struct WindowOptions {
  std::string title{};
  Size<float> size{1280, 800};  // logical pixels, without the window manager's frame
  // The least size a resizable window may be given; a side of 0 leaves that side free.
  std::optional<Size<float>> min_size{};
  // The frame's top-left corner; none: centred on the main display.
  std::optional<Point> origin{};
  WindowKind kind = WindowKind::normal;
  // Kept above other windows (a pop-up always is).
  bool on_top = false;
  // Takes the keyboard when shown (a pop-up never does).
  bool focus = true;
  // `open_window` shows it at once; a window made otherwise is shown by its owner.
  bool show = true;
  bool resizable = true;
  bool minimizable = true;
  // Shown on every virtual desktop, so switching desktops never leaves it behind (X11: sticky).
  bool every_desktop = false;
  // A helper's window: the window manager's utility type, kept off the taskbar (X11).
  bool utility = false;
  Delay min_frame_interval{};  // 0: as often as the display refreshes
};

}  // namespace corvelin::ui
