#pragma once
// The floating take panel's model: what the panel shows for the recording state (five buttons, a clock and a live
// flag), the one-line read-out the scripted driver prints, and where the panel's window opens on the displays.
// Pure; the recording room draws the view, moves the window and carries out the presses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvelin::app::take_panel {

inline constexpr double kPanelWidth = 368;
inline constexpr double kPanelHeight = 52;

struct Idle {};
// Seconds left of the count-down before a take, raised to the next whole second.
struct Counting {
  std::uint32_t seconds_left = 3;
};
struct Recording {
  bool paused = false;
  double elapsed = 0;  // the recorder's running time in seconds
};
struct Busy {};
using PanelState = std::variant<Idle, Counting, Recording, Busy>;

enum class PanelButton : std::uint8_t { Record = 0, Pause = 1, Marker = 2, Room = 3, Close = 4 };

// "panel-record", "panel-pause", "panel-marker", "panel-room", "panel-close".
const char* identifier(PanelButton button);

struct Face {
  std::string label;
  bool enabled = false;
  PanelButton button = PanelButton::Record;

  friend bool operator==(const Face&, const Face&) = default;
};

struct View {
  std::array<Face, 5> faces;
  std::string time;
  bool live = false;  // a take runs and is not paused

  static View of(const PanelState& state);
  // "[panel-record=\"Record\" panel-pause*=\"Pause\" …] time 0:00 live false"
  std::string describe() const;
};

// "m:ss" below an hour, "h:mm:ss" from one on; a negative or undefined time reads as 0.
std::string running_time(double elapsed);

// The bounds of one display, y growing downwards, in the order the toolkit lists them.
struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The origin of the panel's window: where the person left it (kept wholly on the display it is mostly on), else
// near the top of the first display, else (200, 36).
std::pair<double, double> place(const std::optional<std::pair<double, double>>& saved,
                                const std::vector<Frame>& displays);

}  // namespace corvelin::app::take_panel
