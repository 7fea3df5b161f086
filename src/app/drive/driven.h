#pragma once
// What the driver asks of the application model: its state dump, where a target is on screen, the
// viewer's picture, a press of the menu-bar item and a background update check. The editor answers; the
// runner never reaches into its state. Every call happens on the main thread with the model lent for that
// call alone, so a hook never overlaps a frame or another update.
//
// `locate` and `save_picture` also have pure forms here over what the model hands them, the layout of the
// last painted frame and the viewer's picture, so their rules hold whatever model fills them in.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/drive/script.h"
#include "core/result.h"
#include "ui/window/window_list.h"

namespace corvelin::app::drive {

// A point of the main window, in window points from its top-left corner.
struct Spot {
  double x = 0;
  double y = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

class Driven {
 public:
  virtual ~Driven() = default;

  // The whole state as one line.
  virtual std::string dump() = 0;
  // Where a pointer step at the target lands; none when the target is nowhere on screen.
  virtual std::optional<Spot> locate(const At& at) = 0;
  // The other window of the application the target lies in (a floating panel's element); none: the main one.
  virtual std::optional<ui::WindowHandle> window_of(const At&) { return std::nullopt; }
  // The centre of the floating take panel's control of that name, in the panel window's points, with that
  // window; none while the panel is not open or drew no such control.
  virtual std::optional<std::pair<Spot, ui::WindowHandle>> take_panel_control(std::string_view) { return std::nullopt; }
  // Writes the viewer's current picture to the file as PNG.
  virtual Result<void, std::string> save_picture(const std::filesystem::path& path) = 0;
  // Presses the menu-bar item's row with the key ("recording-room", "quit", ...).
  virtual Result<void, std::string> press_menu_bar(std::string_view key) = 0;
  virtual Result<void, std::string> check_updates_in_background() = 0;
};

// How the runner reaches the model: `f` runs with it, lent for that call, while the model exists; otherwise
// nothing runs and the error says why ("entity released" once the editor is gone).
using Lend = std::function<Result<void, std::string>(const std::function<void(Driven&)>& f)>;

// The timeline panel as last painted.
struct TimelineView {
  Spot origin;                 // its top-left corner
  double duration = 0;         // seconds
  double visible_width = 0;    // points
  std::optional<double> zoom;  // points per second, once the person zoomed
  double scroll = 0;           // seconds
  // The middle of the named track's row at t seconds, relative to the panel; none without such a track.
  std::function<std::optional<Spot>(std::string_view track, double t)> point_on;
};

struct TranscriptRow {
  double y = 0;  // in the pane, before scrolling
  std::uint64_t first_word = 0;
  std::uint64_t last_word = 0;
};

// The transcript pane as last laid out.
struct TranscriptView {
  Spot origin;                                    // its top-left corner
  std::vector<TranscriptRow> rows;                // top to bottom
  std::vector<double> word_x;                     // by word index, in the pane
  std::vector<std::optional<double>> word_width;  // measured widths by word index
  std::uint64_t word_count = 0;
  double scroll = 0;  // points
};

// What `locate` looks at. The timeline and the transcript are there only while a project is open.
struct Layout {
  const NamedMarks* marks = nullptr;
  std::optional<TimelineView> timeline;
  std::optional<TranscriptView> transcript;
};

// The timeline's points per second and scroll offset: the fit scale shows the whole duration (and 2 %
// more, at least one second) in the visible width, at most 240 points a second; a zoom the person set
// counts when it is larger; the scroll never runs past the end.
struct TimelineScale {
  double points_per_second = 1;
  double scroll = 0;
};
TimelineScale timeline_scale(const TimelineView& timeline);

std::optional<Spot> locate(const At& at, const Layout& layout);

// The viewer's picture: premultiplied 8-bit RGBA, rows top first.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Writes the picture as PNG over whatever file is at the path (its folder must exist): "no picture on
// screen" without one, else the writer's own words.
Result<void, std::string> save_picture(const std::optional<Picture>& picture, const std::filesystem::path& path);

}  // namespace corvelin::app::drive
