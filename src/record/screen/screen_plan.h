#pragma once
// Planning a screen capture: what is recorded (a display, one window, or some applications on a display), which
// windows are kept out (above all the application's own), and at which size and rate pictures come. `plan`
// reads what the display can capture, waits briefly for windows still appearing, and answers the stream
// settings and the filter the screen feed starts its stream with.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "record/screen/x11_capture.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::screen {

namespace screen_target {
// `keep_out_processes`: processes whose every window the capture leaves out, each from the first picture it shows
// in (the application's own menus and tooltips, which no list of window ids can name in time).
struct Display {
  std::uint32_t display_id = 0;
  std::vector<std::uint32_t> keep_out;
  std::vector<std::int32_t> keep_out_processes = {};
  friend bool operator==(const Display&, const Display&) = default;
};
// A window capture keeps nothing out.
struct Window {
  std::uint32_t window_id = 0;
  friend bool operator==(const Window&, const Window&) = default;
};
// Only the windows of these processes on the display, less the kept-out ones among them.
struct Apps {
  std::uint32_t display_id = 0;
  std::vector<std::int32_t> apps;
  std::vector<std::uint32_t> keep_out;
  std::vector<std::int32_t> keep_out_processes = {};
  friend bool operator==(const Apps&, const Apps&) = default;
};
}  // namespace screen_target
using ScreenTarget = std::variant<screen_target::Display, screen_target::Window, screen_target::Apps>;

// The same target keeping out `ids` instead (and the same processes); a window target comes back unchanged.
ScreenTarget keeping_out(const ScreenTarget& target, const std::vector<std::uint32_t>& ids);

namespace content_scope {
struct All {
  friend bool operator==(const All&, const All&) = default;
};
struct OwnProcess {
  friend bool operator==(const OwnProcess&, const OwnProcess&) = default;
};
// This process is always added to the list.
struct Processes {
  std::vector<std::int32_t> pids;
  friend bool operator==(const Processes&, const Processes&) = default;
};
}  // namespace content_scope
using ContentScope = std::variant<content_scope::All, content_scope::OwnProcess, content_scope::Processes>;

// The content as the scope limits it.
Result<Content, std::string> read_content(const ContentScope& scope, XConnection& x);

// What the opener decides for a screen feed and its source.
struct ScreenSourceOptions {
  std::optional<std::uint64_t> bit_rate;  // bits per second; chosen from the size when absent
  ContentScope scope;
  std::optional<std::chrono::duration<double>> encode_delay;  // a pause before each picture is encoded
  double rate = 30;                                           // pictures per second
  double key_frame_interval = 1.0;                            // seconds between key frames
  std::uint64_t queue_depth = 3;                              // captured pictures that may wait for the encoder
  std::uint32_t max_side = 3840;                              // the picture's longest side in pixels
  bool shows_cursor = false;
  bool honour_key_requests = true;
  std::string display;  // the X display to record ("" for $DISPLAY)
};

struct ScreenPlan {
  StreamSettings settings;
  std::string size_note;  // how the size was chosen
  Filter filter;
};

Result<ScreenPlan, std::string> plan(const ScreenTarget& target, const ScreenSourceOptions& options);

// The pixel size of a picture of w × h points at `scale`: never below 2 × 2, even, and the longest side at most
// `max_side`, scaling down only.
std::pair<std::uint32_t, std::uint32_t> pixel_size(double w, double h, double scale, std::uint32_t max_side);
// The frame interval of a rate, brought into 1 to 240 pictures a second: 1/round(r) for a whole rate, else
// 1000/round(r × 1000).
FrameInterval frame_interval_of(double rate);

// The kept-out windows that the content doesn't list although they are on screen.
std::vector<std::uint32_t> missing_kept_out(const std::vector<std::uint32_t>& keep_out, const Content& content,
                                            XConnection& x);

// The application's own windows as screen captures care.
struct OwnWindows {
  std::optional<std::uint32_t> overlay;          // the annotation overlay panel
  std::optional<std::uint32_t> overlay_display;  // present exactly when `overlay` is
  std::set<std::uint32_t> windows;               // the application's window and the overlay panel

  static OwnWindows of(std::optional<std::uint32_t> app_window,
                       std::optional<std::pair<std::uint32_t, std::uint32_t>> overlay);
  friend bool operator==(const OwnWindows&, const OwnWindows&) = default;
};

// What a recording of a display keeps out: the own windows without the overlay, whose ink belongs in it.
std::vector<std::uint32_t> recording_kept_out(const OwnWindows& own);
// What the annotation preview of a display leaves out: the own windows, except the overlay on that display
// unless `keep_overlay_out`.
std::vector<std::uint32_t> excluded_window_list(std::uint32_t display_id, bool keep_overlay_out, const OwnWindows& own);

}  // namespace corvelin::record::screen
