/*
 * Pins the exact wording that permission_sentence gives for the device and permission pairs in one
 * table. Each row holds the arguments and the expected sentence, and a single loop runs them all,
 * so a new case needs just a new row. A change to the wording or to the application's name in the
 * sentences has to be made here too.
 */
#include "record/session/permission.h"

#include <gtest/gtest.h>

namespace corvelin::record::session {
namespace {

TEST(Permission, SentenceForEveryDeviceAndState) {
  const struct {
    Device device;
    Permission permission;
    // Passed through as given. The two rows for a denied screen differ in this flag alone and
    // expect the same text.
    bool still_off;
    std::optional<std::string> sentence;
  } cases[] = {
      {Device::screen, Permission::allowed, false, std::nullopt},
      {Device::camera, Permission::allowed, true, std::nullopt},
      {Device::microphone, Permission::allowed, false, std::nullopt},
      {Device::screen, Permission::notAsked, false,
       "Screen recording hasn't been allowed yet. The system asks when you press Record; once it's on, quit and "
       "reopen Nimbrello."},
      {Device::camera, Permission::notAsked, false,
       "The camera hasn't been allowed yet. The system asks when you press Record."},
      {Device::microphone, Permission::notAsked, true,
       "The microphone hasn't been allowed yet. The system asks when you press Record."},
      {Device::screen, Permission::denied, false,
       "Screen recording needs an X11 session: start the application from one."},
      {Device::screen, Permission::denied, true,
       "Screen recording needs an X11 session: start the application from one."},
      {Device::camera, Permission::denied, true,
       "The camera isn't allowed. Turn Nimbrello on in the video group (ask your administrator, then log in "
       "again)."},
      {Device::microphone, Permission::denied, false,
       "The microphone isn't allowed, so it would record silence. Turn Nimbrello on in the system's sound "
       "settings."},
      {Device::screen, Permission::restricted, false,
       "Screen recording is blocked on this machine, so Nimbrello can't use it."},
      {Device::camera, Permission::restricted, false,
       "The camera is blocked on this machine, so Nimbrello can't use it."},
      {Device::microphone, Permission::restricted, true,
       "The microphone is blocked on this machine, so Nimbrello can't use it."},
      {Device::microphone, Permission::unavailable, false,
       "No sound server answers, so there's no microphone to record."},
      {Device::camera, Permission::unavailable, false,
       "The camera can't be reached on this machine, so there's nothing to record."},
  };
  for (const auto& c : cases) {
    // Names the failing row by its expected sentence; the allowed rows have none and all show as
    // "none".
    SCOPED_TRACE(c.sentence.value_or("none"));
    // Compares optionals, so an allowed device must give no value at all; an empty sentence would
    // fail.
    EXPECT_EQ(permission_sentence(c.device, c.permission, c.still_off), c.sentence);
  }
}

}  // namespace
}  // namespace corvelin::record::session
