/*
 * Checks the menu model as values: the rows for each phase, the clock in the title, the text form,
 * and the key and tag round trips. The last test also drives the process-wide press queue and
 * reopen flag, so it drains the queue before it pushes anything of its own.
 */
#include "app/shell/model/menu_bar_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::menu_bar {
namespace {

// Flattens a model for comparison: titles joined by "|", "-" for a separator and a trailing "*"
// for a disabled row.
std::string rows_of(const Model& model) {
  std::string out;
  for (const auto& item : model.rows) {
    if (!out.empty()) out += '|';
    const auto* row = std::get_if<Row>(&item);
    out += row ? row->title + (row->enabled ? "" : "*") : "-";
  }
  return out;
}

// The four cases cover each phase once, and the optional parts as absent, false and true. An
// absent part has no row, while an updater that is false keeps its row but disabled.
TEST(MenuBarModel, RowsFollowThePhaseAndTheOptionalParts) {
  const struct {
    Inputs in;
    std::string rows;
  } cases[] = {
      {{RecordPhase::ready, 0, false, false, std::nullopt, std::nullopt},
       "Recording Room|Editing Room|-|Record|Play Devovoru*|-|Quit Nimbrello"},
      {{RecordPhase::counting_down, 0, true, false, false, std::nullopt},
       "Recording Room|Editing Room|-|Cancel the Count|Show Take Controls|Play Devovoru|-|Quit Nimbrello"},
      {{RecordPhase::recording, 61, true, true, true, false},
       "Recording Room|Editing Room|-|Stop Recording|Hide Take Controls|Pause Devovoru|-|Check for Updates\u2026*|-|"
       "Quit Nimbrello"},
      {{RecordPhase::unavailable, 0, false, false, std::nullopt, true},
       "Recording Room|Editing Room|-|Record*|Play Devovoru*|-|Check for Updates\u2026|-|Quit Nimbrello"},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_of(Model::make(c.in)), c.rows);
}

// The clock cases sit on both sides of the minute and hour changes, such as 3599 as "59:59" and
// 3600 as "1:00:00".
TEST(MenuBarModel, TheTakeClockIsTheTitleOnlyWhileRecording) {
  const struct {
    std::uint64_t seconds;
    std::string clock;
  } clocks[] = {{0, "0:00"}, {59, "0:59"}, {247, "4:07"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}};
  for (const auto& c : clocks) {
    EXPECT_EQ(Model::make({RecordPhase::recording, c.seconds, false, false, {}, {}}).title, c.clock);
    EXPECT_EQ(Model::make({RecordPhase::ready, c.seconds, false, false, {}, {}}).title, "");
  }
  // The clock is part of the model's equality, so comparing two models is enough to notice a
  // passing second.
  EXPECT_NE(Model::make({RecordPhase::recording, 5, false, false, {}, {}}),
            Model::make({RecordPhase::recording, 6, false, false, {}, {}}))
      << "a second later is another menu to show";
}

TEST(MenuBarModel, DescribeKeysTagsAndPresses) {
  EXPECT_EQ(Model::make({RecordPhase::ready, 0, false, false, {}, {}}).describe(),
            "[recording-room=\"Recording Room\" editing-room=\"Editing Room\" record=\"Record\" "
            "prompter*=\"Play Devovoru\" quit=\"Quit Nimbrello\"] title \"\"");
  // Runs through all seven tags, so an enum and an action table in different orders would fail
  // here; 0 and 8 are the nearest values outside the range.
  for (int t = 1; t <= 7; ++t) {
    const auto action = from_tag(t);
    ASSERT_TRUE(action);
    EXPECT_EQ(tag(*action), t);
    EXPECT_EQ(from_key(key(*action)), action);
  }
  EXPECT_EQ(from_tag(0), std::nullopt);
  EXPECT_EQ(from_tag(8), std::nullopt);
  EXPECT_EQ(from_key("Quit"), std::nullopt);

  (void)take();
  push(Action::quit);
  push(Action::editing_room);
  EXPECT_EQ(take(), (std::vector<Action>{Action::quit, Action::editing_room}));
  EXPECT_TRUE(take().empty());
  // Expects the flag to be clear at this point, so a test that calls `reopen` earlier in the same
  // process has to clear it again.
  EXPECT_FALSE(take_reopened());
  reopen();
  EXPECT_TRUE(take_reopened());
  EXPECT_FALSE(take_reopened()) << "read and cleared at once";
}

}  // namespace
}  // namespace corvelin::app::menu_bar
