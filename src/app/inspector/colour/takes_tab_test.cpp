/*
 * Checks the Takes tab on a project with a graded, a rejected and an unnumbered take. Cards and
 * copy targets are checked as read hands them out, while take_row and copied_text are called
 * directly. The ticks live in ColourState, apart from the project, so they can name takes that are
 * gone, and the last test covers that.
 */
#include "app/inspector/colour/takes_tab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/colour/colour_state.h"
#include "app/inspector/colour/grade.h"
#include "app/inspector/colour/looks.h"
#include "app/inspector/colour/testing/camera_media.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::colour::takes_tab_test {
namespace {

using namespace test_timeline;
using test_media::camera;

// Take 1 (a, graded, one clip), take 2 (b, rejected), and c with no production take and no clip.
Project three_takes() {
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut,
             {media_clip("a1", 0, 2, "med_a"), media_clip("b1", 2, 2, "med_b"), media_clip("b2", 5, 2, "med_b")})});
  p.media = {camera("med_a", "a.mov"), camera("med_b", "b.mov"), camera("med_c", "c.mov")};
  // The look on the first item is what makes its take read as graded.
  p.media[0].look.push_back(Effect{"fx_1", "colorAdjust", true, {{"exposure", ParamValue::number(1)}}});
  p.production = Production{};
  // The first argument numbers the take, which gives it the name Take 1 or Take 2; med_c is in
  // neither, so its row shows the file name.
  p.production->takes = {test_media::production_take(1, {"med_a"}),
                         test_media::production_take(2, {"med_b"}, ProductionTakeStatus::rejected)};
  return p;
}

Panel takes_panel(const Project& p, ColourState& state, const char* take) {
  return read(p, 1, state, Tab::Takes, std::string(take));
}

// Flattens a card to one line per row, or per take of a copy row: a star marks the take on show,
// [x] a ticked one. Other kinds of row add no line, so these texts would not reveal one that
// slipped in.
std::vector<std::string> rows_text(const Card& card) {
  std::vector<std::string> out;
  for (const Row& row : card.rows) {
    if (const auto* note = std::get_if<Row::Note>(&row.value)) out.push_back("note " + note->text);
    if (const auto* take = std::get_if<Row::Take>(&row.value))
      out.push_back((take->take.marked ? "* " : "  ") + take->take.name + " | " + take->take.facts);
    if (const auto* copy = std::get_if<Row::CopyTo>(&row.value))
      for (const TakeRow& t : copy->takes) out.push_back((t.marked ? "[x] " : "[ ] ") + t.name);
    if (const auto* button = std::get_if<Row::Action>(&row.value)) out.push_back("button " + button->label);
  }
  return out;
}

TEST(TakesTab, ListsEveryTakeAndOffersTheOthersForCopying) {
  const Project p = three_takes();
  ColourState state;
  Panel panel = takes_panel(p, state, "med_b");
  EXPECT_EQ(panel.tab, Tab::Takes);
  ASSERT_EQ(panel.cards.size(), 2u);
  EXPECT_EQ(panel.cards[0].title, "Camera takes");
  // med_b has two clips on the timeline, but "rejected" takes the place of the clip count.
  EXPECT_EQ(rows_text(panel.cards[0]),
            (std::vector<std::string>{"  Take 1 | graded \u00b7 1 clip", "* Take 2 | not graded \u00b7 rejected",
                                      "  c.mov | not graded \u00b7 not on the timeline"}));
  EXPECT_EQ(panel.cards[1].title, "Copy grade");
  EXPECT_EQ(rows_text(panel.cards[1]),
            (std::vector<std::string>{"note Take 2's grade goes on these takes, as one step:", "[ ] Take 1",
                                      "[ ] c.mov", "note Tick a take to copy to."}));

  state.ticked = {"med_c", "med_b"};  // the take on show stays ticked but is no copy target
  panel = takes_panel(p, state, "med_b");
  EXPECT_EQ(rows_text(panel.cards[1]).back(), "button Copy grade to other takes");
  // Entry 2 comes after the note and Take 1.
  EXPECT_EQ(rows_text(panel.cards[1])[2], "[x] c.mov");
  EXPECT_EQ(panel.targets.copy_to, (std::vector<std::string>{"med_c"}));
  EXPECT_EQ(std::get<Row::Action>(panel.cards[1].rows.back().value).field, Field::grade(Grade{Grade::Copy{}}));
}

TEST(TakesTab, RowsCarryTheTakesOwnLookPicture) {
  const Project p = three_takes();
  const std::vector<CameraTake> takes = camera_takes(p);
  const TakeRow row = take_row(p, 0, takes[0], true);
  EXPECT_EQ(row.id, "med_a");
  EXPECT_EQ(row.index, 0u);
  EXPECT_TRUE(row.graded);
  EXPECT_EQ(row.first_start, 0.0);
  ASSERT_TRUE(row.picture);
  EXPECT_EQ(row.picture->effects, p.media[0].look);
  EXPECT_EQ(row.picture->key, tile_key(p.media[0], p.media[0].look, 0));
  Project gone = p;
  // The takes were read before this, so takes[0] now names a media item that the project no longer
  // has.
  gone.media.erase(gone.media.begin());
  EXPECT_FALSE(take_row(gone, 0, takes[0], false).picture);
}

TEST(TakesTab, OneTakeHasNoCopyCardAndACopyConfirmsTheTakesStillThere) {
  Project p = three_takes();
  ColourState state;
  Project single = p;
  // Only med_a is left, so there is no other take to offer.
  single.media.resize(1);
  EXPECT_EQ(read(single, 9, state, Tab::Takes, std::string("med_a")).cards.size(), 1u);

  Targets targets;
  targets.graded = {"med_a"};
  // med_gone has no take and drops out; the rest keep this order, so c.mov comes before Take 2.
  targets.copy_to = {"med_c", "med_gone", "med_b"};
  EXPECT_EQ(copied_text(p, targets), "Copied the grade to c.mov, Take 2.");
  // A ticked take deleted since is neither listed nor copied to.
  state.ticked = {"med_b", "med_c"};
  // Removes med_c, which stays ticked in the state.
  p.media.pop_back();
  const Panel panel = takes_panel(p, state, "med_a");
  EXPECT_EQ(panel.targets.copy_to, (std::vector<std::string>{"med_b"}));
  // Of the two ticked ids one is left as a target, and the copy makes one command for it.
  const auto copy = make(p, panel.targets, Grade{Grade::Copy{}}, FieldInput::flag(true));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->commands.size(), 1u);
  EXPECT_EQ(std::get<UpdateMediaArgs>(copy->commands[0].value).mediaID, "med_b");
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::takes_tab_test
