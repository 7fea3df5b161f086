#pragma once
// What an X display says can be captured: its monitors (RandR 1.5), the windows on screen with their owners,
// and the applications those windows belong to. Windows come from the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING, bottom first) with their process (_NET_WM_PID), title (_NET_WM_NAME, else
// WM_NAME) and class (WM_CLASS, which stands for the application's name and identifier); without a window
// manager, from the mapped children of the root in stacking order. Positions and sizes are pixels: X has no
// points, so every display's scale is 1.
//
// Windows may vanish between listing and reading; they are left out, never a failure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "core/result.h"
#include "record/screen/x11_connection.h"

namespace corvelin::record::screen {

// One monitor. Its id is the XID of its first output, or its name atom when it has none (a monitor a client
// set up over part of an output).
struct ScDisplay {
  Rect frame;  // in root pixels
  std::uint32_t id = 0;
  friend bool operator==(const ScDisplay&, const ScDisplay&) = default;
};

struct ScWindow {
  std::optional<std::string> title;
  std::optional<std::string> bundle;    // the class name of WM_CLASS
  std::optional<std::string> app_name;  // the same: X keeps no other name of an application
  std::optional<std::int32_t> owner_pid;
  Rect frame;  // the window's inside, in root pixels
  std::uint32_t id = 0;
  bool on_screen = false;
  friend bool operator==(const ScWindow&, const ScWindow&) = default;
};

struct ScApplication {
  std::string bundle;  // empty when its windows have no class
  std::int32_t pid = 0;
  friend bool operator==(const ScApplication&, const ScApplication&) = default;
};

struct Content {
  std::vector<ScDisplay> displays;
  std::vector<ScWindow> windows;
  std::vector<ScApplication> applications;  // one for each process that owns a listed window, first seen first

  // Everything on screen.
  static Result<Content, std::string> all(XConnection& x);
  // Only this process's windows and application.
  static Result<Content, std::string> current_process(XConnection& x);
  // Keeps the windows whose owner is in the list (windows without one go) and the applications in it;
  // displays stay; the order doesn't change.
  void keep_only_processes(const std::vector<std::int32_t>& pids);

  friend bool operator==(const Content&, const Content&) = default;
};

// The windows that belong to any of the applications: the same process, or the same non-empty class.
std::vector<ScWindow> windows_of(const std::vector<ScWindow>& windows, const std::vector<ScApplication>& apps);

// The monitors, in the server's order; without RandR 1.5, the whole screen as one display with the root's id.
Result<std::vector<ScDisplay>, XFailure> monitors(XConnection& x);
std::optional<ScDisplay> find_display(const std::vector<ScDisplay>& displays, std::uint32_t id);

// X has no points: always 1.
double display_scale(std::uint32_t id);
// At most 32 display ids; none when the monitors can't be read.
std::vector<std::uint32_t> online_displays(XConnection& x);
// Whether the display is among the monitors; true when they can't be read.
bool display_online(XConnection& x, std::uint32_t id);
// The refresh rate of the display's mode (dot clock ÷ (htotal × vtotal)); none when the display has no output,
// no mode or no timings (virtual servers report none).
std::optional<double> refresh_rate(XConnection& x, std::uint32_t id);

// Whether the server still knows the window; true when it doesn't answer in time.
bool window_known(XConnection& x, std::uint32_t id);
// Whether the window is mapped and visible; none when the server doesn't know it.
std::optional<bool> window_viewable(XConnection& x, std::uint32_t id);
// The window's ancestor that is a child of the root (the window manager's frame, or the window itself); none
// when the window is gone or is the root.
std::optional<std::uint32_t> top_level_of(XConnection& x, std::uint32_t id);

// A property read with the bounded wait, at most `max_bytes` of it; none when it is missing or unreadable.
struct PropertyValue {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::vector<std::uint8_t> bytes;
};
std::optional<PropertyValue> read_property(XConnection& x, std::uint32_t window, xcb_atom_t property,
                                           std::uint32_t max_bytes);

}  // namespace corvelin::record::screen
