/*
 * Tests the popover's state and its translation of plans, using hand-made plans and no project.
 * The read-out is compared as full text, toggle is driven through an opening and a closing, and
 * edit is tried with and without a refusal. The last test passes an engine plan through zoom_plan
 * and on to edit, the path a real plan takes, and then checks the settings going the other way.
 */
#include "app/timeline/auto_zoom_panel.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace auto_zoom_tests {
namespace {

using test_timeline::sec;

TEST(AutoZoomPanel, LevelLabelsDropTrailingZerosAndABarePoint) {
  const std::vector<std::pair<double, std::string>> cases = {
      {2, "2\u00d7"},     {1.5, "1.5\u00d7"},   {1.25, "1.25\u00d7"}, {3.0000000001, "3\u00d7"},
      {1.999, "2\u00d7"}, {1.75, "1.75\u00d7"}, {1.704, "1.7\u00d7"},
  };
  for (const auto& [level, label] : cases) EXPECT_EQ(auto_zoom::level_label(level), label) << level;
}

TEST(AutoZoomPanel, DescribeNamesThePresetAndThePlan) {
  AutoZoomPanel panel;
  // Levels on both sides of the 0.001 reach: 3.0009 still counts as 3, and 1.76 gives a dash
  // although 1.75 is near.
  const std::vector<std::pair<double, std::string>> presets = {
      {1.7504, "1.75"}, {1.76, "-"}, {2, "2"}, {3.0009, "3"}, {1.25, "1.25"}};
  for (const auto& [level, preset] : presets) {
    panel.level = level;
    EXPECT_EQ(panel.describe(),
              fmt::format("auto-zoom closed level {:.2f} sensitivity medium preset {} plan none", level, preset));
  }
  panel.open = true;
  panel.level = 1.5;
  panel.sensitivity = ZoomSensitivity::high;
  // The second zoom's x of 0.125 lies exactly between two hundredths and prints as 0.12, because
  // the formatter rounds such ties to the even digit. Its end is 4.5 + 1.5 = 6.00.
  panel.plan = ZoomPlan{.refusal = std::nullopt,
                        .commands = {},
                        .summary = "2 zooms at 3 clicks",
                        .zooms = {{sec(1), sec(2), 0.25, 0.5}, {sec(4.5), sec(1.5), 0.125, 0.75}},
                        .skipped = 1,
                        .clicks = 3,
                        .nolog = 2};
  EXPECT_EQ(panel.describe(),
            "auto-zoom open level 1.50 sensitivity high preset 1.5 plan \"2 zooms at 3 clicks\" zooms "
            "[1.00-3.00@0.25,0.50 4.50-6.00@0.12,0.75] skipped 1 clicks 3 nolog 2");
}

// Each case opens a closed panel with saved choices, then closes it with different ones.
TEST(AutoZoomPanel, TheToggleOpensWithTheSavedChoicesAndClosesDroppingThePlan) {
  struct Case {
    std::optional<double> level;
    std::optional<std::string> sensitivity;
    double opened_level;
    ZoomSensitivity opened_sensitivity;
  };
  // A level that is not a number falls back to 1.75 without affecting the saved sensitivity, and
  // an unknown word falls back to medium without affecting the level.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 1.75, ZoomSensitivity::medium},
      {2.5, "high", 2.5, ZoomSensitivity::high},
      {std::nan(""), "low", 1.75, ZoomSensitivity::low},
      {1.5, "loud", 1.5, ZoomSensitivity::medium},
  };
  for (const Case& c : cases) {
    AutoZoomPanel panel;
    // A plan is planted before opening, and again before closing, to show that both directions
    // drop it.
    panel.plan = ZoomPlan{};
    panel.toggle(c.level, c.sensitivity);
    EXPECT_TRUE(panel.open);
    EXPECT_EQ(panel.level, c.opened_level);
    EXPECT_EQ(panel.sensitivity, c.opened_sensitivity);
    EXPECT_FALSE(panel.plan.has_value());
    panel.plan = ZoomPlan{};
    // The arguments differ from the opening ones, so the level check below would catch a close
    // that read them.
    panel.toggle(3.0, "low");
    EXPECT_FALSE(panel.open);
    EXPECT_FALSE(panel.plan.has_value());
    EXPECT_EQ(panel.level, c.opened_level);  // closing keeps the choices
  }
}

TEST(AutoZoomPanel, ARefusingPlanGivesItsSentenceAndNoEdit) {
  ZoomPlan plan;
  plan.commands = {AddZoomArgs{.range = {sec(1), sec(2)}}};
  const auto edit = AutoZoomPanel::edit(plan);
  ASSERT_TRUE(std::holds_alternative<Edit>(edit));
  EXPECT_EQ(std::get<Edit>(edit), (Edit{"Auto Zoom", plan.commands}));

  // The commands stay in the plan here, which shows that the refusal alone decides the outcome.
  plan.refusal = "No clicks were logged in these takes.";
  EXPECT_EQ(AutoZoomPanel::edit(plan), (std::variant<Edit, std::string>{"No clicks were logged in these takes."}));
}

// Goes from an engine plan without zooms to one with a single zoom, and ends with the panel's
// settings.
TEST(AutoZoomPanel, ReadsTheEnginesPlan) {
  AutoZoomPlan plan;
  plan.without_log = {"a.mov", "b.mov"};
  const ZoomPlan none = zoom_plan(plan);
  ASSERT_TRUE(none.refusal);
  // With nothing to add, the summary repeats the refusal, so the panel has one sentence for both.
  EXPECT_EQ(none.summary, *none.refusal);
  EXPECT_TRUE(none.commands.empty());
  EXPECT_EQ(none.nolog, 2);
  EXPECT_TRUE(std::holds_alternative<std::string>(AutoZoomPanel::edit(none)));

  // One zoom at 4.2 s should give one command and a summary that cuts the time down to 0:04. The
  // takes without a log are still listed, but no longer cause a refusal.
  plan.zooms = {AutoZoom{"med_s", TimeRange{sec(4.2), sec(2)}, Point{0.25, 0.75}, 2}};
  plan.skipped = 1;
  plan.clicks = 3;
  plan.logs = 1;
  const ZoomPlan one = zoom_plan(plan);
  EXPECT_EQ(one.refusal, std::nullopt);
  EXPECT_EQ(one.summary, "1 zoom at 0:04 \u00b7 1 skipped (a zoom is there)");
  EXPECT_EQ(one.zooms, (std::vector<PlannedZoom>{PlannedZoom{sec(4.2), sec(2), 0.25, 0.75}}));
  EXPECT_EQ(one.commands.size(), 1u);
  EXPECT_EQ(one.clicks, 3);
  const auto edit = AutoZoomPanel::edit(one);
  ASSERT_TRUE(std::holds_alternative<Edit>(edit));
  EXPECT_EQ(std::get<Edit>(edit).label, "Auto Zoom");

  AutoZoomPanel panel;
  panel.level = 3;
  panel.sensitivity = ZoomSensitivity::high;
  EXPECT_EQ(zoom_settings(panel).sensitivity, Sensitivity::high);
  EXPECT_EQ(zoom_settings(panel).level, 3);
}

}  // namespace
}  // namespace auto_zoom_tests
}  // namespace corvelin::app::timeline
