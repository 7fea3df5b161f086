// The room's screen on a Wayland session: the opener and the live hub over a portal of the tests' own.

#include <gtest/gtest.h>

#include <cstdlib>

#include "record/screen/screencast_portal.h"
#include "record/screen/stream_pixels.h"
#include "record/screen/testing/fake_portal.h"
#include "record/screen/testing/private_pipewire.h"
#include "record/screen/testing/stream_producer.h"
#include "record/session/live.h"
#include "record/session/opener.h"
#include "record/take/take_clock.h"

namespace corvelin::record::session {
namespace {

// The tests need a private PipeWire with a 64 × 48 producer stream; each fake portal hands out
// that stream's node.
class PortalOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = screen::PrivatePipeWire::start(home_);
    // Where PipeWire cannot start, the test is skipped, but with CI set it fails, so a build
    // machine can't pass without running it. Either way the test body doesn't run.
    if (!started) {
      if (std::getenv("CI") != nullptr) FAIL() << started.error();
      GTEST_SKIP() << started.error();
    }
    pipewire_ = std::move(*started);
    auto producer = screen::StreamProducer::start(screen::StreamPixels::bgrx, 64, 48);
    ASSERT_TRUE(producer) << producer.error();
    producer_ = std::move(*producer);
    node_ = producer_->node().value_or(0);
  }

  // An opener of its own memory, so nothing another test remembered is passed on.
  static PlatformOpener portal_opener() {
    // The portal backend is set outright, so the result doesn't depend on the session the tests
    // run in.
    PlatformOpener opener = PlatformOpener::defaults();
    opener.screen_backend = screen::ScreenBackend::portal;
    opener.portal = std::make_shared<PortalMemory>();
    return opener;
  }

  // Members are destroyed in reverse order: the producer goes before the PipeWire instance, and
  // the home last.
  ScratchHome home_{"portal-opener"};
  std::unique_ptr<screen::PrivatePipeWire> pipewire_;
  std::unique_ptr<screen::StreamProducer> producer_;
  std::uint32_t node_ = 0;
};

TEST_F(PortalOpener, TheScreenAndThePointerLaneFollowWhatThePortalOffers) {
  struct Case {
    std::uint32_t cursor_modes;
    bool lane;  // the take gets a pointer source
    bool cursor_in_picture;
  };
  // 7 and 3 differ only in the bit of value 4. With it the pointer gets a lane of its own and
  // stays out of the picture; without it there is no lane and the picture carries the pointer.
  for (const Case c : {Case{7, true, false}, Case{3, false, true}}) {
    SCOPED_TRACE(c.cursor_modes);
    auto portal = screen::FakePortal::start({.cursor_modes = c.cursor_modes, .node = node_, .width = 64, .height = 48});
    ASSERT_TRUE(portal) << portal.error();
    PlatformOpener opener = portal_opener();
    auto parts = screen_parts(opener, screen_choice::Display{1}, 30);
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(parts->facts.size, (Size{64, 48}));
    EXPECT_EQ(parts->facts.kind, CaptureKind::display);
    EXPECT_EQ(parts->facts.captures_cursor, c.cursor_in_picture);
    EXPECT_EQ(parts->options.shows_cursor, c.cursor_in_picture);
    EXPECT_EQ(opener.cursor(0, std::make_shared<HostClock>()) != nullptr, c.lane);
    EXPECT_EQ(opener.portal->token(), "token-1");
  }
}

TEST_F(PortalOpener, ThePreviewDoesntAskAgainAfterACancelButATakeDoes) {
  auto portal = screen::FakePortal::start({.node = node_, .width = 64, .height = 48, .start_response = 1});
  ASSERT_TRUE(portal) << portal.error();
  Live live(portal_opener());
  const Choice choice{screen_choice::Display{1}, device_choice::None{}, device_choice::None{}, false};
  // Both updates must report the refusal, though only the first may reach the portal.
  for (int sync = 0; sync < 2; ++sync) {
    live.update(choice, true, false, false);
    EXPECT_FALSE(live.screen());
    ASSERT_EQ(live.failures().size(), 1u);
    EXPECT_EQ(live.failures()[0].second, screen::kScreenNotSharedSentence);
  }
  EXPECT_EQ((*portal)->asked().size(), 1u) << "the dialog came back at every sync";
  // The copy shares the portal memory through its shared pointer, so the remembered refusal is
  // there too; the take must ask in spite of it.
  PlatformOpener taking = live.opener().opener;
  EXPECT_FALSE(taking.screen(choice.screen, std::make_shared<HostClock>(), 30));
  EXPECT_EQ((*portal)->asked().size(), 2u) << "pressing Record asks again";
}

TEST_F(PortalOpener, ThePreviewsChoiceIsRestoredForTheTake) {
  auto portal = screen::FakePortal::start({.node = node_, .width = 64, .height = 48});
  ASSERT_TRUE(portal) << portal.error();
  PlatformOpener opener = portal_opener();
  // Seeding works before or after the copy into Live, since both openers point at one memory.
  opener.portal->seed("from-the-settings");
  Live live(opener);
  const Choice choice{screen_choice::Display{1}, device_choice::None{}, device_choice::None{}, false};
  live.update(choice, true, false, false);
  ASSERT_TRUE(live.screen()) << (live.failures().empty() ? "" : live.failures()[0].second);
  // The preview ends before the take opens the screen, so the second request has to rely on the
  // remembered token.
  live.close();
  auto screen = live.opener().opener.screen(choice.screen, std::make_shared<HostClock>(), 30);
  ASSERT_TRUE(screen) << screen.error();
  const auto asked = (*portal)->asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].restore_token, "from-the-settings");
  EXPECT_EQ(asked[1].restore_token, "token-1") << "the preview's token is passed on to the take";
}

}  // namespace
}  // namespace corvelin::record::session
