/*
 * Answers whether the screen, camera and microphone may be used, either from the system's readings
 * or from states given in an environment variable. room_access picks one of the two on its first
 * call and keeps it for the process; on the made-up path read_made_up parses the variable and its
 * result seeds MadeUpAccess. LinuxAccess stores nothing and reads afresh each time, while
 * MadeUpAccess keeps three states behind a mutex because its callers may be on different threads.
 */
#include "app/editor/record_view/access.h"

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/log/log.h"
#include "record/session/devices.h"

namespace corvelin::app::record {
namespace {

// Matches exactly, including case, so "Allowed" or "notasked" gives nullopt and read_made_up lists
// that part as unread.
std::optional<Permission> permission_word(std::string_view word) {
  if (word == "allowed") return Permission::allowed;
  if (word == "notAsked") return Permission::notAsked;
  if (word == "denied") return Permission::denied;
  if (word == "restricted") return Permission::restricted;
  if (word == "unavailable") return Permission::unavailable;
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

Permission entry(const ::corvelin::record::session::Permissions& read, Device device) {
  switch (device) {
    case Device::screen: return read.screen;
    case Device::camera: return read.camera;
    case Device::microphone: return read.microphone;
  }
  return Permission::denied;
}

}  // namespace

Permission LinuxAccess::status(Device device) {
  return entry(::corvelin::record::session::platform::permissions(false), device);
}

Permission LinuxAccess::request(Device device, std::chrono::seconds) { return status(device); }

MadeUpAccess::MadeUpAccess(Permission screen, Permission camera, Permission mic)
    : screen_(screen), camera_(camera), mic_(mic) {}

// Takes no lock, and the reference it returns points into the guarded fields, so callers hold
// mutex_ for as long as they use it.
Permission& MadeUpAccess::slot(Device device) {
  switch (device) {
    case Device::screen: return screen_;
    case Device::camera: return camera_;
    case Device::microphone: break;
  }
  return mic_;
}

Permission MadeUpAccess::status(Device device) {
  std::lock_guard hold(mutex_);
  return slot(device);
}

Permission MadeUpAccess::request(Device device, std::chrono::seconds) {
  std::lock_guard hold(mutex_);
  // Goes to the slot rather than through status(), which would lock the same non-recursive mutex
  // again. Denied, restricted and unavailable states come back unchanged.
  Permission& state = slot(device);
  if (state == Permission::notAsked) state = Permission::allowed;
  return state;
}

MadeUpAnswers read_made_up(std::string_view value) {
  MadeUpAnswers answers;
  if (trimmed(value) == "1") return answers;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view part = trimmed(value.substr(0, comma));
    // The rest is cut off before either `continue` below, so the loop always advances; without a
    // comma the rest becomes empty and the loop ends.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    if (part.empty()) continue;
    const std::size_t equals = part.find('=');
    const std::string_view key = trimmed(part.substr(0, equals));
    // With "camera=denied, mic" the first part sets the camera, while "mic" has no equals sign, so
    // it has no state and goes to `unread`. A key named twice takes its last readable state.
    const std::optional<Permission> state =
        equals == std::string_view::npos ? std::nullopt : permission_word(trimmed(part.substr(equals + 1)));
    Permission* target = key == "screen"   ? &answers.screen
                         : key == "camera" ? &answers.camera
                         : key == "mic"    ? &answers.mic
                                           : nullptr;
    if (target == nullptr || !state) {
      answers.unread.emplace_back(part);
      continue;
    }
    *target = *state;
  }
  return answers;
}

std::shared_ptr<Access> room_access() {
  // The static's initialiser runs once even if several threads make the first call, so the
  // variable is read once and later changes to it have no effect.
  static const std::shared_ptr<Access> access = []() -> std::shared_ptr<Access> {
    const char* value = std::getenv("CORVELIN_RECORD_FAKE_ACCESS");
    if (value == nullptr || *value == 0) return std::make_shared<LinuxAccess>();
    const MadeUpAnswers answers = read_made_up(value);
    if (!answers.unread.empty()) {
      log::diagnostic(fmt::format("CORVELIN_RECORD_FAKE_ACCESS: {} not understood, counted as allowed",
                                  fmt::join(answers.unread, ", ")));
    }
    return std::make_shared<MadeUpAccess>(answers.screen, answers.camera, answers.mic);
  }();
  return access;
}

std::string_view debug_name(Permission permission) {
  switch (permission) {
    case Permission::allowed: return "Allowed";
    case Permission::notAsked: return "NotAsked";
    case Permission::denied: return "Denied";
    case Permission::restricted: return "Restricted";
    case Permission::unavailable: return "Unavailable";
  }
  return "Denied";
}

std::string_view debug_name(Device device) {
  switch (device) {
    case Device::screen: return "Screen";
    case Device::camera: return "Camera";
    case Device::microphone: return "Microphone";
  }
  return "Screen";
}

std::string debug_list(const std::vector<Device>& devices) {
  std::string out = "[";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_name(devices[i]);
  }
  return out + "]";
}

}  // namespace corvelin::app::record
