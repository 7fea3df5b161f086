// The room on a private X server with the made-up camera and microphone: the listing finds them, the sync opens
// them with the screen, and the pump brings a fresh picture into both preview slots.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/testing/headless_editor.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/session/devices.h"
#include "record/sound/made_up.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Permission;

class LiveRoomOnXvfb : public ::corvelin::record::screen::XvfbTest {
 protected:
  LiveRoomOnXvfb() : XvfbTest(640, 480) {}
};

TEST_F(LiveRoomOnXvfb, ListsSyncsAndFillsBothPreviewSlotsWithinTwoSeconds) {
  testing::HeadlessEditor h;
  h.start();
  const std::string x = display();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.rec_room.lister = [x](const session::Listing& asked) {
      session::Listing listing = asked;
      listing.x_display = x;
      return session::platform::devices(listing);
    };
    e.room_devices.access = std::make_shared<record::MadeUpAccess>(Permission::allowed, Permission::allowed,
                                                                    Permission::allowed);
    e.live_state.make_live = [x] { return make_live_capture(x); };
    e.settings.permissionsWalkShown = true;
    e.record.choice.camera = session::device_choice::Device{std::string(session::platform::kMadeUpCameraId)};
    e.record.choice.mic = session::device_choice::Device{
        ::corvelin::record::sound::made_up_mic_id(::corvelin::record::sound::MicSound::speech)};
    e.room = Room::recording;
    e.record_list(cx);
  });
  ASSERT_TRUE(h.with([](Editor& e) { return e.rec_room.listed; }));
  EXPECT_EQ(h.with([](Editor& e) { return e.room_devices.lists.displays.size(); }), 1u);
  EXPECT_TRUE(h.with([](Editor& e) { return e.live_state.shown.screen_preview && e.live_state.shown.camera_preview; }))
      << h.with([](Editor& e) { return e.live_state.shown.problems.size(); }) << " feeds didn't open";
  EXPECT_TRUE(h.with([](Editor& e) { return e.room_mic_open(); }));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool both = false;
  while (!both && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    h.advance(std::chrono::milliseconds(8));
    both = h.with([](Editor& e) { return e.live_state.screen_picture && e.live_state.camera_picture; });
  }
  EXPECT_TRUE(both) << "a fresh picture in both preview slots";
  EXPECT_EQ(h.with([](Editor& e) { return e.live_state.screen_picture ? e.live_state.screen_picture->shown : Drawn::drawn; }),
            Drawn::fresh);
  // Leaving the room closes the screen and the camera; their pictures go to be released.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.room = Room::editing;
    e.record_live_sync(cx);
  });
  EXPECT_FALSE(h.with([](Editor& e) { return e.live_state.screen_picture || e.live_state.camera_picture; }));
  EXPECT_GE(h.with([](Editor& e) { return e.retired_images.size(); }), 2u);
}

}  // namespace
}  // namespace corvelin::app::editor
