/*
 * Runs the screen sharing session against a portal and a PipeWire daemon that belong to the test.
 * The fixture starts the daemon; the tests that need a portal then put a fake one on the bus,
 * start a session and compare what it reports with what the fake recorded. The fake has to be up
 * before the session, which finds it over the bus. The last test joins the whole chain, from a
 * producer's stream to a picture in a take's mailbox.
 */
#include "record/screen/screencast_portal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "record/screen/portal_feed.h"
#include "record/screen/screen_source.h"
#include "record/screen/stream_pixels.h"
#include "record/screen/testing/fake_portal.h"
#include "record/screen/testing/private_pipewire.h"
#include "record/screen/testing/stream_producer.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

TEST(ScreencastPortal, AsksForThePointerBesideThePicturesWhereOffered) {
  struct Case {
    std::uint32_t offered, chosen;
  };
  // The offers are sums of the bit values: 7 holds all three modes and gives metadata (4), 3 is
  // hidden and embedded and gives embedded (2), and 0 offers nothing and gives 0.
  const Case cases[] = {{7, 4}, {5, 4}, {3, 2}, {2, 2}, {1, 1}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(chosen_cursor_mode(c.offered), c.chosen) << c.offered;
}

class ScreencastPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PrivatePipeWire::start(home_);
    if (!started) {
      // A daemon that won't start fails the test where CI is set and skips it elsewhere. Both
      // macros return from here, so pipewire_ stays null.
      if (std::getenv("CI") != nullptr) FAIL() << started.error();
      GTEST_SKIP() << started.error();
    }
    pipewire_ = std::move(*started);
  }

  std::unique_ptr<FakePortal> portal(FakePortalSetup setup) {
    auto made = FakePortal::start(setup);
    // A fatal assertion can't be used in a function that returns a value, so a failure gives null
    // and the caller asserts on it.
    EXPECT_TRUE(made) << (made ? "" : made.error());
    return made ? std::move(*made) : nullptr;
  }

  // Declared before the daemon that is started with it, so it is destroyed after the daemon.
  ScratchHome home_{"portal"};
  std::unique_ptr<PrivatePipeWire> pipewire_;
};

TEST_F(ScreencastPortalTest, WithoutAPortalNothingStartsAndTheSentenceSaysWhy) {
  const auto offer = ScreencastSession::offer();
  ASSERT_FALSE(offer);
  EXPECT_NE(offer.error().find("The screen can't be recorded on this Wayland session"), std::string::npos)
      << offer.error();
  EXPECT_FALSE(ScreencastSession::start(PortalRequest{}));
}

TEST_F(ScreencastPortalTest, TheChoiceIsRememberedAndTheTokenPassedOnTheNextSession) {
  auto fake = portal(
      FakePortalSetup{.source_types = 3, .cursor_modes = 3, .version = 4, .node = 77, .width = 1920, .height = 1080});
  ASSERT_TRUE(fake);
  const auto offer = ScreencastSession::offer();
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_EQ(offer->source_types, 3u);
  EXPECT_EQ(offer->cursor_modes, 3u);

  // Lives outside the block because restore_token() returns a reference into the session; the text
  // is copied before the session goes.
  std::string token;
  {
    auto session = ScreencastSession::start(PortalRequest{portal_source::monitor, ""});
    ASSERT_TRUE(session) << session.error();
    ASSERT_EQ((*session)->streams().size(), 1u);
    EXPECT_EQ((*session)->streams()[0].node, 77u);
    EXPECT_EQ((*session)->streams()[0].width, 1920u);
    EXPECT_EQ((*session)->streams()[0].height, 1080u);
    EXPECT_EQ((*session)->cursor_mode(), portal_cursor::embedded);
    token = (*session)->restore_token();
    EXPECT_EQ(token, "token-1");
  }
  // Read without waiting, so the session's destructor must not return before the fake has counted
  // the Close.
  EXPECT_EQ(fake->sessions_closed(), 1) << "a session dropped is closed";
  auto again = ScreencastSession::start(PortalRequest{portal_source::window, token});
  ASSERT_TRUE(again) << again.error();
  const auto asked = fake->asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].types, portal_source::monitor);
  EXPECT_EQ(asked[0].cursor_mode, portal_cursor::embedded);
  EXPECT_EQ(asked[0].persist_mode, 2u);
  EXPECT_FALSE(asked[0].restore_token);
  EXPECT_EQ(asked[1].types, portal_source::window);
  EXPECT_EQ(asked[1].restore_token, "token-1");
}

TEST_F(ScreencastPortalTest, APortalBeforeRememberingIsAskedForNoToken) {
  auto fake = portal(
      FakePortalSetup{.source_types = 1, .cursor_modes = 7, .version = 3, .node = 5, .width = 800, .height = 600});
  ASSERT_TRUE(fake);
  // Asks for monitor and window (3) where the portal offers only monitor (1), and passes a token
  // that version 3 must not be sent.
  auto session = ScreencastSession::start(PortalRequest{portal_source::monitor | portal_source::window, "old"});
  ASSERT_TRUE(session) << session.error();
  const auto asked = fake->asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].types, portal_source::monitor) << "only what the portal offers is asked for";
  EXPECT_EQ(asked[0].cursor_mode, portal_cursor::metadata);
  EXPECT_FALSE(asked[0].persist_mode);
  EXPECT_FALSE(asked[0].restore_token);
}

TEST_F(ScreencastPortalTest, ACancelledOrRefusedDialogGivesTheSentenceAndLeavesNothingOpen) {
  // Each response gets its own fake, destroyed at the end of the pass, which gives up the bus name
  // the next one has to take.
  for (const std::uint32_t response : {1u, 2u}) {
    auto fake = portal(FakePortalSetup{.node = 5, .width = 800, .height = 600, .start_response = response});
    ASSERT_TRUE(fake);
    auto session = ScreencastSession::start(PortalRequest{});
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), kScreenNotSharedSentence);
    EXPECT_EQ(fake->sessions_closed(), 1);
    EXPECT_EQ(fake->remotes_opened(), 0);
  }
}

// The whole way a Wayland take's pictures come: the portal's session, its remote, the stream and the feed.
TEST_F(ScreencastPortalTest, TheSessionsStreamFeedsATake) {
  auto producer = StreamProducer::start(StreamPixels::xrgb, 64, 48);
  ASSERT_TRUE(producer) << producer.error();
  const auto node = (*producer)->node();
  ASSERT_TRUE(node);
  auto fake = portal(FakePortalSetup{.node = *node, .width = 64, .height = 48});
  ASSERT_TRUE(fake);
  auto session = ScreencastSession::start(PortalRequest{});
  ASSERT_TRUE(session) << session.error();
  std::shared_ptr<ScreencastSession> shared = std::move(*session);
  const PortalStream stream = shared->streams().front();
  // The subject holds the session twice, in the callback and as its last field, so the session
  // can't close and end the stream while the feed still keeps its subject.
  auto feed = PortalScreenFeed::create(
      StreamSubject{[shared] { return shared->open_remote(); }, stream.node, stream.width, stream.height, shared}, {});
  auto take = std::make_shared<ScreenSourceShared>(100);
  ASSERT_TRUE(feed->start(ScreenDeliver::to_source(take)));
  ASSERT_TRUE((*producer)->streaming(10));
  std::optional<Captured> picture;
  // Sends the picture again on each pass, as one sent before the feed is ready may be lost. 100
  // passes of 50 ms give it about five seconds.
  for (int i = 0; i < 100 && !picture; ++i) {
    (*producer)->send(0xc08040, 0xc08040);
    std::this_thread::sleep_for(50ms);
    const std::lock_guard lock(take->mailbox_mutex);
    if (!take->mailbox.captured.empty()) picture = take->mailbox.captured.back();
  }
  ASSERT_TRUE(picture) << "no picture came through the portal's remote";
  EXPECT_EQ(picture->width, 64u);
  // Red 0xc0, green 0x80 and blue 0x40 come out in BGRA order, so blue is the first byte.
  EXPECT_EQ(picture->pixels[0], 0x40);
  EXPECT_EQ(picture->pixels[1], 0x80);
  EXPECT_EQ(picture->pixels[2], 0xc0);
  EXPECT_EQ(fake->remotes_opened(), 1);
  feed->stop();
}

}  // namespace
}  // namespace corvelin::record::screen
