#pragma once
// The recording room's brand kit for the next take, its hear-yourself monitor, its view and the floating
// take panel: the start values the settings give them. Following the kit and serving the monitor do nothing
// until the room is built.

#include <memory>
#include <optional>
#include <string>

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
  MeterStyle meter = MeterStyle::essentials;
};

struct TakePanelUi {
  bool shown = false;
};

// Follows the chosen kit (its fonts and colours to the prompter).
void follow_room_kit(RoomKit& kit);
// Starts, updates or stops the monitor.
void monitor_tick(MonitorUi& monitor);

}  // namespace corvelin::app::record
