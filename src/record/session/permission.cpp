#include "record/session/permission.h"

#include <string_view>

#include <fmt/format.h>

namespace corvelin::record::session {
namespace {

constexpr std::string_view kApplication = "Nimbrello";
constexpr std::string_view kNoMicrophone = "No sound server answers, so there's no microphone to record.";

std::string_view subject_of(Device device) {
  switch (device) {
    case Device::screen: return "Screen recording";
    case Device::camera: return "The camera";
    case Device::microphone: return "The microphone";
  }
  return "The camera";
}

// Where the user turns the device on. A camera is opened through the video group's access to its device node; a
// microphone through the sound server.
std::string_view place_of(Device device) {
  switch (device) {
    case Device::camera: return "the video group (ask your administrator, then log in again)";
    case Device::microphone: return "the system's sound settings";
    case Device::screen: break;
  }
  return "an X11 session";
}

}  // namespace

std::optional<std::string> permission_sentence(Device device, Permission permission, bool still_off) {
  const std::string_view subject = subject_of(device);
  switch (permission) {
    case Permission::allowed: return std::nullopt;
    case Permission::notAsked:
      if (device == Device::screen) {
        return fmt::format(
            "{} hasn't been allowed yet. The system asks when you press Record; once it's on, quit and reopen {}.",
            subject, kApplication);
      }
      return fmt::format("{} hasn't been allowed yet. The system asks when you press Record.", subject);
    case Permission::denied:
      // The screen can be recorded whenever the X display opens, so a denied screen always means there is none.
      if (device == Device::screen) {
        (void)still_off;
        return std::string("Screen recording needs an X11 session: start the application from one.");
      }
      if (device == Device::microphone) {
        return fmt::format("{} isn't allowed, so it would record silence. Turn {} on in {}.", subject, kApplication,
                           place_of(device));
      }
      return fmt::format("{} isn't allowed. Turn {} on in {}.", subject, kApplication, place_of(device));
    case Permission::restricted:
      return fmt::format("{} is blocked on this machine, so {} can't use it.", subject, kApplication);
    case Permission::unavailable:
      if (device == Device::microphone) return std::string(kNoMicrophone);
      return fmt::format("{} can't be reached on this machine, so there's nothing to record.", subject);
  }
  return std::nullopt;
}

}  // namespace corvelin::record::session
