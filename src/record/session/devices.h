#pragma once
// What the recording room can record on this machine: the displays (RandR monitors), the windows on them, the
// cameras and the microphones, with the made-up test devices when asked; the capture permissions; the screens'
// geometry for placing the prompter and the overlay; and the made-up camera's size. Nothing here fails: trouble
// gives empty lists or a conservative answer. No state is kept, so several calls may run at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "record/screen/screen_backend.h"
#include "record/session/permission.h"

namespace corvelin::record::session {

struct DeviceEntry {
  std::string id;
  std::string name;
  bool is_default = false;
  friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

struct WindowEntry {
  std::string app;     // empty when absent
  std::string bundle;  // empty when absent
  std::string title;   // empty when it has none
  double width = 0;
  double height = 0;
  std::uint32_t id = 0;
  bool own = false;  // belongs to this process
  friend bool operator==(const WindowEntry&, const WindowEntry&) = default;
};

struct DisplayEntry {
  std::string name;
  double width = 0;
  double height = 0;
  std::uint32_t id = 0;
  bool main = false;
  friend bool operator==(const DisplayEntry&, const DisplayEntry&) = default;
};

struct ScreenEntry {
  std::string name;  // empty when the monitor tells none
  std::optional<std::string> uuid;
  Rect frame;    // top-left based, in root pixels
  Rect visible;  // the frame less what the window manager reserves (panels, docks)
  std::uint32_t id = 0;
  bool builtin = false;
  friend bool operator==(const ScreenEntry&, const ScreenEntry&) = default;
};

using DisplayNames = std::vector<std::pair<std::uint32_t, std::string>>;

struct Listing {
  DisplayNames display_names;
  bool own_windows = false;  // only this process's windows
  bool made_up = false;      // the made-up camera and microphones too
  std::string x_display;     // "" for $DISPLAY
  // On the portal the system's dialog picks the screen or the window: one entry stands for each kind it offers.
  screen::ScreenBackend backend = screen::session_screen_backend();
};

// On Wayland, what recording through the desktop portal means for a take: its screen's stream can't leave this
// program's windows out, and a portal that can't send the pointer beside the pictures draws it into them.
struct PortalSharing {
  bool windows = false;  // the portal offers single windows too
  bool pointer_in_picture = false;
  friend bool operator==(const PortalSharing&, const PortalSharing&) = default;
};

struct Devices {
  std::vector<DisplayEntry> displays;
  std::vector<WindowEntry> windows;
  std::vector<DeviceEntry> cameras;
  std::vector<DeviceEntry> mics;
  // The sound server's words when none answers: then neither the machine's sound nor its sources can be
  // recorded, and `mics` holds what ALSA alone reaches.
  std::optional<std::string> no_sound_server;
  // The machine has no camera at all (no video node is a camera and none refused this user): the default camera
  // then stands for none, rather than for a camera that isn't there.
  bool no_camera = false;
  std::optional<PortalSharing> portal = std::nullopt;  // none off the portal
  friend bool operator==(const Devices&, const Devices&) = default;
};

// The entries that stand for the portal's dialog on Wayland.
inline constexpr std::string_view kPortalScreenName = "A screen, chosen in the system's dialog";
inline constexpr std::string_view kPortalWindowName = "A window, chosen in the system's dialog";

namespace platform {

inline constexpr std::string_view kMadeUpCameraId = "corvelin-made-up-camera";

Devices devices(const Listing& listing);
// Each display's monitor name from its EDID, else its output's name, else "Display {id}".
DisplayNames display_names(std::string_view x_display = "");
std::vector<ScreenEntry> screens(std::string_view x_display = "");
// None without EDID.
std::optional<std::string> display_uuid(std::uint32_t id, std::string_view x_display = "");
// The screen is allowed whenever the X display opens, or on the portal whenever it shares screens (its dialog is
// the asking); `asked_before` tells a denial from a first time.
Permissions permissions(bool asked_before, std::string_view x_display = "",
                        screen::ScreenBackend backend = screen::session_screen_backend());
// There is no one to ask on this system: the room reads `permissions` afterwards.
std::vector<Device> ask(bool screen, bool camera, bool microphone);

}  // namespace platform

// The listed name of the display when it has one that isn't empty, else "Display {id}".
std::string display_name(const DisplayNames& names, std::uint32_t id);

// "W x H" with a lower-case x, both even and 16 to 7680, white space allowed around each number and the text.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view text);
// From CORVELIN_RECORD_MADE_UP_CAMERA_SIZE, else 1280 × 720.
std::pair<std::uint32_t, std::uint32_t> made_up_camera_size();

}  // namespace corvelin::record::session
