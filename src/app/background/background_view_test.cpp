/*
 * Checks the row's words, the read-out and the chip's entrance with tables of inputs and expected
 * results, then works the chip in a headless editor. The tables need no window, and the entrance
 * is sampled at given seconds instead of by a clock. The window test puts rows straight into the
 * editor and redraws before it clicks. It then judges each step twice, by the editor's dump and by
 * what the window shows.
 */
#include "app/background/background_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/testing/clicked_window.h"
#include "app/editor/testing/opened_editor.h"

namespace corvelin::app::background {
namespace {

// The id and the kind are fixed, so a case states only the progress, whether it runs and, where it
// matters, the label.
WorkRow row(double progress, bool running, std::string label = "Talk") {
  return WorkRow{"m1", std::move(label), progress, running, AnalysisKind::matte};
}

TEST(BackgroundRows, ProgressIsClampedAndCutToAWholePercent) {
  struct Case {
    WorkRow row;
    RowFace face;
  };
  // Comparisons with NaN are false, so a plain clamp would let it through; its case below expects
  // 0 and an empty bar.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.999 shows that the percent is cut, not rounded: the words stay at 99 while the fill keeps
  // the full value.
  const Case cases[] = {
      {row(0.999, true), {"Matte", "Talk", "99 %", 0.999, false}},
      {row(1.7, true), {"Matte", "Talk", "100 %", 1, false}},
      {row(-0.2, true), {"Matte", "Talk", "0 %", 0, false}},
      {row(nan, true), {"Matte", "Talk", "0 %", 0, false}},
      // Queued work has no progress yet, whatever the job last said.
      {row(0.6, false), {"Matte", "Talk", "Waiting", 0, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(row_face(c.row), c.face) << c.row.progress;
}

TEST(BackgroundRows, TheLineNamesTheChipTheListTheRowsAndTheMattes) {
  struct Case {
    std::vector<WorkRow> rows;
    std::optional<std::map<std::string, MatteState>> mattes;
    bool open;
    std::string line;
  };
  // The read-out must carry the label whole; only the drawn row truncates it.
  const std::string long_label(500, 'x');
  // The first two cases tell a missing matte map from an empty one. In the third, the waiting row
  // at 0 does not pull the chip's 0.50 down, the double space gives two underscores, and the empty
  // label leaves two colons side by side.
  const Case cases[] = {
      {{}, std::nullopt, false, "background chip hidden list closed rows [] mattes [unknown] prompt idle"},
      {{},
       std::map<std::string, MatteState>{},
       true,
       "background chip hidden list open rows [] mattes [none] prompt idle"},
      {{row(0.5, true, "a b  c"), row(0, false, "")},
       std::map<std::string, MatteState>{{"t1", {MatteState::NeedsModel{}}}},
       false,
       "background chip \"2 in the background\"@0.50 list closed rows [Matte:a_b__c:50_% Matte::Waiting] mattes "
       "[t1=Needs_matte_model] prompt idle"},
      {{row(0.25, true, long_label)},
       std::nullopt,
       false,
       "background chip \"Matte 25 %\"@0.25 list closed rows [Matte:" + long_label +
           ":25_%] mattes [unknown] prompt idle"},
  };
  // A new prompt is idle, hence the same ending on each expected line.
  const MattePrompt prompt;
  for (const Case& c : cases) EXPECT_EQ(describe(c.rows, c.mattes, c.open, prompt), c.line);
}

TEST(BackgroundChip, RisesOver180MsOrOnlyFadesOver120MsWithReducedMotion) {
  struct Case {
    bool reduced;
    double seconds;
    editor::Rise rise;
    bool running;
  };
  // Halfway through, at 0.09 of 0.18 s, the ease-out gives 1 - (1 - 0.5)^2 = 0.75, which leaves 6
  // * 0.25 = 1.5 px to rise. Reduced motion is linear, so 0.06 of 0.12 s gives 0.5, and its offset
  // stays 0. At the full duration the animation no longer runs.
  const Case cases[] = {
      {false, 0, {0, 6}, true}, {false, 0.09, {0.75f, 1.5f}, true}, {false, 0.18, {1, 0}, false},
      {true, 0, {0, 0}, true},  {true, 0.06, {0.5f, 0}, true},      {true, 0.12, {1, 0}, false},
  };
  for (const Case& c : cases) {
    const ui::AnimationStep step = ui::animation_step(chip_entrance(c.reduced), c.seconds);
    const editor::Rise at = editor::rise_at(step.progress, c.reduced);
    EXPECT_NEAR(at.opacity, c.rise.opacity, 1e-4) << c.reduced << " " << c.seconds;
    EXPECT_NEAR(at.offset, c.rise.offset, 1e-4) << c.reduced << " " << c.seconds;
    EXPECT_EQ(step.running, c.running) << c.reduced << " " << c.seconds;
  }
}

// The chip and its list in the main window over an open project, the work rows put in place of a reading.
TEST(BackgroundChip, ItsClicksToggleTheListAndAPressElsewhereClosesIt) {
  editor::testing::OpenedEditor opened;
  editor::testing::HeadlessEditor& h = opened.h();
  editor::testing::ClickedWindow window(h);
  // Asks the editor afresh at each call, so every check sees the state after the latest click.
  const auto dump = [&] { return h.with([](editor::Editor& e) { return e.dump(); }); };
  EXPECT_FALSE(window.shows("background-chip")) << "no work, no chip";

  // One running and one queued row, so the read-out below shows both a percent and "Waiting".
  h.with([](editor::Editor& e) {
    e.background_work.rows = {row(0.42, true, "Main take"),
                              WorkRow{"m2", "Second take", 0, false, AnalysisKind::proxy}};
  });
  window.redraw();
  // Stops the test here if there is no chip, since the steps below click on it.
  ASSERT_TRUE(window.shows("background-chip"));
  EXPECT_NE(dump().find("list closed rows [Matte:Main_take:42_% Proxy:Second_take:Waiting]"), std::string::npos);

  struct Step {
    const char* what;
    bool on_chip;  // else a press on the timeline, away from the list
    bool open;
  };
  // A press on the chip while the list shows is the chip's toggle alone: the list closes once, not closes
  // and opens again.
  const Step steps[] = {{"open", true, true},
                        {"the chip again", true, false},
                        {"open again", true, true},
                        {"press elsewhere", false, false},
                        {"elsewhere again", false, false}};
  for (const Step& step : steps) {
    if (step.on_chip) {
      window.click("background-chip");
    } else {
      window.click_at({670, 760});
    }
    // Matching on into "rows [Matte" also shows that the work rows are still there after the
    // click.
    EXPECT_NE(dump().find(step.open ? "list open rows [Matte" : "list closed rows [Matte"), std::string::npos)
        << step.what;
    EXPECT_EQ(window.shows("background-list"), step.open) << step.what;
  }
}

}  // namespace
}  // namespace corvelin::app::background
