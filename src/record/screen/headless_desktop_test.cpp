// A Wayland screen take through the real desktop portal, on a headless desktop of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/testing/checkout.h"
#include "record/screen/screencast_portal.h"
#include "record/screen/testing/headless_desktop.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

class HeadlessDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = HeadlessDesktop::start(CORVELIN_SCREENCOPY_SHIM);
    if (!started) {
      if (std::getenv("CI") != nullptr) FAIL() << started.error();
      GTEST_SKIP() << started.error();
    }
    desktop_ = std::move(*started);
  }

  static std::filesystem::path helper() { return checkout::build() / "portal_take_helper"; }

  // Waits for the take's first picture, onto `read`. On a loaded machine the portal's stream may reach its
  // streaming state and send no first picture of the still screen, then only one when the screen is drawn
  // again: after a few seconds without one, the compositor draws it again (in the same colours).
  bool first_picture(av::ChildProcess& take, std::string& read) {
    if (HeadlessDesktop::read_until(take, "pictured", 5s, read)) return true;
    desktop_->nudge();
    return HeadlessDesktop::read_until(take, "pictured", 60s, read);
  }

  std::unique_ptr<HeadlessDesktop> desktop_;
};

TEST_F(HeadlessDesktopTest, ATakeOfTheOutputThroughThePortalAndTheChoiceRestoredNextTime) {
  // Two seconds: the take's mailbox keeps the newest 64 still moments only.
  auto launched = desktop_->launch(helper(), {"2", "", "from-first-picture"});
  ASSERT_TRUE(launched) << launched.error();
  // A new colour halfway through the take, counted from its first picture: the stream sends pictures only when
  // the screen changes.
  std::string read;
  ASSERT_TRUE(first_picture(*launched, read)) << "the take didn't start: " << read;
  std::this_thread::sleep_for(1000ms);
  desktop_->paint("#cc3300");
  std::map<std::string, std::string> first = HeadlessDesktop::finish(*launched, std::move(read));
  ASSERT_FALSE(first.contains("error")) << first["error"];
  EXPECT_EQ(first["size"], "1920x1080");
  EXPECT_EQ(first["cursor"], std::to_string(portal_cursor::embedded)) << "the wlroots portal draws the pointer in";
  EXPECT_EQ(first["width"], "1920");
  EXPECT_EQ(first["first"], "3366cc") << "the output's background";
  EXPECT_EQ(first["last"], "cc3300") << "the new background never came";
  // From the first picture on, one picture or still moment for every thirtieth of a second.
  const int ticks = std::stoi(first["pictures"]) + std::stoi(first["stills"]);
  const double span = std::stod(first["span"]);
  EXPECT_GT(span, 1.0);
  EXPECT_NEAR(ticks, span * 30, 3) << "over " << span << " s";
  EXPECT_LE(std::stoi(first["pictures"]), 10) << "a still screen sends next to nothing";
  ASSERT_FALSE(first["token"].empty());

  auto second = desktop_->run(helper(), {"1", first["token"]});
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->contains("error")) << (*second)["error"];
  EXPECT_EQ((*second)["size"], "1920x1080");
}

TEST_F(HeadlessDesktopTest, TheCompositorKilledMidTakeEndsItWithWhatCame) {
  auto launched = desktop_->launch(helper(), {"3", "", "from-first-picture"});
  ASSERT_TRUE(launched) << launched.error();
  // Killed a second into the take, counted from its first picture.
  std::string read;
  ASSERT_TRUE(first_picture(*launched, read)) << "the take didn't start: " << read;
  std::this_thread::sleep_for(1000ms);
  desktop_->kill_compositor();
  auto said = HeadlessDesktop::finish(*launched, std::move(read));
  ASSERT_FALSE(said.contains("error")) << said["error"];
  EXPECT_EQ(said["ended"], "1") << "the take wasn't told its screen went";
  EXPECT_EQ(said["first"], "3366cc") << "what came before is kept";
}

}  // namespace
}  // namespace corvelin::record::screen
