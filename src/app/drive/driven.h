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
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/drive/script.h"
#include "core/result.h"
#include "ui/style/geometry.h"
#include "ui/window/hitbox.h"
#include "ui/window/window_list.h"

namespace corvelin::app::drive {

// A point of the main window, in window points from its top-left corner.
struct Spot {
  double x = 0;
  double y = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

// Why a press where a target was located would not land on it.
enum class Miss {
  outside,  // the point is outside the target's window
  covered,  // something drawn over the target holds the pointer there, or its ancestors' clips cut it off there
};
// "outside the window", "covered"
std::string_view words(Miss miss);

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
  // Why a press at the point, where `locate` put the target, would not land on it; none when it lands (or
  // nothing tells otherwise).
  virtual std::optional<Miss> misses(const At&, Spot) { return std::nullopt; }
  // The rectangle of the main window's element registered under the id, in window points; none without one.
  virtual std::optional<ui::Bounds> element_bounds(std::string_view) { return std::nullopt; }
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

// A window's frame on screen, as `misses` reads it.
struct Shown {
  ui::Size<float> size;                        // the window's, in points
  std::uint64_t frame = 0;                     // the frame's number
  std::span<const ui::HitboxRecord> hitboxes;  // in the order they were inserted: later ones lie above
};

// Whether a press at the point lands in the window and, for a named element, on the element: not when its mark's
// hitbox in the frame on screen is cut off there, or when a hitbox that occludes lies above the mark there and
// is not part of the element (one inside the element's bounds is taken as its own content). Without the mark's
// hitbox of that frame, or at a point off the element, only the window's edges count.
std::optional<Miss> misses(Spot spot, const Shown& shown, const ui::Bounds* element = nullptr,
                           const ui::Hitbox* mark = nullptr);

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
