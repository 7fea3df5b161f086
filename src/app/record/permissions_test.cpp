/*
 * Checks which permissions a choice depends on, which of them get a sentence and which may be
 * asked for now. One set of permission values is tried with both kinds of store, so a difference
 * between the results comes from checks_made_up alone.
 */
#include "app/record/permissions.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/record/room_choice.h"

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;
namespace screen_choice = ::corvelin::record::session::screen_choice;
using Needed = std::vector<std::pair<Device, Permission>>;

// A device counts only when its being made up equals checks_made_up. With a default camera and a
// made-up mic, the system store therefore yields the camera alone and the made-up store the mic
// alone. A chosen screen counts with either.
TEST(Permissions, TheChoiceNeedsWhatItRecordsAndWhatTheStoreChecks) {
  const Choice made_up_mic{screen_choice::None{}, device_choice::Default{},
                           device_choice::Device{"corvelin-made-up-mic"}, false};
  const Choice window_and_camera{screen_choice::Window{4}, device_choice::Device{"usb-cam"}, device_choice::None{},
                                 true};
  const Choice made_up_both{screen_choice::Display{1}, device_choice::Device{"corvelin-made-up-cam"},
                            device_choice::Device{"corvelin-made-up-mic"}, true};
  // The values go in declaration order: screen_asked, checks_made_up, then screen, camera and mic.
  // Each device gets a different permission, so a mix-up between them would show.
  Permissions system{false, false, Permission::denied, Permission::allowed, Permission::notAsked};
  Permissions made_up = system;
  made_up.checks_made_up = true;
  const struct {
    const char* name;
    const Permissions& permissions;
    Choice choice;
    Needed needed;
  } cases[] = {
      {"system store: the default camera, not the made-up mic",
       system,
       made_up_mic,
       {{Device::camera, Permission::allowed}}},
      {"made-up store: only the made-up mic", made_up, made_up_mic, {{Device::microphone, Permission::notAsked}}},
      {"a window and a real camera",
       system,
       window_and_camera,
       {{Device::screen, Permission::denied}, {Device::camera, Permission::allowed}}},
      {"made-up devices with the system store", system, made_up_both, {{Device::screen, Permission::denied}}},
      {"made-up devices with the made-up store",
       made_up,
       made_up_both,
       {{Device::screen, Permission::denied},
        {Device::camera, Permission::allowed},
        {Device::microphone, Permission::notAsked}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.permissions.needed(c.choice), c.needed) << c.name;

  // All three devices are needed here, but only the denied screen and the unasked mic get a
  // sentence, in the order needed lists them.
  const auto notices = made_up.notices(made_up_both);
  ASSERT_EQ(notices.size(), 2u) << "the allowed camera has no sentence";
  EXPECT_EQ(notices[0].first, Device::screen);
  EXPECT_EQ(notices[1], (std::pair{Device::microphone,
                                   std::string("The microphone hasn't been allowed yet. The system asks when you "
                                               "press Record.")}));
}

// The screen is left out even though it was never asked for, and a denied camera is not asked for
// again. The order of the input is kept.
TEST(Permissions, OnlyCameraAndMicNeverAskedAreAskedForNow) {
  const Needed all_new = {{Device::camera, Permission::notAsked},
                          {Device::microphone, Permission::notAsked},
                          {Device::screen, Permission::notAsked}};
  EXPECT_EQ(to_ask(all_new, {Device::microphone}), std::vector<Device>{Device::camera});
  EXPECT_EQ(to_ask(all_new, {}), (std::vector<Device>{Device::camera, Device::microphone}));
  EXPECT_TRUE(to_ask({{Device::camera, Permission::denied}, {Device::microphone, Permission::allowed}}, {}).empty());
  EXPECT_TRUE(to_ask({}, {}).empty());
}

}  // namespace
}  // namespace corvelin::app::record
