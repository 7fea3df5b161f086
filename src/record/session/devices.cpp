#include "record/session/devices.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "record/camera/camera_devices.h"
#include "record/screen/screencast_portal.h"
#include "record/screen/x11_connection.h"
#include "record/screen/x11_content.h"
#include "record/session/x11_outputs.h"
#include "record/sound/audio_input.h"
#include "record/sound/machine_microphones.h"
#include "record/sound/made_up.h"

namespace corvelin::record::session {
namespace {

// Drops the reason for a failure and gives null, which the callers test. The caller owns the
// connection, so it lives only as long as that call.
std::unique_ptr<screen::XConnection> open_display(std::string_view x_display) {
  auto opened = screen::XConnection::open(x_display);
  if (!opened) return nullptr;
  return std::move(*opened);
}

// The ids and the monitor rectangles come from two separate queries. A display found only in the
// first stays in the list with a size of 0 × 0 instead of being dropped.
std::vector<DisplayEntry> list_displays(screen::XConnection& x, const DisplayNames& names) {
  const std::vector<std::uint32_t> ids = screen::online_displays(x);
  auto monitors = screen::monitors(x);
  const std::optional<std::uint32_t> main = main_display(x, ids);
  std::vector<DisplayEntry> displays;
  for (const std::uint32_t id : ids) {
    DisplayEntry entry;
    entry.id = id;
    entry.name = display_name(names, id);
    if (monitors) {
      if (const auto display = screen::find_display(*monitors, id)) {
        entry.width = display->frame.width;
        entry.height = display->frame.height;
      }
    }
    entry.main = main && *main == id;
    displays.push_back(std::move(entry));
  }
  // Brings the main display to the front and leaves the others in their order: ids 5, 7, 9 with 7
  // as main become 7, 5, 9. With no main display nothing moves.
  std::stable_partition(displays.begin(), displays.end(), [](const DisplayEntry& d) { return d.main; });
  return displays;
}

std::vector<WindowEntry> list_windows(screen::XConnection& x, bool own_only) {
  auto content = own_only ? screen::Content::current_process(x) : screen::Content::all(x);
  if (!content) return {};
  const std::int32_t pid = static_cast<std::int32_t>(::getpid());
  std::vector<WindowEntry> windows;
  for (const screen::ScWindow& window : content->windows) {
    // A size that is not a number fails the comparisons and leaves the window out.
    if (!window.on_screen || !(window.frame.width >= 80) || !(window.frame.height >= 60)) continue;
    // An empty title counts as none. Such a window stays in the list only when an application name
    // is present, as otherwise there would be nothing to tell it by.
    const bool titled = window.title && !window.title->empty();
    if (!titled && !window.app_name) continue;
    windows.push_back(WindowEntry{window.app_name.value_or(""), window.bundle.value_or(""), window.title.value_or(""),
                                  window.frame.width, window.frame.height, window.id,
                                  window.owner_pid && *window.owner_pid == pid});
  }
  // This process's windows come first, then the rest by application name, with the id settling
  // ties, so the result doesn't depend on the order the server gave.
  std::stable_sort(windows.begin(), windows.end(), [](const WindowEntry& a, const WindowEntry& b) {
    if (a.own != b.own) return a.own;
    if (a.app != b.app) return a.app < b.app;
    return a.id < b.id;
  });
  return windows;
}

// The monitor's own name is taken even when it is empty; display_name() then passes over an empty
// name and falls back to the number.
std::string display_name_of(screen::XConnection& x, std::uint32_t id) {
  const auto facts = output_facts(x, id);
  if (facts && facts->monitor) return *facts->monitor;
  if (facts && !facts->name.empty()) return facts->name;
  return fmt::format("Display {}", id);
}

// The work area of the current desktop, where the window manager sets one.
std::optional<Rect> work_area(screen::XConnection& x) {
  const auto area = screen::read_property(x, x.root(), x.atom("_NET_WORKAREA"), 32 * 16 * 4);
  if (!area || area->format != 32 || area->bytes.size() < 16) return std::nullopt;
  std::uint32_t desktop = 0;
  if (const auto current = screen::read_property(x, x.root(), x.atom("_NET_CURRENT_DESKTOP"), 4);
      current && current->format == 32 && current->bytes.size() >= 4) {
    std::memcpy(&desktop, current->bytes.data(), 4);
  }
  // Each desktop takes 16 bytes: x, y, width and height as 32-bit items. Desktop 2 therefore needs
  // 48 bytes; when the list is shorter the first desktop's area is used, which the check above has
  // shown to be there. This keeps the copy below inside the bytes whatever desktop number was
  // read.
  if (area->bytes.size() < (static_cast<std::size_t>(desktop) + 1) * 16) desktop = 0;
  std::uint32_t values[4];
  std::memcpy(values, area->bytes.data() + static_cast<std::size_t>(desktop) * 16, 16);
  return Rect{static_cast<double>(values[0]), static_cast<double>(values[1]), static_cast<double>(values[2]),
              static_cast<double>(values[3])};
}

// A frame of 1920 × 1080 at 0,0 and an area of 3840 × 1048 at 0,32 give 1920 × 1048 at 0,32.
// Rectangles that only touch, or lie apart, give an empty one at the corner of `a`, so the result
// never has a negative size.
Rect intersection(const Rect& a, const Rect& b) {
  const double left = std::max(a.x, b.x);
  const double top = std::max(a.y, b.y);
  const double right = std::min(a.x + a.width, b.x + b.width);
  const double bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return Rect{a.x, a.y, 0, 0};
  return Rect{left, top, right - left, bottom - top};
}

Permission camera_permission() {
  switch (camera::access()) {
    case camera::CameraAccess::granted: return Permission::allowed;
    case camera::CameraAccess::denied: return Permission::denied;
    case camera::CameraAccess::restricted: return Permission::restricted;
    case camera::CameraAccess::not_determined: return Permission::notAsked;
    case camera::CameraAccess::absent: return Permission::unavailable;
  }
  // Reached only by a value outside the enumerators, which is then taken as a refusal.
  return Permission::denied;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars accepts neither leading white space nor a plus sign, so both are taken off first, one
// plus at most. The whole text must be used up: "720p", "-4" and a number beyond 32 bits all give
// none.
std::optional<std::uint32_t> parse_side(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace platform {

Devices devices(const Listing& listing) {
  Devices found;
  // When the portal makes no offer, the displays, the windows and `portal` all stay empty; X is
  // not tried in its place.
  if (listing.backend == screen::ScreenBackend::portal) {
    if (const auto offer = screen::ScreencastSession::offer()) {
      if ((offer->source_types & screen::portal_source::monitor) != 0)
        found.displays.push_back(DisplayEntry{std::string(kPortalScreenName), 0, 0, 1, true});
      if ((offer->source_types & screen::portal_source::window) != 0 && !listing.own_windows)
        found.windows.push_back(WindowEntry{"", "", std::string(kPortalWindowName), 0, 0, 1, false});
      found.portal = PortalSharing{(offer->source_types & screen::portal_source::window) != 0,
                                   screen::chosen_cursor_mode(offer->cursor_modes) != screen::portal_cursor::metadata};
    }
  } else if (auto x = open_display(listing.x_display)) {
    found.displays = list_displays(*x, listing.display_names);
    found.windows = list_windows(*x, listing.own_windows);
  }

  const std::vector<camera::CameraInfo> cameras = camera::cameras();
  const std::optional<std::string> default_camera = camera::default_camera(cameras);
  // The made-up devices go in ahead of the real ones, and none is marked as the default.
  if (listing.made_up) {
    found.cameras.push_back(DeviceEntry{std::string(kMadeUpCameraId), "Made-up camera", false});
    for (const sound::MicSound sound : {sound::MicSound::silent, sound::MicSound::empty, sound::MicSound::speech}) {
      found.mics.push_back(DeviceEntry{sound::made_up_mic_id(sound),
                                       fmt::format("Made-up mic ({})", sound::mic_sound_word(sound)), false});
    }
    if (const char* reading = std::getenv("CORVELIN_RECORD_MADE_UP_READING"); reading != nullptr && *reading != 0) {
      found.mics.push_back(DeviceEntry{std::string(sound::kReadingMicId), "Made-up mic (reading)", false});
    }
  }
  for (const camera::CameraInfo& info : cameras) {
    found.cameras.push_back(
        DeviceEntry{info.unique_id, info.name, default_camera && *default_camera == info.unique_id});
  }
  // The made-up camera counts: the default camera then stands for it, as a take in a check run expects.
  found.no_camera = found.cameras.empty() && camera::access() == camera::CameraAccess::absent;

  sound::MicListing microphones = sound::machine_microphones()->listing();
  const std::optional<std::string>& default_input = microphones.default_id;
  for (sound::InputDevice& device : microphones.devices) {
    // The comparison has to come before the next line moves the id out of the device. An empty
    // default id matches nothing.
    const bool is_default = default_input && !default_input->empty() && *default_input == device.id;
    found.mics.push_back(DeviceEntry{std::move(device.id), std::move(device.name), is_default});
  }
  found.no_sound_server = std::move(microphones.no_server);
  return found;
}

DisplayNames display_names(std::string_view x_display) {
  auto x = open_display(x_display);
  if (!x) return {};
  DisplayNames names;
  for (const std::uint32_t id : screen::online_displays(*x)) names.emplace_back(id, display_name_of(*x, id));
  return names;
}

std::vector<ScreenEntry> screens(std::string_view x_display) {
  auto x = open_display(x_display);
  if (!x) return {};
  auto monitors = screen::monitors(*x);
  if (!monitors) return {};
  // One work area covers the whole root, so it is read once and cut to each monitor's frame below.
  // Without one, a screen's whole frame counts as visible.
  const std::optional<Rect> area = work_area(*x);
  std::vector<ScreenEntry> entries;
  for (const screen::ScDisplay& display : *monitors) {
    ScreenEntry entry;
    entry.id = display.id;
    entry.frame = display.frame;
    entry.visible = area ? intersection(display.frame, *area) : display.frame;
    if (const auto facts = output_facts(*x, display.id)) {
      entry.name = facts->monitor.value_or(facts->name);
      // Judged by the output's name, not by the monitor's name that may have been put in `name`
      // just above.
      entry.builtin = builtin_output_name(facts->name);
      if (facts->edid) entry.uuid = edid_uuid(*facts->edid);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> display_uuid(std::uint32_t id, std::string_view x_display) {
  auto x = open_display(x_display);
  if (!x) return std::nullopt;
  const auto facts = output_facts(*x, id);
  if (!facts || !facts->edid) return std::nullopt;
  return edid_uuid(*facts->edid);
}

// The screen is tested by really reaching it, through the portal's offer or by opening the
// display. `asked_before` matters only when that fails.
Permissions permissions(bool asked_before, std::string_view x_display, screen::ScreenBackend backend) {
  Permissions answer;
  const bool screen_reached = backend == screen::ScreenBackend::portal ? screen::ScreencastSession::offer().has_value()
                                                                       : open_display(x_display) != nullptr;
  answer.screen = screen_reached ? Permission::allowed : (asked_before ? Permission::denied : Permission::notAsked);
  answer.camera = camera_permission();
  // Nothing asks a person here whether a program may record: a sound server that answers records whatever it
  // has, and without one an input that ALSA alone opens can be recorded. With neither there is nothing to allow.
  const std::shared_ptr<sound::MachineMicrophones> microphones = sound::machine_microphones();
  const sound::MicListing listed = microphones->listing();
  // With a sound server this starts true and the loop never runs. Otherwise the listed inputs are
  // tried in turn until one gives a configuration.
  bool opens = !listed.no_server;
  for (std::size_t i = 0; !opens && i < listed.devices.size(); ++i)
    opens = microphones->default_config(listed.devices[i].id).has_value();
  answer.microphone = opens ? Permission::allowed : Permission::unavailable;
  return answer;
}

std::vector<Device> ask(bool, bool, bool) { return {}; }

}  // namespace platform

// The first non-empty name under the id wins, so an empty entry doesn't hide a later one with the
// same id.
std::string display_name(const DisplayNames& names, std::uint32_t id) {
  for (const auto& [named, name] : names) {
    if (named == id && !name.empty()) return name;
  }
  return fmt::format("Display {}", id);
}

// Splits at the first x: " 1280 x 720 " gives the sides "1280 " and " 720", which parse_side
// trims. "1280x720x2" fails, because "720x2" is not a whole number.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view text) {
  text = trim(text);
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = parse_side(text.substr(0, x));
  const auto height = parse_side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  // Both limits are included: 16 and 7680 pass, while 14 is too small and 721 is odd.
  const auto fits = [](std::uint32_t side) { return side % 2 == 0 && side >= 16 && side <= 7680; };
  if (!fits(*width) || !fits(*height)) return std::nullopt;
  return std::pair{*width, *height};
}

// An unset variable and one that parse_size turns down, such as "1281x720", both end at the
// default, so the size returned is always even and within the limits.
std::pair<std::uint32_t, std::uint32_t> made_up_camera_size() {
  const char* text = std::getenv("CORVELIN_RECORD_MADE_UP_CAMERA_SIZE");
  if (text == nullptr) return {1280, 720};
  return parse_size(text).value_or(std::pair<std::uint32_t, std::uint32_t>{1280, 720});
}

}  // namespace corvelin::record::session
