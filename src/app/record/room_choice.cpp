/*
 * Keeps the picks as short text keys in the settings, reads them back, and matches them against
 * what is listed when a take is about to open. save_into and from_settings are the two ends of the
 * stored form, both built on the key functions here. resolve_noting works on a copy and leaves the
 * stored picks alone, so a source that was gone is used again once a later listing has it. refound
 * is the one step that hands back changed picks, for a window now listed under other facts.
 */
#include "app/record/room_choice.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/library/settings.h"
#include "core/json/number_text.h"
#include "core/overloaded.h"

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;
namespace screen_choice = ::corvelin::record::session::screen_choice;

constexpr std::string_view kMadeUpPrefix = "corvelin-made-up-";
constexpr std::string_view kDevicePrefix = "device:";

// A missing key and an unreadable one end alike: "device:" gives nothing from device_from_key, and
// value_or then puts Default in its place.
DeviceChoice device_or_default(const std::optional<std::string>& key) {
  if (!key) return device_choice::Default{};
  return device_from_key(*key).value_or(DeviceChoice{device_choice::Default{}});
}

// A listed device stays; one that is gone becomes none when made up (the test device was switched off) and
// the default device otherwise.
DeviceChoice resolve_device(const DeviceChoice& pick, const std::vector<std::string>& listed) {
  const auto* device = std::get_if<device_choice::Device>(&pick);
  // None and Default carry no id, so they pass through whatever is listed.
  if (!device || std::find(listed.begin(), listed.end(), device->id) != listed.end()) return pick;
  if (is_made_up(device->id)) return device_choice::None{};
  return device_choice::Default{};
}

}  // namespace

std::string ScreenSetting::key() const {
  return std::visit(Overloaded{
                        [](const screen_setting::None&) { return std::string("none"); },
                        [](const screen_setting::Main&) { return std::string("main"); },
                        [](const screen_setting::Display& d) { return fmt::format("display:{}", d.id); },
                        [](const screen_setting::Window& w) { return fmt::format("window:{}", w.window.id); },
                    },
                    value);
}

std::optional<ScreenSetting> ScreenSetting::from_key(std::string_view key) {
  if (key == "none") return ScreenSetting{screen_setting::None{}};
  if (key == "main") return ScreenSetting{screen_setting::Main{}};
  const std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // The number is read as 64 bits so that one too large for an id is still seen as such:
  // 4294967296 is refused below, where a cast alone would wrap it to 0. A leading plus is
  // accepted, so "window:+42" reads as 42.
  const std::optional<std::uint64_t> number = parse_decimal_u64(key.substr(colon + 1), true);
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const auto id = static_cast<std::uint32_t>(*number);
  const std::string_view kind = key.substr(0, colon);
  if (kind == "display") return ScreenSetting{screen_setting::Display{id}};
  // A key carries no facts about the window, so these stay empty until from_settings fills them
  // from recordWindow.
  if (kind == "window") return ScreenSetting{screen_setting::Window{WindowRef{id, {}, {}, {}}}};
  return std::nullopt;
}

bool ScreenSetting::picks(const ScreenSetting& other) const {
  const auto* mine = std::get_if<screen_setting::Window>(&value);
  const auto* theirs = std::get_if<screen_setting::Window>(&other.value);
  // Comparing whole settings would tell a window apart from itself once its title changed, so two
  // windows are compared by id alone. A window against a display goes on to the plain comparison,
  // which is false for different kinds.
  if (mine && theirs) return mine->window.id == theirs->window.id;
  return *this == other;
}

std::string device_key(const DeviceChoice& choice) {
  return std::visit(Overloaded{
                        [](const device_choice::None&) { return std::string("none"); },
                        [](const device_choice::Default&) { return std::string("default"); },
                        [](const device_choice::Device& d) { return fmt::format("{}{}", kDevicePrefix, d.id); },
                    },
                    choice);
}

std::optional<DeviceChoice> device_from_key(std::string_view key) {
  if (key == "none") return DeviceChoice{device_choice::None{}};
  if (key == "default") return DeviceChoice{device_choice::Default{}};
  // The size must exceed the prefix, so a Device read from a key has at least one character in its
  // id. Only the prefix is cut off: "device:usb-cam:01" gives "usb-cam:01".
  if (key.size() > kDevicePrefix.size() && key.starts_with(kDevicePrefix)) {
    return DeviceChoice{device_choice::Device{std::string(key.substr(kDevicePrefix.size()))}};
  }
  return std::nullopt;
}

bool is_made_up(std::string_view id) { return id.size() > kMadeUpPrefix.size() && id.starts_with(kMadeUpPrefix); }

bool is_made_up(const DeviceChoice& choice) {
  const auto* device = std::get_if<device_choice::Device>(&choice);
  return device && is_made_up(device->id);
}

RoomChoice RoomChoice::from_settings(const Settings& settings) {
  RoomChoice choice;
  if (settings.recordScreen) {
    if (auto screen = ScreenSetting::from_key(*settings.recordScreen)) choice.screen = std::move(*screen);
  }
  // The facts count only when the screen key itself named a window; a recordWindow beside
  // "display:2" is ignored.
  if (auto* window = std::get_if<screen_setting::Window>(&choice.screen.value); window && settings.recordWindow) {
    const auto& [bundle, app, title] = *settings.recordWindow;
    window->window.bundle = bundle;
    window->window.app = app;
    window->window.title = title;
  }
  choice.camera = device_or_default(settings.recordCamera);
  choice.mic = device_or_default(settings.recordMic);
  choice.system_sound = settings.recordSystemSound.value_or(true);
  return choice;
}

void RoomChoice::save_into(Settings& settings) const {
  settings.recordScreen = screen.key();
  if (const auto* window = std::get_if<screen_setting::Window>(&screen.value)) {
    settings.recordWindow = std::array<std::string, 3>{window->window.bundle, window->window.app, window->window.title};
  } else {
    // Facts of a window saved earlier must not stay beside a key that names another kind of
    // screen.
    settings.recordWindow.reset();
  }
  settings.recordCamera = device_key(camera);
  settings.recordMic = device_key(mic);
  settings.recordSystemSound = system_sound;
}

Resolved RoomChoice::resolve_noting(const Lists& lists) const {
  Resolved out;
  out.choice.screen =
      std::visit(Overloaded{
                     [](const screen_setting::None&) { return ScreenChoice{screen_choice::None{}}; },
                     [&](const screen_setting::Main&) { return lists.main; },
                     [&](const screen_setting::Display& d) {
                       if (std::find(lists.displays.begin(), lists.displays.end(), d.id) != lists.displays.end()) {
                         return ScreenChoice{screen_choice::Display{d.id}};
                       }
                       out.note = "The display chosen isn't connected, so the main display is recorded.";
                       return lists.main;
                     },
                     [&](const screen_setting::Window& w) {
                       if (const WindowRef* found = w.window.find(lists.windows)) {
                         // The id comes from the listed window, not from the pick: a window saved
                         // as 3 and matched by its facts to number 11 is opened as 11.
                         return ScreenChoice{screen_choice::Window{found->id}};
                       }
                       out.note = fmt::format("“{}” isn't open, so the main display is recorded.", w.window.label());
                       return lists.main;
                     },
                 },
                 screen.value);
  out.choice.camera = resolve_device(camera, lists.cameras);
  // On a machine without a camera the default one records nothing, as the default microphone does without a
  // sound server: a screen and its sound are still recorded, where a camera that isn't there would stop the take.
  if (lists.no_camera && std::holds_alternative<device_choice::Default>(out.choice.camera)) {
    out.choice.camera = device_choice::None{};
  }
  out.choice.mic = resolve_device(mic, lists.mics);
  out.choice.system_sound = system_sound;
  if (!lists.sound_server) {
    // The screen is taken as resolved, since system sound without a screen isn't recorded and so
    // isn't lost.
    const bool screen_sound = system_sound && ::corvelin::record::session::chosen(out.choice.screen);
    // The microphone is judged by the original pick. By now a missing "pulse:usb" has become
    // Default and is about to become None, but the person still asked for a microphone and has to
    // be told.
    const bool real_mic = ::corvelin::record::session::chosen(mic) && !is_made_up(mic);
    // One listed microphone that isn't made up is enough, such as "ALSA:hw:0,0", which is reached
    // without a sound server. The default microphone then stays.
    const bool mics_reached =
        std::any_of(lists.mics.begin(), lists.mics.end(), [](const std::string& id) { return !is_made_up(id); });
    out.choice.system_sound = false;
    if (!mics_reached && std::holds_alternative<device_choice::Default>(out.choice.mic)) {
      out.choice.mic = device_choice::None{};
    }
    if (!mics_reached && (screen_sound || real_mic)) {
      out.sound_note = "No sound server answers, so neither the system's sound nor a microphone can be recorded.";
    } else if (screen_sound) {
      out.sound_note = "No sound server answers, so the system's sound can't be recorded.";
    }
  }
  return out;
}

std::optional<RoomChoice> RoomChoice::refound(const Lists& lists) const {
  const auto* window = std::get_if<screen_setting::Window>(&screen.value);
  if (!window) return std::nullopt;
  const WindowRef* found = window->window.find(lists.windows);
  // Equal facts mean there is nothing to take over, so a result always differs from the current
  // pick.
  if (!found || *found == window->window) return std::nullopt;
  RoomChoice moved = *this;
  moved.screen = ScreenSetting{screen_setting::Window{*found}};
  return moved;
}

}  // namespace corvelin::app::record
