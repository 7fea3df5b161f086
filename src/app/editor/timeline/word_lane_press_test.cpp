// The pointer in the words band and a missed release, through the editor's handlers: a word press that
// moves under 4 px stays a click and seeks, one that moves 4 px selects; a double click on a word opens its
// field; a move without the button ends a gesture unless a driver script runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/timeline/timeline_input.h"
#include "app/player/player.h"
#include "app/transcript/pane.h"

namespace corvelin::app::editor {
namespace {

using testing::OpenedEditor;

// Three words at 0.5, 1.0 and 1.5 s; the surface 1000 wide at the window's corner, the words band shown.
void set_up_words(Editor& e) {
  OpenProject& open = *e.state.open_project();
  *e.timeline_panel_state.surface = ui::Bounds{{0, 0}, {1000, 300}};
  open.timeline.viewport.rows_top = 84;
  size_to_surface(open, *e.timeline_panel_state.surface);
  auto words = std::make_shared<transcript::Words>();
  for (const double at : {0.5, 1.0, 1.5}) {
    transcript::Word w;
    w.text = std::make_shared<const std::string>("word");
    w.start = Time::from_seconds(at);
    w.end = Time::from_seconds(at + 0.4);
    w.index = static_cast<std::uint32_t>(words->words.size());
    words->words.push_back(w);
    words->starts.push_back(at);
  }
  open.transcript.words = words;
  open.transcript.widths = std::make_shared<const std::vector<float>>(std::vector<float>{20, 20, 20});
  open.transcript.lane.valid = true;
  open.transcript.lane.words = {0, 1, 2};
}

TEST(WordLanePress, UnderFourPixelsIsAClickThatSeeksFromFourItSelects) {
  for (const float dx : {3.9f, 4.0f}) {
    OpenedEditor opened;
    opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      set_up_words(e);
      OpenProject& open = *e.state.open_project();
      const float x0 = static_cast<float>(open.timeline.viewport.x_of(1.0) + 2);  // inside word 1
      timeline_press(e, ui::MouseDownEvent{{x0, 60}, ui::MouseButton::left, 1, {}}, nullptr, cx);
      ASSERT_EQ(e.timeline_panel_state.word_press, WordPress::lane);
      ASSERT_EQ(open.transcript.pointer.state, transcript::PressState::pressed);
      timeline_mouse_move(e, ui::MouseMoveEvent{{x0 + dx, 60}, ui::MouseButton::left, {}}, cx);
      const bool selects = dx >= 4;
      EXPECT_EQ(open.transcript.pointer.state,
                selects ? transcript::PressState::selecting : transcript::PressState::pressed)
          << dx;
      EXPECT_EQ(open.transcript.selection.has_value(), selects) << dx;
      timeline_mouse_up(e, ui::MouseUpEvent{{x0 + dx, 60}, ui::MouseButton::left, 1, {}}, cx);
      EXPECT_EQ(e.timeline_panel_state.word_press, WordPress::none);
      EXPECT_EQ(open.transcript.pointer.state, transcript::PressState::none);
      ASSERT_TRUE(open.player) << open.build_error.value_or("");
      const Time at = player::Player::current_time(open.player->transport());
      EXPECT_EQ(at, selects ? Time{} : Time::from_seconds(1.0)) << dx;
    });
  }
}

TEST(WordLanePress, ADoubleClickOnAWordOpensItsFieldBetweenWordsItIsAPress) {
  OpenedEditor opened;
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    set_up_words(e);
    OpenProject& open = *e.state.open_project();
    const timeline::Viewport& view = open.timeline.viewport;
    const auto x_at = [&](double t) { return static_cast<float>(view.x_of(t)); };
    timeline_press(e, ui::MouseDownEvent{{x_at(1.0) + 2, 60}, ui::MouseButton::left, 2, {}}, nullptr, cx);
    ASSERT_TRUE(e.word_edit);
    EXPECT_EQ(e.word_edit->index, 1u);
    EXPECT_EQ(e.word_edit->kind, WordKind::lane);
    EXPECT_EQ(e.timeline_panel_state.word_press, WordPress::none);
    e.finish_word_edit(false, nullptr, cx);

    // Past word 1's drawn box but before word 2: a single press on the word that started last.
    const float between = x_at(1.0) + 20 * 5.0f / 6.0f + 5;
    ASSERT_LT(between, x_at(1.5));
    timeline_press(e, ui::MouseDownEvent{{between, 60}, ui::MouseButton::left, 2, {}}, nullptr, cx);
    EXPECT_FALSE(e.word_edit);
    EXPECT_EQ(e.timeline_panel_state.word_press, WordPress::lane);
    EXPECT_EQ(open.transcript.pointer.anchor, 1u);
  });
}

TEST(MissedRelease, AMoveWithoutTheButtonEndsAGestureOutsideADriverRun) {
  for (const bool driving : {true, false}) {
    OpenedEditor opened;
    opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      set_up_words(e);
      e.driving = driving;
      OpenProject& open = *e.state.open_project();
      timeline_press(e, ui::MouseDownEvent{{100, 10}, ui::MouseButton::left, 1, {}}, nullptr, cx);  // the ruler
      ASSERT_TRUE(open.timeline.gesture);
      timeline_mouse_move(e, ui::MouseMoveEvent{{120, 10}, std::nullopt, {}}, cx);
      EXPECT_EQ(open.timeline.gesture.has_value(), driving) << driving;
    });
  }
}

}  // namespace
}  // namespace corvelin::app::editor
