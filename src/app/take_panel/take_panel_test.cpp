/*
 * Checks the panel's model through tables of cases, without opening a window. The view tests
 * compare the whole read-out line, so a changed label, enabled mark, clock or live flag shows up
 * as a text difference. The placement test runs saved origins against display lists, including
 * undefined coordinates and displays too small for the panel.
 */
#include "app/take_panel/take_panel.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvelin::app::take_panel {
namespace {

// Runs one case per state, with recording split into running and paused. The count-down prints its
// bare number, 3, where the other states print a clock.
TEST(TakePanelView, EachStateShowsItsFacesClockAndLiveFlag) {
  struct Case {
    const char* name;
    PanelState state;
    const char* describe;
  };
  const Case cases[] = {
      {"idle", Idle{},
       R"([panel-record="Record" panel-pause*="Pause" panel-marker*="Marker" panel-room="Room" panel-close="Close"] time 0:00 live false)"},
      {"counting", Counting{3},
       R"([panel-record="Cancel" panel-pause*="Pause" panel-marker*="Marker" panel-room="Room" panel-close="Close"] time 3 live false)"},
      {"recording", Recording{false, 59.9},
       R"([panel-record="Stop" panel-pause="Pause" panel-marker="Marker" panel-room="Room" panel-close="Close"] time 0:59 live true)"},
      {"paused", Recording{true, 3661.5},
       R"([panel-record="Stop" panel-pause="Resume" panel-marker*="Marker" panel-room="Room" panel-close="Close"] time 1:01:01 live false)"},
      {"busy", Busy{},
       R"([panel-record*="Record" panel-pause*="Pause" panel-marker*="Marker" panel-room="Room" panel-close="Close"] time 0:00 live false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const View view = View::of(c.state);
    EXPECT_EQ(view.describe(), c.describe);
    // Pins the order of the faces to the enum's values, so that an index can stand for a button.
    for (std::size_t i = 0; i < view.faces.size(); ++i) EXPECT_EQ(view.faces[i].button, static_cast<PanelButton>(i));
  }
}

// Covers both sides of the hour, where the format changes: 3599.9 still reads 59:59 and 3600 reads
// 1:00:00. Negative, undefined and infinite times fall back to 0:00.
TEST(TakePanelView, RunningTimeReadsMinutesThenHours) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"},         {9.99, "0:09"},       {59.9, "0:59"}, {61, "1:01"},  {3599.9, "59:59"}, {3600, "1:00:00"},
      {3661.5, "1:01:01"}, {36'000, "10:00:00"}, {-5, "0:00"},   {nan, "0:00"}, {-inf, "0:00"},
  };
  for (const auto& [elapsed, text] : cases) EXPECT_EQ(running_time(elapsed), text) << elapsed;
}

// The saved origin is kept, pulled back onto its display or dropped, depending on where the test
// point at (x + 61.3, y + 26) falls.
TEST(TakePanelPlace, KeepsThePanelOnTheDisplayItIsMostlyOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The second display sits to the right of the first and starts 200 higher, so a negative y is
  // valid there.
  const std::vector<Frame> two = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
  using Origin = std::optional<std::pair<double, double>>;
  struct Case {
    const char* name;
    Origin saved;
    std::vector<Frame> displays;
    std::pair<double, double> expected;
  };
  // A dropped origin on these two displays gives (1920 - 368) / 2 = 776 across and 36 down. For
  // the saved y of 1050 the test point is at 1076, still inside 1080, so the panel comes up to
  // 1080 - 52 = 1028. A display of no size or negative size contains no point, so its cases take
  // the default origin with the centring held at 0.
  const Case cases[] = {
      {"left where it was", Origin{{100, 200}}, two, {100, 200}},
      {"half off the right edge comes back", Origin{{1800, 500}}, two, {1552, 500}},
      {"on the second display, above the first's top", Origin{{2000, -150}}, two, {2000, -150}},
      {"below the bottom edge comes up", Origin{{100, 1050}}, two, {100, 1028}},
      {"its display was removed", Origin{{5000, 5000}}, two, {776, 36}},
      {"an undefined coordinate", Origin{{nan, 10}}, two, {776, 36}},
      {"an infinite coordinate", Origin{{10, inf}}, two, {776, 36}},
      {"nothing saved", std::nullopt, two, {776, 36}},
      {"a display narrower than the panel", Origin{{50, 10}}, {{0, 0, 300, 600}}, {0, 10}},
      {"narrow and nothing saved", std::nullopt, {{10, 20, 300, 600}}, {10, 56}},
      {"a display of no size", Origin{{0, 0}}, {{0, 0, 0, 0}}, {0, 36}},
      {"a display of negative size", Origin{{0, 0}}, {{0, 0, -100, -100}}, {0, 36}},
      {"no displays", Origin{{100, 100}}, {}, {200, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place(c.saved, c.displays), c.expected);
  }
}

}  // namespace
}  // namespace corvelin::app::take_panel
