// Where a reference's pill goes inside wrapped text, and the activity dot's colour for each state.

#include "app/agent/pills.h"

#include <gtest/gtest.h>

#include <string>

#include "app/agent/chat_text.h"
#include "app/shell/testing/qt_application.h"
#include "ui/elements/text_element.h"
#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"

namespace corvelin::app::agent_view {
namespace {

struct PillBoxes : ::testing::Test {
  // The Qt application has to exist before fonts are registered, and the font is looked up last. A
  // failed registration ends the test here rather than measuring with some other font.
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    ASSERT_TRUE(ui::testing::register_test_fonts());
    ui::TextStyle style;
    style.family = "DejaVu Sans";
    style.size = 12.5f;
    style.line_height = ui::px(19);
    font = *ui::TextFont::of(style, ui::TextSystem::shared());
  }

  TextLayout laid_out(const std::string& text, float width) {
    // The origin is not zero, so a box that leaves it out can't pass.
    return {ui::text_lines(ui::LineCache::shared(), text, font, width), font.line_height, {10, 100}};
  }

  ui::TextFont font;
};

TEST_F(PillBoxes, OneBoxPerLineTheReferenceCovers) {
  const std::string text = "See \u25F7\u00A000:05\u00A0 here";
  // Offsets are in bytes: the circle takes 3, each no-break space 2 and the time 5, so the pill
  // runs from 4 to 16 in a text of 21.
  const ui::TextRange pill{4, text.size() - 5};
  const TextLayout wide = laid_out(text, 1000);
  ASSERT_EQ(wide.lines->size(), 1u);
  const ui::ShapedLine& line = wide.lines->front();
  const auto one = pill_boxes(wide, text, pill);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(one[0].origin.x, 10 + line.x_for_index(pill.start));
  EXPECT_FLOAT_EQ(one[0].size.width, line.x_for_index(pill.end) - line.x_for_index(pill.start));
  EXPECT_FLOAT_EQ(one[0].origin.y, 100);
  EXPECT_FLOAT_EQ(one[0].size.height, 19);

  // A label too long for the line breaks inside it: the second box starts at the layout's left edge.
  const std::string long_text = "See\u00A0" + std::string(60, 'x') + " after";
  // "See" and the no-break space fill bytes 0 to 4, so the sixty letters are exactly 5 to 65.
  const ui::TextRange long_pill{5, 65};
  // As wide as the first 20 bytes of the short text, which are 16 characters, far too narrow for
  // the sixty letters.
  const TextLayout narrow = laid_out(long_text, line.x_for_index(20));
  ASSERT_GE(narrow.lines->size(), 2u);
  const auto two = pill_boxes(narrow, long_text, long_pill);
  ASSERT_GE(two.size(), 2u);
  EXPECT_FLOAT_EQ(two[0].origin.x, 10 + (*narrow.lines)[0].x_for_index(5));
  EXPECT_FLOAT_EQ(two[0].origin.y, 100);
  EXPECT_FLOAT_EQ(two[1].origin.x, 10);
  // One line height of 19 below the first line's 100.
  EXPECT_FLOAT_EQ(two[1].origin.y, 119);
  for (const ui::Bounds& box : two) EXPECT_GT(box.size.width, 0);

  // Start and end are the same, so the single caret gives a box without width, which is dropped.
  EXPECT_TRUE(pill_boxes(wide, text, {6, 6}).empty());
  // A layout without lines holds no position at all.
  EXPECT_TRUE(pill_boxes(TextLayout{}, text, pill).empty());
}

// Running and done share a colour, as do denied and interrupted; only failed stands alone.
TEST(ActivityDot, ColoursEachState) {
  const struct {
    agent::RowState state;
    std::uint32_t colour;
  } cases[] = {
      {agent::RowState::running, 0xA78BFA},     {agent::RowState::done, 0xA78BFA},
      {agent::RowState::failed, 0xF87171},      {agent::RowState::denied, 0x8A8A8A},
      {agent::RowState::interrupted, 0x8A8A8A},
  };
  for (const auto& c : cases) EXPECT_EQ(activity_dot_colour(c.state), ui::rgb(c.colour)) << word_of(c.state);
}

}  // namespace
}  // namespace corvelin::app::agent_view
