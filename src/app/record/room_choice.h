#pragma once
// What the person picked in the recording room (a screen, a camera, a microphone, the system sound), kept
// across launches in the settings, and turned into the capture choice a take opens against what is listed
// now. A screen that is gone falls back to the main display with one sentence saying so; a device that is
// gone falls back silently (a made-up test device to none, a real one to the system default).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "record/session/choice.h"
#include "record/session/devices.h"
#include "record/session/window_ref.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::record {

using ::corvelin::record::session::Choice;
using ::corvelin::record::session::DeviceChoice;
using ::corvelin::record::session::ScreenChoice;
using ::corvelin::record::session::WindowRef;

namespace screen_setting {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// Whichever display is the main one when the take starts.
struct Main {
  friend bool operator==(const Main&, const Main&) = default;
};
struct Display {
  std::uint32_t id = 0;
  friend bool operator==(const Display&, const Display&) = default;
};
struct Window {
  WindowRef window;
  friend bool operator==(const Window&, const Window&) = default;
};
}  // namespace screen_setting

// What screen to record.
struct ScreenSetting {
  std::variant<screen_setting::None, screen_setting::Main, screen_setting::Display, screen_setting::Window> value;

  // "none", "main", "display:{id}", "window:{number}".
  std::string key() const;
  // The setting a key names; none for anything else. A window read back has only its number.
  static std::optional<ScreenSetting> from_key(std::string_view key);
  // Whether both name the same source: windows by number alone, displays by id, the rest by kind.
  bool picks(const ScreenSetting& other) const;

  friend bool operator==(const ScreenSetting&, const ScreenSetting&) = default;
};

// "none", "default", "device:{id}".
std::string device_key(const DeviceChoice& choice);
// The pick a key names; "device:" needs at least one character after it.
std::optional<DeviceChoice> device_from_key(std::string_view key);

// A made-up test device of the capture layer: its id begins with the made-up prefix and goes on after it.
bool is_made_up(std::string_view id);
// A `Device` pick of a made-up device (`None` and `Default` never are).
bool is_made_up(const DeviceChoice& choice);

// What the capture layer lists now.
struct Lists {
  std::vector<std::uint32_t> displays;
  std::vector<WindowRef> windows;
  std::vector<std::string> cameras;  // unique ids
  std::vector<std::string> mics;     // unique ids
  ScreenChoice main;                 // `None` when no display is listed
  bool sound_server = true;          // a sound server answers: the machine's sound and its sources can be recorded
  bool no_camera = false;            // the machine has no camera at all: the default camera is none
  // On Wayland, what the desktop portal's sharing can't do for a take; none off the portal.
  std::optional<::corvelin::record::session::PortalSharing> portal = std::nullopt;

  friend bool operator==(const Lists&, const Lists&) = default;
};

// One row of a source menu: its element id, label and detail.
struct Row {
  std::string id;
  std::string label;
  std::string detail;

  friend bool operator==(const Row&, const Row&) = default;
};

// The rows the room's source menus show, built with each listing: the screen menu's own entries first and
// then one per listed window; the device menus' `None` and `Default` entries first.
struct MenuRows {
  std::vector<std::pair<ScreenSetting, Row>> screens;
  std::vector<std::pair<DeviceChoice, Row>> cameras;
  std::vector<std::pair<DeviceChoice, Row>> mics;

  friend bool operator==(const MenuRows&, const MenuRows&) = default;
};

// The capture choice for what is listed now, the sentence of a screen that fell back to the main one, and the
// one sentence saying that sound the picks ask for can't be recorded without a sound server.
struct Resolved {
  Choice choice;
  std::optional<std::string> note;
  std::optional<std::string> sound_note;

  friend bool operator==(const Resolved&, const Resolved&) = default;
};

struct RoomChoice {
  ScreenSetting screen{screen_setting::Main{}};
  DeviceChoice camera{::corvelin::record::session::device_choice::Default{}};
  DeviceChoice mic{::corvelin::record::session::device_choice::Default{}};
  bool system_sound = true;  // record what the computer plays (with a screen only)

  // Every field falls back on its own: the main display, the default devices, system sound on.
  static RoomChoice from_settings(const Settings& settings);
  // Writes the recording keys; the caller saves the file.
  void save_into(Settings& settings) const;

  // Without a sound server the machine's sound is left out, and so is the default microphone when nothing but
  // made-up microphones is listed: neither can be recorded, and `sound_note` says so once.
  Resolved resolve_noting(const Lists& lists) const;
  // The choice with the picked window as it is listed now, when it is listed again under changed facts.
  std::optional<RoomChoice> refound(const Lists& lists) const;

  friend bool operator==(const RoomChoice&, const RoomChoice&) = default;
};

namespace destination {
// A new project package is made for the take.
struct NewProject {
  friend bool operator==(const NewProject&, const NewProject&) = default;
};
// The open project, by its package path.
struct Into {
  std::filesystem::path package;
  friend bool operator==(const Into&, const Into&) = default;
};
}  // namespace destination

// Where the next take lands.
using Destination = std::variant<destination::NewProject, destination::Into>;

}  // namespace corvelin::app::record
