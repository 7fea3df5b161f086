// The caption words card drawn in the inspector of a real window over an opened project with one caption:
// its chips start the word fix, a click on another word moves it, Enter's commit is one "Fix Word" step,
// and a locked track's chips take no clicks.

#include "app/editor/inspector_view/caption_words_card.h"

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/testing/qt_application.h"
#include "app/transcript/captions.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using testing::OpenedEditor;

// The pieces join into one JSON batch. The track comes first because the clip is inserted into it
// by id, and the three words give chips 0 to 2.
constexpr std::string_view kAddCaption =
    R"({"label":"Add caption","author":"user","commands":[{"addTrack":{"kind":"video","name":"Captions","id":"trk_cap"}},)"
    R"({"insertClip":{"trackID":"trk_cap","clip":{"id":"cap1","content":{"text":{"text":"Hello big world"}},)"
    R"("start":0,"duration":2}}}]})";
constexpr std::string_view kLock =
    R"({"label":"Lock","author":"user","commands":[{"updateTrack":{"patch":{"locked":true},"trackID":"trk_cap"}}]})";

// The first case sets both flags to show that editing outranks the lock.
TEST(CaptionWordsHint, SaysWhatAClickOrAKeyDoes) {
  EXPECT_EQ(caption_words_hint(true, true), "Enter fixes it, one undo step. Esc leaves it.");
  EXPECT_EQ(caption_words_hint(false, true), "This track is locked.");
  EXPECT_EQ(caption_words_hint(false, false), "Click a word to fix it.");
}

// Each test starts with the caption added, selected and drawn, so the chips' marks are there to be
// clicked.
class CaptionWordsCard : public ::testing::Test {
 protected:
  // The order matters: the Qt application must exist before the window, the caption before it is
  // selected, and the window before the first draw.
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    opened_.h().act([](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(testing::batch_of(kAddCaption), cx); });
    select({"cap1"});
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window_ = std::make_unique<ui::Window>(*opened_.h().test_app().app, options, *opened_.h().weak().upgrade());
    draw();
  }

  // Writes the selection straight into the timeline instead of clicking. Callers must draw
  // afterwards before they look for marks.
  void select(std::set<std::string> clips) {
    opened_.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      e.state.open_project()->timeline.selection = clips;
      // Drops the marks of earlier draws; otherwise `shows` could find a chip that is no longer
      // drawn.
      e.marks->clear();
      cx.notify();
    });
  }
  // Two passes with an empty act between them, so that what the first pass changes can show in the
  // second.
  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window_->draw_now();
      opened_.h().act([](Editor&, ui::Context<Editor>&) {});
    }
  }
  bool shows(const std::string& mark) {
    return opened_.h().with([&](Editor& e) { return e.marks->contains(mark); });
  }
  // Aims at the centre of the bounds recorded for the mark, so the mark must come from an earlier
  // draw. It sends move, press and release through the window, as a real click would.
  void click(const std::string& mark) {
    const ui::Bounds at = opened_.h().with([&](Editor& e) { return e.marks->at(mark); });
    const ui::Point centre{at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    // Redrawn at once, so the checks that follow see the card after the click.
    draw();
  }
  // The word being fixed, or none.
  std::optional<std::size_t> editing() {
    return opened_.h().with([](Editor& e) -> std::optional<std::size_t> {
      // Mirrors the card's own test, so an edit of another clip or kind reads as none.
      if (!e.word_edit || e.word_edit->kind != WordKind::caption || e.word_edit->clip != "cap1") return std::nullopt;
      return e.word_edit->index;
    });
  }

  // Declared before the window so that it is destroyed after it: members go in reverse order, and
  // the window is built on this object's app and editor.
  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(CaptionWordsCard, AClickedWordIsFixedAsOneStep) {
  ASSERT_TRUE(shows("caption-word-2")) << "the card shows the caption's words";
  click("caption-word-1");
  EXPECT_EQ(editing(), 1u);
  EXPECT_TRUE(shows("caption-word-field"));
  // Clicking a second chip while the field is open moves the edit there without finishing it
  // first.
  click("caption-word-2");
  EXPECT_EQ(editing(), 2u);
  // Sets the text and commits directly rather than by typing and pressing Enter, so this covers
  // the commit but not the key. `true` keeps the fix, and no window is passed.
  opened_.h().act([](Editor& e, ui::Context<Editor>& cx) {
    (void)e.word_edit->input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value("planet"); });
    e.finish_word_edit(true, nullptr, cx);
  });
  EXPECT_EQ(opened_.open().undo_name, "Fix Word");
  // The caption is read back from the project's snapshot, so this proves the change reached the
  // document and not just the card.
  const auto card = transcript::caption_card(*opened_.open().snapshot, "cap1");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->words, (std::vector<std::string>{"Hello", "big", "planet"}));
}

TEST_F(CaptionWordsCard, ALockedTracksWordsTakeNoClicks) {
  opened_.h().act([](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(testing::batch_of(kLock), cx); });
  // Selecting again clears the marks, so the chip found below was drawn after the lock.
  select({"cap1"});
  draw();
  // The chip must still be on show; otherwise the click below would have nothing to hit and the
  // test would prove little.
  ASSERT_TRUE(shows("caption-word-0"));
  click("caption-word-0");
  EXPECT_EQ(editing(), std::nullopt);
}

TEST_F(CaptionWordsCard, OnlyOneSelectedCaptionHasACard) {
  // No selection and two clips both fail the card's demand for exactly one, even though the second
  // set includes the caption.
  for (const std::set<std::string>& selection : {std::set<std::string>{}, std::set<std::string>{"cap1", "other"}}) {
    select(selection);
    draw();
    EXPECT_FALSE(shows("caption-word-0"));
  }
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
