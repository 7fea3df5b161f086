// The chat's rich text: references drawn as pills that number across texts and jump when clicked, the
// composer's chips, and pictures of a reply and of a wrapped pill in the person's bubble.

#include "app/agent/chat_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/agent/pills.h"
#include "app/agent_model/markdown.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "app/timeline/lanes.h"
#include "core/model/testing/test_timeline.h"
#include "core/testing/checkout.h"
#include "ui/testing/golden.h"
#include "ui/testing/test_fonts.h"
#include "ui/testing/test_window.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::app::agent_view {
namespace {

using agent::markdown::inline_spans;

// Sets up fonts and a project of three clips back to back for the chat's text. Tests read pill
// positions from `marks`, which fills only when something is painted, so a window must be drawn
// before any lookup.
struct ChatText : ::testing::Test {
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    ASSERT_TRUE(ui::testing::register_test_fonts());
    project = test_timeline::timeline(
        {test_timeline::video("v1", "Camera", RippleMode::cut,
                              {test_timeline::text_clip("c1", 0, 4), test_timeline::text_clip("c2", 4, 4),
                               test_timeline::text_clip("c3", 8, 4)})});
    // Read from the finished project, so this has to follow the assignment above.
    lanes = timeline::Lanes::read(project);
  }

  // The result points at the fixture's project and lanes and shares its marks, but has a counter
  // of its own, so each call starts numbering at 0 again. `jumps`, when given, is kept as a raw
  // pointer and must outlive the window whose clicks fill it.
  Pills pills_for_a_draw(std::vector<std::string>* jumps = nullptr) const {
    Pills pills;
    pills.project = &project;
    pills.lanes = &lanes;
    pills.marks = marks;
    if (jumps) pills.jump = [jumps](const agent::refs::Link& link, ui::Window&) { jumps->push_back(link.source()); };
    return pills;
  }

  // Texts one under another in the test font, drawn as one draw of the chat.
  ui::AnyElement column(const std::vector<std::string>& texts, const Pills& pills) const {
    ui::Div out =
        ui::div().size_full().flex().flex_col().gap(7).font_family("DejaVu Sans").text_size(12.5f).line_height(19);
    for (const std::string& text : texts) out.child(spans_text(inline_spans(text), &pills, false));
    return ui::AnyElement(std::move(out));
  }

  Project project;
  timeline::Lanes lanes;
  std::shared_ptr<controls::NamedMarks> marks = std::make_shared<controls::NamedMarks>();
};

TEST_F(ChatText, PillsNumberAcrossTextsOfOneDrawAndSkipWhatIsGone) {
  std::size_t counted = 0;
  ui::TestWindow window(
      [&](ui::Window&) {
        // Can be a local: `spans_text` copies the jump and the marks into its elements and keeps
        // no pointer to the context after building.
        const Pills pills = pills_for_a_draw();
        ui::AnyElement drawn =
            column({"From [[t:00:01]] to [[clip:c2]] here", "Then [[clip:gone]] and [[t:00:05]]"}, pills);
        // Numbers are handed out while the texts are built, so the count is known here, before
        // painting: 0 and 1 for the first text, 2 for the second.
        counted = *pills.counter;
        return drawn;
      },
      {400, 200});
  window.draw();
  EXPECT_EQ(counted, 3u) << "the clip that is gone takes no number";
  ASSERT_TRUE(marks->contains("agent-pill-0"));
  ASSERT_TRUE(marks->contains("agent-pill-1"));
  ASSERT_TRUE(marks->contains("agent-pill-2"));
  EXPECT_FALSE(marks->contains("agent-pill-3"));
  // Equal tops mean that the first text's two pills share a line at this width.
  EXPECT_EQ(marks->at("agent-pill-0").origin.y, marks->at("agent-pill-1").origin.y);
  EXPECT_GT(marks->at("agent-pill-2").origin.y, marks->at("agent-pill-0").origin.y) << "the second text's pill";

  // The gone clip shows its plain words; without a reference context nothing is a pill.
  const auto spans = inline_spans("[[clip:gone]]");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(pill_label(*spans[0].link, project, lanes), "a clip that's no longer there");
  // The marks are shared with the first window, so the comparison is with the count before the
  // second draw, not with zero.
  const std::size_t before = marks->size();
  ui::TestWindow plain(
      [&](ui::Window&) { return ui::AnyElement(spans_text(inline_spans("[[t:00:01]]"), nullptr, true)); });
  plain.draw();
  EXPECT_EQ(marks->size(), before);
}

TEST_F(ChatText, APillJumpsOnlyWhenPressedAndReleasedOnIt) {
  std::vector<std::string> jumps;
  ui::TestWindow window([&](ui::Window&) { return column({"Go [[t:00:01]] now please"}, pills_for_a_draw(&jumps)); },
                        {400, 100});
  window.draw();
  ASSERT_TRUE(marks->contains("agent-pill-0"));
  const ui::Bounds pill = marks->at("agent-pill-0");
  const float middle = pill.origin.y + pill.size.height / 2;
  // A mark holds the box of the words, not the painted frame, which reaches 3 further left. Four
  // units in is therefore on the label itself.
  const ui::Point on_pill{pill.origin.x + 4, middle};
  // Lands on the no-break space that ends each label. It is part of the pill's range, so a click
  // there must jump too.
  const ui::Point trailing_space{pill.origin.x + pill.size.width - 1, middle};
  const ui::Point next_word{pill.origin.x + pill.size.width + 12, middle};

  // Two full clicks, then a press that slides off before release, then a click on plain words.
  // Only the first two may jump, hence two entries.
  window.press(on_pill);
  window.release(on_pill);
  window.press(trailing_space);
  window.release(trailing_space);
  window.press(on_pill);
  window.release(next_word);
  window.press(next_word);
  window.release(next_word);
  EXPECT_EQ(jumps, (std::vector<std::string>{"[[t:00:01]]", "[[t:00:01]]"}));
}

TEST_F(ChatText, ChipsShowTheCommentFirstAndTellWhichWasClicked) {
  std::vector<std::string> heard;
  ui::TestWindow window(
      [&](ui::Window&) {
        // Built anew on each draw, because `chip_row` takes the row by move.
        ChipRow row;
        row.comment = 65.4;
        row.labels = {"\u25F7 00:01", "a clip that's no longer there"};
        row.end_comment = [&heard](ui::Window&) { heard.push_back("end comment"); };
        row.remove_pill = [&heard](std::size_t i, ui::Window&) { heard.push_back("remove " + std::to_string(i)); };
        std::optional<ui::Div> chips = chip_row(std::move(row), marks);
        // The optional can be dereferenced because this row has a comment and labels; the last
        // check of the test shows that an empty row gives none.
        return ui::AnyElement(ui::div().size_full().font_family("DejaVu Sans").child(std::move(*chips)));
      },
      {600, 100});
  window.draw();
  ASSERT_TRUE(marks->contains("agent-comment-chip"));
  ASSERT_TRUE(marks->contains("agent-composer-pill-0"));
  ASSERT_TRUE(marks->contains("agent-composer-pill-1"));
  const auto centre = [&](const char* name) {
    const ui::Bounds b = marks->at(name);
    return ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  };
  EXPECT_LT(centre("agent-comment-chip").x, centre("agent-composer-pill-0").x);
  // The index counts the labels only: the first pill reports 0 although the comment chip stands
  // before it.
  window.press(centre("agent-composer-pill-0"));
  window.release(centre("agent-composer-pill-0"));
  window.press(centre("agent-comment-chip"));
  window.release(centre("agent-comment-chip"));
  EXPECT_EQ(heard, (std::vector<std::string>{"remove 0", "end comment"}));

  // 65.4 s is one minute and 5.4 s; the label drops the fraction.
  EXPECT_EQ(comment_chip_label(65.4), "Comment at 01:05");
  EXPECT_FALSE(chip_row(ChipRow{}, marks)) << "nothing to show, no row";
}

// A reply with every block kind and two pills, 300 px wide; and the person's bubble where a clip's pill is
// too long for its line and wraps.
TEST_F(ChatText, RepliesAndBubblesAtBothScales) {
  const std::vector<ui::FontFile> faces = fonts::files();
  if (faces.empty()) {
    // On CI missing fonts fail the test, so the goldens cannot go unchecked there unnoticed.
    // `FAIL()` returns from the test, so the skip below is for other machines only.
    if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
    GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens are drawn in them";
  }
  ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
  ui::set_asset_source(std::make_shared<Assets>());
  // The "10." marker is wider than the dash, so the picture also shows how the list text starts
  // after markers of different widths.
  const std::string reply =
      "## The opening\n"
      "Trim the **first pause** and keep `c1` as it is, from [[t:00:01]] to [[clip:c2]].\n"
      "- tighten the intro\n"
      "10. check the captions after the cut, which run longer than the line\n"
      "```\nripple_delete 0.0 1.2\n```\n";
  // The padding of 10 on each side adds 20 to the content's width: 300 makes the 320 wide reply
  // picture, 80 the 100 wide bubble picture.
  const auto surface = [](ui::Div content, float width) {
    return ui::AnyElement(ui::div()
                              .size_full()
                              .bg(ui::rgb(0x141414))
                              .padding(10)
                              .font_family(std::string(fonts::kInterfaceFamily))
                              .text_size(12.5f)
                              .line_height(19)
                              .text_colour(ui::rgb(0xD4D4D4))
                              .child(ui::div().w(width).child(std::move(content))));
  };
  for (const float scale : {1.0f, 2.0f}) {
    // Gives each scale a golden of its own, such as "chat_reply_x1" and "chat_reply_x2".
    const std::string suffix = "_x" + std::to_string(static_cast<int>(scale));
    const ui::Bitmap replied = ui::render_to_image(
        [&] {
          const Pills pills = pills_for_a_draw();
          return surface(blocks_view(agent::markdown::parse(reply), &pills), 300);
        },
        {320, 260}, scale);
    const auto reply_check = ui::testing::check_golden(replied, (checkout::source() / "src/app/agent/goldens").string(),
                                                       "chat_reply" + suffix);
    EXPECT_TRUE(reply_check.matched) << reply_check.message;

    const ui::Bitmap bubble = ui::render_to_image(
        [&] {
          const Pills pills = pills_for_a_draw();
          // Of the bubble's 80 units its own padding of 8 takes 16, which leaves 64 for the words.
          return surface(ui::div()
                             .bg(ui::rgb(0x262626))
                             .rounded(10)
                             .padding(8)
                             .child(spans_text(inline_spans("Look at [[range:00:01-00:09]] please"), &pills, true)),
                         80);
        },
        {100, 130}, scale);
    const auto bubble_check = ui::testing::check_golden(bubble, (checkout::source() / "src/app/agent/goldens").string(),
                                                        "chat_bubble" + suffix);
    EXPECT_TRUE(bubble_check.matched) << bubble_check.message;
  }
  // Undoes the assignment above for tests that run later. The picture checks use EXPECT rather
  // than ASSERT, so a mismatch does not return before this line.
  ui::set_asset_source(nullptr);
}

}  // namespace
}  // namespace corvelin::app::agent_view
