/*
 * Drives a text area inside a test window with keys, typed text and the wheel, then checks its
 * height, scroll offset, caret and emitted events. Heights and scroll offsets are compared as
 * multiples of the measured line height, so they do not hang on the font's metrics. Tests focus
 * the field and draw once before sending input.
 */
#include "ui/text_input/text_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/field_harness.h"

namespace corvelin::ui {
namespace {

using Events = std::vector<std::string>;

TEST(TextArea, GrowsBetweenItsRowLimitsThenScrollsToTheCaret) {
  // In a column, which leaves the area its own height.
  FieldHarness<TextArea> h(TextArea("", 2, 4),
                           [](AnyElement field) -> AnyElement { return div().flex_col().child(std::move(field)); },
                           {300, 400});
  h.window->focus(h.field().focus_handle);
  h.window.draw();
  const float line = h.field().layout.line_height();
  // With a line height of zero the height and scroll comparisons below would prove nothing.
  ASSERT_GT(line, 0);
  struct Case {
    std::string text;
    float rows;
  };
  // The limits are 2 and 4 rows: one line is raised to 2, three and four lines fit exactly, and
  // six are held at 4.
  for (const Case& c : std::vector<Case>{{"one", 2}, {"1\n2\n3", 3}, {"1\n2\n3\n4", 4}, {"1\n2\n3\n4\n5\n6", 4}}) {
    (void)h.entity->update([&](TextArea& area, Context<TextArea>&) { area.set_value(c.text); });
    h.window.draw();
    EXPECT_FLOAT_EQ(h.field().content.size.height, c.rows * line) << c.text;
  }
  // The caret at the end of six rows shows the last four.
  EXPECT_FLOAT_EQ(h.field().scroll.y, 2 * line);
  h.key("ctrl-home");
  EXPECT_FLOAT_EQ(h.field().scroll.y, 0);
  // The wheel scrolls without moving the caret, and no further than the text.
  h.window.send(ScrollWheelEvent{h.text_start(), ScrollDelta{{0, -10}, true}, {}});
  h.window.draw();
  // Six rows less the four visible leave two rows to scroll, however far the wheel asked to go.
  EXPECT_FLOAT_EQ(h.field().scroll.y, 2 * line);
  EXPECT_EQ(h.field().buffer.caret(), 0u);

  // Long paragraphs wrap to the width and count their rows.
  (void)h.entity->update([&](TextArea& area, Context<TextArea>&) { area.set_value(std::string(400, 'm')); });
  h.window.draw();
  EXPECT_FLOAT_EQ(h.field().content.size.height, 4 * line);
  // The wrapped rows go on being counted past the four the area shows.
  EXPECT_GT(h.field().layout.rows(), 4u);
}

TEST(TextArea, EnterBreaksTheLineThenEmitsAndUpAndDownMoveByRow) {
  FieldHarness<TextArea> h(TextArea("ab", 1, 6));
  h.window->focus(h.field().focus_handle);
  h.window.draw();
  h.key("enter");
  h.type("cd");
  h.key("shift-enter");
  EXPECT_EQ(h.value(), "ab\ncd\n");
  // Each typed character is a change of its own, and a line break reports its change before the
  // enter event, so a listener to enter already sees the new text.
  EXPECT_EQ(h.events, (Events{"focus", "change ab\n", "enter", "change ab\nc", "change ab\ncd", "change ab\ncd\n",
                              "secondary enter"}));
  // The caret is at 6, on the empty third row. The rows start at 0, 3 and 6, so two presses of up
  // pass through 3 to 0.
  h.key("up");
  EXPECT_EQ(h.field().buffer.caret(), 3u);
  h.key("up");
  EXPECT_EQ(h.field().buffer.caret(), 0u);
  h.key("shift-down");
  // The anchor stays at 0 while the caret goes down a row.
  EXPECT_EQ(h.field().buffer.selection(), (TextSelection{0, 3}));
  h.key("down");
  h.key("down");
  EXPECT_EQ(h.field().buffer.caret(), 6u);
}

TEST(TextArea, AnEnclosingElementMayCaptureEscapeUpAndDown) {
  std::vector<std::string> list;
  // The wrapper captures MoveDown ahead of the area but handles Escape with an ordinary listener,
  // which is reached only because the area lets that action through.
  FieldHarness<TextArea> h(TextArea("one\ntwo"), [&list](AnyElement field) -> AnyElement {
    return div()
        .capture_action<text_input::MoveDown>(
            [&list](const text_input::MoveDown&, Window&) { list.push_back("next suggestion"); })
        .on_action<text_input::Escape>([&list](const text_input::Escape&, Window&) { list.push_back("close"); })
        .child(std::move(field));
  });
  h.window->focus(h.field().focus_handle);
  h.window.draw();
  // Starts on the first row, where a down that reached the area would take the caret to 4, the
  // start of "two".
  h.key("ctrl-home");
  h.key("down");
  h.key("escape");
  h.key("up");
  // Up is absent because the wrapper listens for no such action.
  EXPECT_EQ(list, (std::vector<std::string>{"next suggestion", "close"}));
  EXPECT_EQ(h.field().buffer.caret(), 0u);
}

}  // namespace
}  // namespace corvelin::ui
