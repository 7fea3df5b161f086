/*
 * Runs the prompter's background video and keep-out code in a headless editor against a fake
 * helper, an idle video sender and cameras that never deliver a frame. The fixture shares one
 * sender between the room and the tests, so what a poll of `prompter_video_tap` did can be read
 * from the sender's state as well as from the editor. Most tests put a live capture in place,
 * poll, then check the note, the tapped feed and the status line. The last one sends a keep-out
 * request through the background executor and waits for its outcome.
 */
#include "app/prompter/video_behind.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/testing/headless_editor.h"
#include "app/prompter/testing/fake_helper.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::editor::video_behind_tests {
namespace {

namespace cp = corvelin::prompter;
namespace session = ::corvelin::record::session;
using cp::ToPrompter;
using editor::testing::HeadlessEditor;
using prompter::Tweak;
using prompter::testing::FakeHelper;
using prompter::testing::of_kind;

// A camera that runs without delivering anything.
class StillCamera final : public ::corvelin::record::camera::CameraFeed {
 public:
  // Reports success but drops the deliver callback, so a tap can be set on the feed while the
  // status line stays at sent=0.
  Result<void, std::string> start(::corvelin::record::camera::CameraDeliver) override { return {}; }
  void stop() override {}
};

class VideoBehind : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    h.with([&](Editor& e) {
      e.surroundings.executable = helper.executable;
      e.prompter.read_screens = [] { return std::vector<prompter::Screen>{}; };
      // The room must get this sender before the output is set below, because `prompter_video_tap`
      // stops at "no video channel" when its room has none.
      e.prompter.room = prompter::PrompterRoom(sender);
      e.prompter.settings.overlay.mode = cp::OverlayMode::capture;
      e.prompter.settings.overlay.set_source(cp::OverlaySource{cp::OverlaySource::Camera{"cam", std::nullopt}});
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_set_output(cp::PlaceMode::floating, cx); });
  }
  void TearDown() override {
    h.with([](Editor& e) { e.prompter.room.stop(); });
  }

  // A live capture whose camera is open, or (without) one with nothing open.
  std::shared_ptr<LiveCapture> live(bool camera) {
    // The camera seam replaces opening a real device, so the tests need no hardware.
    session::LiveSeams seams;
    seams.camera = [](const session::DeviceChoice&) -> Result<session::CameraParts, std::string> {
      return session::CameraParts{"Desk camera", std::make_shared<StillCamera>(), 1280, 720, {}};
    };
    auto capture = std::make_shared<LiveCapture>(session::PlatformOpener::defaults(), seams);
    session::Choice choice;
    if (camera) choice.camera = session::device_choice::Device{"cam"};
    capture->live.update(choice, false, camera, false);
    return capture;
  }
  void tap() {
    h.with([](Editor& e) { e.prompter_video_tap(); });
  }

  HeadlessEditor h;
  FakeHelper helper;
  std::shared_ptr<cp::VideoSender> sender = std::make_shared<cp::VideoSender>(cp::VideoSender::create_idle());
};

TEST_F(VideoBehind, EachReasonForNothingBehindTheScriptHasItsSentence) {
  struct Case {
    std::optional<bool> camera_open;  // none: no live capture
    bool screen_source;
    std::optional<std::string_view> note;
  };
  // With a live capture but no camera, the camera source gives `kNoCameraNote` and the display
  // source `kNoScreenNote`; without a capture the source doesn't matter.
  const Case cases[] = {
      {std::nullopt, false, prompter::kNoSourcesNote},
      {false, false, prompter::kNoCameraNote},
      {false, true, prompter::kNoScreenNote},
      {true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::shared_ptr<LiveCapture> capture = c.camera_open ? live(*c.camera_open) : nullptr;
    h.with([&](Editor& e) {
      e.live = capture;
      if (c.screen_source) {
        e.prompter.settings.overlay.set_source(
            cp::OverlaySource{cp::CaptureSourceRef{"display", "1", "Studio Display", std::nullopt}});
      }
      e.prompter_video_tap();
      EXPECT_EQ(e.prompter.video_note, c.note ? std::optional<std::string>(*c.note) : std::nullopt);
      EXPECT_EQ(e.prompter.camera_tap != nullptr, c.camera_open.value_or(false));
      EXPECT_EQ(e.prompter.screen_tap, nullptr);
      e.prompter.settings.overlay.set_source(cp::OverlaySource{cp::OverlaySource::Camera{"cam", std::nullopt}});
      e.prompter_video_tap();  // back to nothing tapped for the next case
      // With no live capture the next poll finds no feed, so `prompter_retap` takes the tap off
      // the old camera, which `camera_tap` still holds.
      e.live.reset();
      e.prompter_video_tap();
    });
  }
}

TEST_F(VideoBehind, TheCameraIsTappedOnceAndLetGoAtOnceWhenTheModeLeavesCapture) {
  const std::shared_ptr<LiveCapture> capture = live(true);
  // Held here so the feed can still be asked about its tap after the editor has let go of it.
  const auto feed = capture->live.camera()->feed;
  h.with([&](Editor& e) { e.live = capture; });
  ::testing::internal::CaptureStderr();
  tap();
  // The second poll finds the same feed still carrying the tap, so `prompter_retap` returns false
  // and the line is printed once.
  tap();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: the prompter's video shows the room's camera\n");
  h.with([&](Editor& e) {
    EXPECT_EQ(e.prompter.camera_tap, feed);
    EXPECT_TRUE(feed->has_tap(e.prompter.video_tap));
    EXPECT_TRUE(e.prompter.video_status.starts_with("tapped=camera connected=false sent=0 "))
        << e.prompter.video_status;
  });
  // The floating window is 960 by 540 points: 1920 by 1080 pixels.
  EXPECT_EQ(sender->inspect([](const cp::SenderState& s) { return std::make_pair(s.window[0], s.window[1]); }),
            std::make_pair(1920u, 1080u));

  // Reset first, so a true value at the end can only come from a clear requested after this point.
  sender->inspect([](cp::SenderState& s) { return s.clear_requested = false; });
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.prompter_tweak(Tweak{Tweak::OverlayMode{cp::OverlayMode::transparent}}, cx);
  });
  h.with([&](Editor& e) {
    EXPECT_EQ(e.prompter.camera_tap, nullptr);
    EXPECT_FALSE(feed->has_tap(e.prompter.video_tap));
    EXPECT_TRUE(e.prompter.video_status.starts_with("tapped=none ")) << e.prompter.video_status;
  });
  EXPECT_TRUE(sender->inspect([](const cp::SenderState& s) { return s.clear_requested; }));
}

TEST_F(VideoBehind, WithoutASenderTheStatusSaysSo) {
  h.with([](Editor& e) {
    // Stops the room that SetUp started before it is replaced.
    e.prompter.room.stop();
    e.prompter.room = prompter::PrompterRoom();
    e.prompter_video_tap();
    EXPECT_EQ(e.prompter.video_status, "no video channel");
  });
}

TEST_F(VideoBehind, TheHelpersWindowIsShownOnceKeptOutOfALiveCapture) {
  // Nothing is open in this capture, so the list to keep out is window 77 alone and the message
  // says no display is captured.
  const std::shared_ptr<LiveCapture> capture = live(false);
  (void)helper.since_last([&](const ToPrompter& m) { h.with([&](Editor& e) { e.prompter.room.send(m); }); });
  ::testing::internal::CaptureStderr();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    // Set by hand because `prompter_keep_out` only clears it; the wait below takes the cleared
    // flag as the end of the request.
    e.prompter.keep_out_busy = true;
    e.prompter_keep_out(prompter::KeepOut{capture, 77, true, std::nullopt, {}, true}, cx);
  });
  ASSERT_TRUE(prompter::testing::wait_until([&] {
    // The outcome returns to the editor through the dispatcher, so it is run before each look at
    // the flag.
    h.test_app().dispatcher->run_until_parked();
    return !h.with([](Editor& e) { return e.prompter.keep_out_busy; });
  }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: the prompter's window 77 is kept out of the screen's capture (no display captured now); "
            "shown\n");
  const auto sent =
      helper.since_last([&](const ToPrompter& m) { h.with([&](Editor& e) { e.prompter.room.send(m); }); });
  // Show is sent in the same editor update that clears the flag, so it has been sent once the wait
  // ends.
  EXPECT_EQ(of_kind<ToPrompter::Show>(sent).size(), 1u);
}

}  // namespace
}  // namespace corvelin::app::editor::video_behind_tests
