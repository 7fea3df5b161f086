/*
 * Turns screen targets and options into recording plans and compares the results with worked
 * numbers and exact messages. The rule tests call their functions directly; the planning tests
 * need the fixture's X display, where `client` maps windows of known size, title and pid before
 * `plan` looks for them. What `plan` returns is checked as settings, a filter and, on refusal, the
 * whole error text, so rewording a message breaks a test here. Two tests also measure elapsed
 * time, because the planner has to wait for a window before it settles.
 */
#include "record/screen/screen_plan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "record/screen/testing/xvfb_fixture.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

TEST(ScreenPlanRules, PixelSizes) {
  struct Case {
    double w, h, scale;
    // Limits the longer side, whichever it is, and the shape is kept: 2560 x 1440 at 2 is 5120 x
    // 2880, shrunk by 3840/5120 to 3840 x 2160, while 1000 x 5000 under 1000 becomes 200 x 1000.
    std::uint32_t max_side;
    std::uint32_t width, height;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sides come out even and at least 2: 801.5 at 2 is 1603, which becomes 1602. A scale of 0 or
  // NaN counts as 1, and a NaN size or a limit of 0 ends at 2 x 2.
  const Case cases[] = {
      {1512, 982, 2, 3840, 3024, 1964},
      {2560, 1440, 2, 3840, 3840, 2160},
      {1920, 1080, 1, 3840, 1920, 1080},
      {801.5, 600.3, 2, 3840, 1602, 1200},
      {1, 1, 1, 3840, 2, 2},
      {300, 200, 0, 3840, 300, 200},
      {300, 200, nan, 3840, 300, 200},
      {nan, nan, 1, 3840, 2, 2},
      {5000, 1000, 1, 0, 2, 2},
      {1000, 5000, 1, 1000, 200, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixel_size(c.w, c.h, c.scale, c.max_side), std::pair(c.width, c.height)) << c.w << " x " << c.h;
}

TEST(ScreenPlanRules, FrameIntervals) {
  // A whole rate becomes 1/rate; a fractional one is written in thousandths, so 29.97 gives
  // 1000/29970. Rates are held between 1 and 240, and NaN falls to 1.
  const std::pair<double, FrameInterval> cases[] = {
      {30, {1, 30}}, {29.97, {1000, 29970}}, {59.94, {1000, 59940}},
      {0.5, {1, 1}}, {500, {1, 240}},        {std::numeric_limits<double>::quiet_NaN(), {1, 1}},
  };
  for (const auto& [rate, interval] : cases) EXPECT_EQ(frame_interval_of(rate), interval) << rate;
}

TEST(ScreenPlanRules, OwnWindowsKeptOut) {
  // Window 12 is kept out everywhere; window 7 is the overlay and comes paired with its display,
  // 1.
  const OwnWindows own = OwnWindows::of(12, std::pair{7u, 1u});
  EXPECT_EQ(own.windows, (std::set<std::uint32_t>{7, 12}));
  EXPECT_EQ(recording_kept_out(own), (std::vector<std::uint32_t>{12}));
  EXPECT_EQ(excluded_window_list(1, true, own), (std::vector<std::uint32_t>{7, 12}));
  // Only here, on the overlay's own display with the flag off, does window 7 stay out of the
  // exclusions.
  EXPECT_EQ(excluded_window_list(1, false, own), (std::vector<std::uint32_t>{12}));
  EXPECT_EQ(excluded_window_list(2, false, own), (std::vector<std::uint32_t>{7, 12})) << "the overlay is elsewhere";
  EXPECT_EQ(recording_kept_out(OwnWindows::of(std::nullopt, std::nullopt)), std::vector<std::uint32_t>{});

  EXPECT_EQ(keeping_out(screen_target::Window{5}, {1, 2}), ScreenTarget(screen_target::Window{5}));
  // The target's earlier list, here 9, is replaced and not added to; a single-window target above
  // has no list and passes unchanged.
  EXPECT_EQ(keeping_out(screen_target::Display{3, {9}}, {1, 2}), ScreenTarget(screen_target::Display{3, {1, 2}}));
}

class ScreenPlanning : public XvfbClientTest {};

TEST_F(ScreenPlanning, ADisplayWithItsOwnWindowKeptOut) {
  // The real pid makes the first window count as this process's own, which the narrower scope
  // further down relies on.
  const auto pid = static_cast<std::uint32_t>(::getpid());
  const std::uint32_t own = client->map({10, 10, 300, 200, 0x112233, "Nimbrello", pid, "corvelin"});
  const std::uint32_t other = client->map({400, 10, 300, 200, 0x445566, "Other", 4321, "other"});
  // Mapped and destroyed at once, this gives an ID that was valid but no longer names a window.
  const std::uint32_t closed = client->map({0, 0, 10, 10, 0});
  client->destroy(closed);
  options.rate = 29.97;
  const auto planned = plan(screen_target::Display{display_id, {own, closed}}, options);
  ASSERT_TRUE(planned) << planned.error();
  EXPECT_EQ(planned->settings.name, "Nimbrello Screen");
  EXPECT_EQ(planned->settings.width, 1920u);
  EXPECT_EQ(planned->settings.height, 1080u);
  EXPECT_EQ(planned->settings.frame_interval, (FrameInterval{1000, 29970}));
  EXPECT_EQ(planned->size_note, "1920x1080 points at 1x: 1920x1080; the filter says 1920x1080 points at 1x");
  const auto* filter = std::get_if<DisplayExcluding>(&planned->filter);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->excluded, std::vector<std::uint32_t>{own}) << "the closed window is simply dropped";

  // Only this process's windows are asked about; the other one is not listed then.
  options.scope = content_scope::OwnProcess{};
  const auto own_only = plan(screen_target::Display{display_id, {own}}, options);
  ASSERT_TRUE(own_only);
  EXPECT_EQ(std::get<DisplayExcluding>(own_only->filter).excluded, std::vector<std::uint32_t>{own});
  auto x = XConnection::open(display());
  // Asking for pid 4321 alone still lists this process's window as well, so both come back.
  auto scoped = read_content(content_scope::Processes{{4321}}, **x);
  ASSERT_TRUE(scoped);
  ASSERT_EQ(scoped->windows.size(), 2u);
  EXPECT_EQ(scoped->windows[0].id, own);
  EXPECT_EQ(scoped->windows[1].id, other);
}

TEST_F(ScreenPlanning, AKeptOutWindowThatIsShownButNotListedFailsThePlan) {
  const std::uint32_t frame = client->map({10, 10, 300, 200, 0x112233});
  TestWindow inner{5, 5, 50, 50, 0x00FF00};
  // A window inside another one exists and shows, but is not among the listed windows. Dropping it
  // like a destroyed one would let it into the recording, so the plan has to fail instead.
  inner.parent = frame;
  const std::uint32_t child = client->map(inner);
  const auto started = std::chrono::steady_clock::now();
  const auto planned = plan(screen_target::Display{display_id, {child}}, options);
  ASSERT_FALSE(planned);
  EXPECT_EQ(planned.error(), fmt::format("Window {} should be kept out of the recording, but the X display doesn't "
                                         "list it, so nothing is recorded.",
                                         child));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s) << "it was waited for ten times";
}

TEST_F(ScreenPlanning, WindowsAndApplications) {
  const std::uint32_t tiny = client->map({10, 10, 10, 10, 0xFF0000, "tiny", 777, "Tiny"});
  // The odd width is deliberate: 641 has to come out as 640.
  const std::uint32_t big = client->map({100, 100, 641, 480, 0x00FF00, "big", 778, "Big"});
  // Shares pid 778 with the window before it, so the two form one application.
  const std::uint32_t big_too = client->map({800, 100, 100, 100, 0x0000FF, "big too", 778, "Big"});

  const auto started = std::chrono::steady_clock::now();
  const auto small = plan(screen_target::Window{tiny}, options);
  ASSERT_TRUE(small);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s) << "a window listed tiny is waited for";
  EXPECT_EQ(std::pair(small->settings.width, small->settings.height), std::pair(10u, 10u));

  const auto window = plan(screen_target::Window{big}, options);
  ASSERT_TRUE(window);
  EXPECT_EQ(std::pair(window->settings.width, window->settings.height), std::pair(640u, 480u));
  EXPECT_EQ(std::get<WindowOnly>(window->filter).window.title, "big");

  // 999 is not running and is dropped while 778 remains; `tiny` belongs to pid 777, so excepting
  // it has no meaning here and it falls out of the list.
  const auto apps = plan(screen_target::Apps{display_id, {778, 999}, {big_too, tiny}}, options);
  ASSERT_TRUE(apps) << apps.error();
  const auto& including = std::get<DisplayIncluding>(apps->filter);
  EXPECT_EQ(including.applications, (std::vector<ScApplication>{{"Big", 778}}));
  EXPECT_EQ(including.excepted, std::vector<std::uint32_t>{big_too}) << "only the chosen application's windows";

  struct Refusal {
    ScreenTarget target;
    std::string error;
  };
  // The row with pid 778 names a running application, so the unknown display is its only reason to
  // be refused.
  const Refusal refusals[] = {
      {screen_target::Apps{display_id, {999}, {}},
       "None of those apps is running, so their windows can't be recorded."},
      {screen_target::Display{12345, {}}, "That display is no longer available (display ID 12345)."},
      {screen_target::Apps{12345, {778}, {}}, "That display is no longer available (display ID 12345)."},
      {screen_target::Window{4242}, "That window is no longer available (window ID 4242)."},
  };
  for (const Refusal& r : refusals) {
    const auto refused = plan(r.target, options);
    ASSERT_FALSE(refused) << r.error;
    EXPECT_EQ(refused.error(), r.error);
  }
  // Changed last, since no later plan with these options could reach the display. `big` still
  // exists, so the error comes from opening the display and not from the window.
  options.display = "/nowhere/at-all:0";
  EXPECT_EQ(plan(screen_target::Window{big}, options).error(),
            "Screen recording needs an X11 display; none could be opened.");
}

}  // namespace
}  // namespace corvelin::record::screen
