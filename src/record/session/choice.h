#pragma once
// What the recording room picked for a take and what is known about the picked sources: the vocabulary the room,
// the live hub, the device opener and the take's planning share.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "format/recording/recording_manifest.h"

namespace corvelin::record::session {

namespace screen_choice {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct Display {
  std::uint32_t id = 0;
  friend bool operator==(const Display&, const Display&) = default;
};
struct Window {
  std::uint32_t id = 0;
  friend bool operator==(const Window&, const Window&) = default;
};
}  // namespace screen_choice
using ScreenChoice = std::variant<screen_choice::None, screen_choice::Display, screen_choice::Window>;

namespace device_choice {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// The system's default device.
struct Default {
  friend bool operator==(const Default&, const Default&) = default;
};
// A device by its unique id, compared byte for byte.
struct Device {
  std::string id;
  friend bool operator==(const Device&, const Device&) = default;
};
}  // namespace device_choice
using DeviceChoice = std::variant<device_choice::None, device_choice::Default, device_choice::Device>;

inline bool chosen(const ScreenChoice& choice) { return !std::holds_alternative<screen_choice::None>(choice); }
inline bool chosen(const DeviceChoice& choice) { return !std::holds_alternative<device_choice::None>(choice); }

struct Choice {
  ScreenChoice screen;
  DeviceChoice camera;
  DeviceChoice mic;
  bool system_sound = false;  // record the machine's own sound with the screen
  friend bool operator==(const Choice&, const Choice&) = default;
};

// What a screen picture shows.
enum class CaptureKind { display, area, window, application };

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct FrameRate {
  std::int64_t numerator = 30;
  std::int64_t denominator = 1;
  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

struct CameraFacts {
  std::string name;
  Size size;
  FrameRate rate;
  friend bool operator==(const CameraFacts&, const CameraFacts&) = default;
};

struct ScreenFacts {
  CaptureKind kind = CaptureKind::display;
  Size size;
  std::uint32_t display_id = 0;
  std::string identifier;  // the capture target's identifier
  std::string name;        // the capture target's name as shown
  bool captures_cursor = false;
  friend bool operator==(const ScreenFacts&, const ScreenFacts&) = default;
};

struct PlanFacts {
  format::RecordingSessionShape shape = format::RecordingSessionShape::camera;
  std::optional<CameraFacts> camera;
  std::optional<std::string> mic;  // the microphone's name
  std::optional<ScreenFacts> screen;
  bool system_sound = false;
  friend bool operator==(const PlanFacts&, const PlanFacts&) = default;
};

}  // namespace corvelin::record::session
