#pragma once
// The recording room's brand kit for the next take, its hear-yourself monitor, its view and the floating
// take panel: the start values the settings give them. Following the kit and serving the monitor do nothing
// until the room is built.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "record/session/devices.h"

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::record {

// The kit a take is recorded with: none chosen, the plain look, or a kit by name.
struct KitChoice {
  enum class Kind { none, plain, named };
  Kind kind = Kind::none;
  std::string name;  // for a named kit

  friend bool operator==(const KitChoice&, const KitChoice&) = default;
};

struct RoomKit {
  KitChoice choice;
  bool overlays = true;
  std::shared_ptr<KitLibrary> library;  // none when the kit library didn't open
  std::optional<std::string> note;      // the last room kit note the room shows
};

struct MonitorUi {
  bool monitor = false;
  bool chain = true;
  bool denoise = true;
};

enum class MeterStyle { essentials, console, full };

struct RecRoomUi {
  MeterStyle meter = MeterStyle::essentials;  // the level shown, or being slid to
  // The level slide: the level it started from and when (none: no slide runs), and its frame counters,
  // which cover the whole run.
  MeterStyle from = MeterStyle::essentials;
  std::optional<std::chrono::steady_clock::time_point> slide_start;
  std::optional<std::chrono::steady_clock::time_point> slide_frame_at;
  std::uint64_t slides = 0;
  std::uint64_t slide_frames = 0;
  std::uint64_t late_slide_frames = 0;
  double worst_slide_ms = 0;
  // The room's device listing: started by its first frame on a background task, `listed` once one finished.
  bool listed = false;
  bool listing = false;
  std::optional<corvelin::record::session::Devices> devices;
  // How the devices are listed; empty: the system's displays, windows, cameras and microphones.
  std::function<corvelin::record::session::Devices()> lister;
};

struct TakePanelUi {
  bool shown = false;
};

// Follows the chosen kit (its fonts and colours to the prompter).
void follow_room_kit(RoomKit& kit);
// Starts, updates or stops the monitor.
void monitor_tick(MonitorUi& monitor);

}  // namespace corvelin::app::record
