/*
 * Checks the summary strings as whole texts, so separators and rounding are pinned along with the
 * words. The section summaries run from a table in which each row changes fresh default settings,
 * and a row's expected text therefore also rests on the defaults it leaves alone. The output and
 * live lines are then checked with ordinary values and with values no healthy prompter would
 * report.
 */
#include "app/prompter/prompter_summary.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::prompter {
namespace {

namespace cp = corvelin::prompter;

const Screen kLaptopScreen{"Built-in Display", std::nullopt, {0, 0, 1512, 982}, {0, 0, 1512, 982}, 1, true, true};
const Screen kMonitorScreen{
    "Studio Display", std::nullopt, {1512, 0, 2560, 1440}, {1512, 0, 2560, 1440}, 2, false, false};
// The vector copies the two screens above, so it has to be defined after them: within one source
// file, globals are initialised in the order they are written.
const std::vector<Screen> kBothScreens{kLaptopScreen, kMonitorScreen};

TEST(PrompterSummary, EachSectionSaysItsSettingInAFewWords) {
  struct Case {
    const char* title;
    std::function<void(PrompterSettings&)> set;
    bool voice;
    std::string summary;
  };
  // Lets a row change just the look by wrapping its callback in one that takes the whole settings.
  // The callback is captured by value because the temporary passed in is gone by the time the loop
  // calls it.
  const auto look = [](auto f) { return [f](PrompterSettings& s) { f(s.look); }; };
  const Case cases[] = {
      {"Output", [](PrompterSettings& s) { s.output = PlaceMode::floating; }, false, "Floating"},
      {"Output", [](PrompterSettings& s) { s.output = PlaceMode::external; }, false, "Auto (Studio Display)"},
      {"Output", [](PrompterSettings& s) { s.output.reset(); }, false, "Off"},
      // The four named sizes go by the size setting itself; any other is told in drawn points.
      {"Text", look([](cp::PrompterLook& l) { l.fontSize = 24; }), false, "Small \u00B7 Wide"},
      {"Text", look([](cp::PrompterLook& l) { l.fontSize = 44; }), false, "Large \u00B7 Wide"},
      {"Text", look([](cp::PrompterLook& l) {
         l.fontSize = 56;
         l.textWidth = cp::TextWidth::narrow;
       }),
       false, "Huge \u00B7 Narrow"},
      {"Text", look([](cp::PrompterLook& l) { l.fontSize = 30; }), false, "45 pt \u00B7 Wide"},
      {"Text", look([](cp::PrompterLook& l) {
         // The size is left alone, so the expected "Medium" also pins a default font size of 32.
         l.mirror = true;
         l.textWidth = cp::TextWidth::full;
       }),
       false, "Medium \u00B7 Full \u00B7 mirrored"},
      {"Guides", look([](cp::PrompterLook& l) { l.cueEnabled = false; }), false, "No reading line"},
      {"Guides", look([](cp::PrompterLook& l) {
         l.cueStyle = cp::CueStyle::bracket;
         l.cuePosition = 0.35;
       }),
       false, "Bracket at 35%"},
      {"Guides", look([](cp::PrompterLook& l) {
         l.cueStyle = cp::CueStyle::region;
         // 0.625 is exact in binary, so this is a true half: 62.5 must go up to 63, where rounding
         // to even would give 62.
         l.cuePosition = 0.625;
       }),
       false, "Region at 63%"},
      {"Guides", look([](cp::PrompterLook& l) { l.cuePosition = std::numeric_limits<double>::quiet_NaN(); }), false,
       "Line at 0%"},
      {"Effects", look([](cp::PrompterLook& l) {
         // Both flags are set in each of the four effect rows, so the results do not depend on
         // which effects are on by default.
         l.edgeBlurEnabled = true;
         l.scanlinesEnabled = true;
       }),
       false, "Edge blur \u00B7 scan lines"},
      {"Effects", look([](cp::PrompterLook& l) {
         l.edgeBlurEnabled = true;
         l.scanlinesEnabled = false;
       }),
       false, "Edge blur"},
      {"Effects", look([](cp::PrompterLook& l) {
         l.edgeBlurEnabled = false;
         l.scanlinesEnabled = true;
       }),
       false, "Scan lines"},
      {"Effects", look([](cp::PrompterLook& l) {
         l.edgeBlurEnabled = false;
         l.scanlinesEnabled = false;
       }),
       false, "None"},
      {"Behind the script", [](PrompterSettings& s) { s.overlay.mode = cp::OverlayMode::capture; }, false, "Capture"},
      {"Behind the script", [](PrompterSettings& s) { s.overlay.mode = cp::OverlayMode::transparent; }, false,
       "Transparent"},
      {"Follow my voice", [](PrompterSettings&) {}, true, "On"},
      {"Follow my voice", [](PrompterSettings&) {}, false, "Off"},
      {"Countdown", [](PrompterSettings&) {}, true, ""},
  };
  for (const Case& c : cases) {
    PrompterSettings settings;
    // The settings are made anew for each row, so one row's change cannot leak into the next.
    c.set(settings);
    EXPECT_EQ(section_summary(c.title, settings, kBothScreens, c.voice), c.summary) << c.title << " " << c.summary;
  }
}

TEST(PrompterSummary, OnlyTextAndOutputStartOpen) {
  for (const char* title : {"Text", "Output"}) EXPECT_TRUE(section_open_by_default(title)) << title;
  // "text" in lower case and the empty title show that the comparison is exact.
  for (const char* title : {"Guides", "Effects", "Behind the script", "Follow my voice", "Countdown", "text", ""}) {
    EXPECT_FALSE(section_open_by_default(title)) << title;
  }
}

TEST(PrompterSummary, TheOutputLineAndTheLiveLine) {
  PrompterSettings settings;
  settings.output = PlaceMode::external;
  settings.look.fontSize = 40;
  settings.look.fontMultiplier = 1.5;
  // 40 points times 1.5 gives the "60 pt" expected below; the output line tells the size in points
  // and does not use the size names.
  settings.speed = 1.25;
  EXPECT_EQ(output_summary(false, settings, kBothScreens), "off");
  EXPECT_EQ(output_summary(true, settings, kBothScreens), "Auto (Studio Display) \u00B7 60 pt \u00B7 1.25x");
  // With the laptop's screen alone there is no display for the external output to go to, and the
  // label says so while the rest of the line stays the same.
  EXPECT_EQ(output_summary(true, settings, {kLaptopScreen}), "No external display \u00B7 60 pt \u00B7 1.25x");

  cp::PrompterState state;
  state.elapsed = 65;
  state.remaining = 130.4;
  state.wpm = 148.9;
  // The progress is cut, not rounded: 0.337 must read 33%, where rounding would give 34%. The pace
  // is cut in the same way, 148.9 to 148.
  state.progress = 0.337;
  EXPECT_EQ(live_line(state), "01:05 \u00B7 \u221202:10 \u00B7 148 WPM \u00B7 33%");
  // A helper that reports nonsense gives zeros, not a crash or a huge figure.
  state.elapsed = -3;
  state.remaining = std::numeric_limits<double>::infinity();
  // Not a number is caught by whole_pace's finite check; the times and the progress rely on the
  // core text functions for their zeros.
  state.wpm = std::numeric_limits<double>::quiet_NaN();
  state.progress = -1;
  EXPECT_EQ(live_line(state), "00:00 \u00B7 \u221200:00 \u00B7 0 WPM \u00B7 0%");
}

}  // namespace
}  // namespace corvelin::app::prompter
