// The room on a private X server: with the made-up camera and microphone the listing finds them, the sync opens
// them with the screen, and the pump brings a fresh picture into both preview slots; the screen's preview leaves
// the program's own pop-ups out.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/testing/headless_editor.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/session/devices.h"
#include "record/sound/made_up.h"
#include "ui/image/image.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Permission;

class LiveRoomOnXvfb : public ::corvelin::record::screen::XvfbTest {
 protected:
  LiveRoomOnXvfb() : XvfbTest(640, 480) {}

  // Enters the room on this server with everything allowed, the made-up camera and microphone picked or none.
  void enter(testing::HeadlessEditor& h, bool made_up_devices) {
    const std::string x = display();
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.rec_room.lister = [x](const session::Listing& asked) {
        session::Listing listing = asked;
        listing.x_display = x;
        return session::platform::devices(listing);
      };
      e.room_devices.access =
          std::make_shared<record::MadeUpAccess>(Permission::allowed, Permission::allowed, Permission::allowed);
      e.live_state.make_live = [x](std::vector<std::int32_t> kept_out) {
        return make_live_capture(x, std::move(kept_out));
      };
      e.settings.permissionsWalkShown = true;
      if (made_up_devices) {
        e.record.choice.camera = session::device_choice::Device{std::string(session::platform::kMadeUpCameraId)};
        e.record.choice.mic = session::device_choice::Device{
            ::corvelin::record::sound::made_up_mic_id(::corvelin::record::sound::MicSound::speech)};
      } else {
        e.record.choice.camera = session::device_choice::None{};
        e.record.choice.mic = session::device_choice::None{};
      }
      e.room = Room::recording;
      e.record_list(cx);
    });
  }
};

TEST_F(LiveRoomOnXvfb, ListsSyncsAndFillsBothPreviewSlotsWithinTwoSeconds) {
  testing::HeadlessEditor h;
  h.start();
  enter(h, true);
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
  EXPECT_EQ(
      h.with([](Editor& e) { return e.live_state.screen_picture ? e.live_state.screen_picture->shown : Drawn::drawn; }),
      Drawn::fresh);
  // Leaving the room closes the screen and the camera; their pictures go to be released.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.room = Room::editing;
    e.record_live_sync(cx);
  });
  EXPECT_FALSE(h.with([](Editor& e) { return e.live_state.screen_picture || e.live_state.camera_picture; }));
  EXPECT_GE(h.with([](Editor& e) { return e.retired_images.size(); }), 2u);
}

// The room's preview of the display never shows the program's own pop-ups: a menu of this process (a window no
// list of ours names, opened while the preview runs) stays out of it, another program's tooltip opened with it
// shows.
TEST_F(LiveRoomOnXvfb, ThePreviewLeavesOutThisProcesssMenuFromTheMomentItOpens) {
  using ::corvelin::record::screen::TestWindow;
  using ::corvelin::record::screen::XClient;
  auto client = XClient::connect(display());
  ASSERT_TRUE(client);
  client->paint_desktop(0x0000FF, XClient::Desktop::colour);
  testing::HeadlessEditor h;
  h.start();
  enter(h, false);
  ASSERT_TRUE(h.with([](Editor& e) { return e.live_state.shown.screen_preview != nullptr; }));

  // The colour of the preview's pixel over a point of the 640 x 480 screen, as its strongest channel.
  const auto shown_at = [&](std::uint32_t px, std::uint32_t py) {
    return h.with([&](Editor& e) -> char {
      const auto& picture = e.live_state.screen_picture;
      if (!picture || picture->width == 0 || picture->height == 0) return '-';
      const std::uint32_t word =
          picture->image->row(static_cast<int>(py * picture->height / 480))[px * picture->width / 640];
      const std::uint32_t r = word >> 16 & 0xFF, g = word >> 8 & 0xFF, b = word & 0xFF;
      if (r > 160 && g < 96 && b < 96) return 'r';
      if (g > 160 && r < 96 && b < 96) return 'g';
      if (b > 160 && r < 96 && g < 96) return 'b';
      return '?';
    });
  };
  TestWindow menu{100, 100, 200, 200, 0xFF0000, "menu", static_cast<std::uint32_t>(::getpid()), "corvelin-app"};
  menu.override_redirect = true;
  TestWindow tooltip{400, 300, 160, 120, 0x00FF00, "tip", 1, "Other"};
  tooltip.override_redirect = true;
  client->map(menu);
  const std::uint32_t tip = client->map(tooltip);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    // Drawn again and again, so that the preview, which takes a few of the screen's pictures, gets new ones.
    client->paint(tip, 0x00FF00);
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    h.advance(std::chrono::milliseconds(8));
    EXPECT_NE(shown_at(200, 200), 'r') << "the menu in the room's preview";
    seen = shown_at(480, 360) == 'g';
  }
  ASSERT_TRUE(seen) << "the other program's tooltip in the room's preview";
  EXPECT_EQ(shown_at(200, 200), 'b') << "the desktop where the menu is";
}

}  // namespace
}  // namespace corvelin::app::editor
