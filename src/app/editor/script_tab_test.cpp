// The Script tab and the transcript word field: the tab's texts and buttons as tables, and, on a project
// opened through a real engine host and drawn on a test window, selecting, cutting and fixing words with
// the pointer and the keyboard.

#include "app/editor/script_tab.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/ops/transcript/transcript_tools.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/page_capture_host_of.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "app/editor/word_edit.h"
#include "app/shell/testing/qt_application.h"
#include "app/timeline/geometry.h"
#include "app/transcript/reading_layout.h"
#include "ui/core/host_clock.h"
#include "ui/input/keystroke.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;

TEST(ScriptTab, WordCountAndCaptionsButtonByState) {
  EXPECT_EQ(word_count_text(0), "No words yet");
  EXPECT_EQ(word_count_text(1), "1 words");
  EXPECT_EQ(word_count_text(50'000), "50000 words");

  struct Case {
    bool making;
    std::size_t clips;
    std::size_t words;
    CaptionsButton want;
  };
  const std::string add_tip = "Captions from the transcript in the project's caption style, one undo step";
  const Case cases[] = {
      {true,
       12,
       5,
       {"add-captions", "Adding captions\u2026", "Making captions from the transcript", false, CaptionsClick::none}},
      {false,
       12,
       5,
       {"remove-captions", "Remove Captions", "Takes all 12 captions off, one undo step", true, CaptionsClick::remove}},
      {false,
       1,
       0,
       {"remove-captions", "Remove Captions", "Takes all 1 captions off, one undo step", true, CaptionsClick::remove}},
      {false, 0, 3, {"add-captions", "Add Captions", add_tip, true, CaptionsClick::add}},
      // No words: shown disabled, the click kept (adding does nothing then).
      {false, 0, 0, {"add-captions", "Add Captions", add_tip, false, CaptionsClick::add}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(captions_button(c.making, c.clips, c.words), c.want) << c.making << " " << c.clips << " " << c.words;
  }
}

transcript::Words words_of(std::vector<std::string> texts) {
  transcript::Words words;
  double t = 0.25;
  for (const std::string& text : texts) {
    transcript::Word w;
    w.text = std::make_shared<const std::string>(text);
    w.start = Time::from_seconds(t);
    w.end = Time::from_seconds(t + 0.3);
    words.words.push_back(w);
    t += 0.5;
  }
  return words;
}

TEST(ScriptTab, BrollTakesTheWordsInOrderAndClipsTheirPrompt) {
  const transcript::Words words = words_of({"a", "b", "c", "d", "e", "f", "g", "h"});
  // Dragged backwards, 7 to 3: the same words as 3 to 7, from the first one's start to the last one's end.
  const auto ask = broll_ask(words, {7, 3});
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->prompt, "d e f g h");
  EXPECT_EQ(ask, broll_ask(words, {3, 7}));
  EXPECT_EQ(ask->start, Time::from_seconds(1.75));
  EXPECT_EQ(ask->length, Time::from_seconds(2.3));
  EXPECT_FALSE(broll_ask(words, {2, 8}));

  // Prompts over 400 characters go back to a space within them; without one they are cut after 400
  // characters, never inside a character.
  const std::string word(99, 'w');
  const std::string long_text = word + " " + word + " " + word + " " + word + " " + word;  // 499 characters
  EXPECT_EQ(create::clipped(long_text), word + " " + word + " " + word + " " + word);
  EXPECT_EQ(create::clipped(std::string(400, 'x')), std::string(400, 'x'));
  EXPECT_EQ(create::clipped(std::string(400, 'x') + " tail"), std::string(400, 'x'));
  std::string accents;
  for (int i = 0; i < 450; ++i) accents += "\xC3\xA9";  // é, two bytes each, no space
  EXPECT_EQ(create::clipped(accents), accents.substr(0, 800));
  EXPECT_EQ(create::clipped(""), "");
}

TEST(ScriptTab, TheWordFieldsPlaceAndHint) {
  transcript::ReadingLayout layout;
  layout.lines = {{4, 0, 2}, {24, 3, 3}};
  layout.xs = {12, 40, 90, 12};
  const std::vector<float> widths = {20, 40, 300, 10};
  // On its line, 8 px left of the word and 5 px above the line; a short word gets 180 px, a long one 48 more.
  EXPECT_EQ(reading_field_place(layout, widths, 1, {100, 200}, 0), (FieldPlace{132, 199, 180}));
  EXPECT_EQ(reading_field_place(layout, widths, 2, {100, 200}, 0), (FieldPlace{182, 199, 348}));
  EXPECT_EQ(reading_field_place(layout, widths, 3, {100, 200}, 10), (FieldPlace{104, 209, 180}));
  // Not laid out: no field.
  EXPECT_FALSE(reading_field_place(layout, widths, 4, {100, 200}, 0));
  EXPECT_FALSE(reading_field_place(transcript::ReadingLayout{}, widths, 0, {0, 0}, 0));

  // On a lane: the word's start on the timeline, 54 px below the lanes' top, 5/6 of its width; a hidden
  // timeline draws 1 px a second; a word without a width counts 0.
  timeline::Viewport hidden;
  hidden.duration = 10;
  EXPECT_EQ(lane_field_place(hidden, widths, 2, 3.0, {10, 500}), (FieldPlace{5, 554, 298}));
  timeline::Viewport shown;
  shown.width = 1020;
  shown.duration = 10;  // fits at 100 px a second
  EXPECT_EQ(lane_field_place(shown, widths, 9, 2.0, {10, 500}), (FieldPlace{202, 554, 180}));

  const std::string heard = "there";
  EXPECT_EQ(word_field_hint(&heard), "Heard \u201cthere\u201d. Enter fixes it, Esc leaves it.");
  EXPECT_EQ(word_field_hint(nullptr), "Enter fixes it everywhere it shows, one undo step. Esc leaves it.");
}

// A project with the given words on its speech track, drawn in a window whose library panel shows the tab.
class ScriptTabView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    HeadlessEditor& h = opened.h();
    h.with([](Editor& e) { e.show_first_run = false; });  // the first-run sheet would cover the words
    OpenProject& open = opened.open();
    const auto speech = transcript_tools::speech_tracks(*open.snapshot);
    ASSERT_FALSE(speech.empty());
    MediaItem voice = MediaItem::with_id("med_voice1", "voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    voice.duration = Time::from_seconds(8);
    Clip placed = Clip::create(ClipContent::media(voice.id), Time::from_seconds(0), Time::from_seconds(6));
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.apply_edit(EditBatch::create("Place", {AddMediaArgs{.item = voice},
                                               InsertClipArgs{.trackID = speech[0]->id, .clip = placed}}),
                   cx);
    });
    const Clip* clip = open.snapshot->clip(placed.id);
    ASSERT_NE(clip, nullptr) << notice_of(open).value_or("");
    Transcript said;
    const Time at = clip->sourceStart;
    const char* texts[] = {"so", "here", "is", "the", "plan", "for", "today"};
    for (int i = 0; i < 7; ++i) {
      said.words.push_back(TranscriptWord{
          texts[i], at + Time::from_seconds(0.2 + 0.6 * i), at + Time::from_seconds(0.6 + 0.6 * i), {}, {}});
    }
    transcript::Check check;
    check.transcripts.push_back(transcript::Delivery{voice.id, std::make_shared<const Transcript>(said), true});
    ASSERT_TRUE(open.transcript.take_check(std::move(check)));
    open.transcript.read(*open.snapshot);
    ASSERT_EQ(open.transcript.words->words.size(), 7u);

    // The Library on the Script tab's words.
    h.with([](Editor& e) {
      e.marks->clear();
      e.library_view.library.go_to(library_tabs::Tab::Script, "Words", ui::host_now(), true);
    });
    ASSERT_TRUE(install(*h.test_app().app));
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw();
    draw();  // laid out at the width the first frame recorded
  }

  void draw() {
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
  }
  OpenProject& open() { return opened.open(); }
  Editor& editor() {
    return *opened.h().with([](Editor& e) { return &e; });
  }

  // The middle of a word in window pixels.
  ui::Point word(std::size_t i) {
    const ui::Bounds view = *editor().script_cells.bounds;
    const transcript::TranscriptPane& pane = open().transcript;
    const transcript::ReadingLayout& layout = *pane.layout;
    double y = 0;
    for (const transcript::ReadingLine& line : layout.lines)
      if (line.first <= i && i <= line.last) y = line.y;
    return {view.origin.x + layout.xs[i] + (*pane.widths)[i] / 2,
            static_cast<float>(view.origin.y + y - pane.scroll.offset + 10)};
  }

  void press(ui::Point at, int clicks = 1, ui::Modifiers modifiers = {}) {
    (void)window->dispatch(ui::MouseMoveEvent{at, std::nullopt, modifiers});
    (void)window->dispatch(ui::MouseDownEvent{at, ui::MouseButton::left, clicks, modifiers});
    (void)window->dispatch(ui::MouseUpEvent{at, ui::MouseButton::left, clicks, modifiers});
    draw();
  }
  void drag(ui::Point from, ui::Point to) {
    (void)window->dispatch(ui::MouseMoveEvent{from, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{from, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseMoveEvent{{from.x + 5, from.y}, ui::MouseButton::left, {}});
    (void)window->dispatch(ui::MouseMoveEvent{to, ui::MouseButton::left, {}});
    (void)window->dispatch(ui::MouseUpEvent{to, ui::MouseButton::left, 1, {}});
    draw();
  }
  void key(const std::string& keystroke) {
    (void)window->dispatch_keystroke(*ui::parse_keystroke(keystroke));
    draw();
  }
  std::optional<ui::Bounds> mark(const std::string& name) {
    const auto found = editor().marks->find(name);
    if (found == editor().marks->end()) return std::nullopt;
    return found->second;
  }
  void click_mark(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    press({at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2});
  }
  std::string field_text() {
    return *editor().word_edit->input.read([](const ui::TextInput& v) { return v.value(); });
  }
  std::string word_text(std::size_t i) { return transcript::text_of(open().transcript.words->words[i].text); }

  OpenedEditor opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(ScriptTabView, DraggingSelectsAndTheCutButtonCutsOnePassage) {
  EXPECT_EQ(open().transcript.summary, std::nullopt);
  EXPECT_TRUE(mark("captions-button"));
  EXPECT_FALSE(mark("cut-passage"));

  // Dragged backwards over three words: the selection is 2..4 and the line offers the cut.
  drag(word(4), word(2));
  ASSERT_EQ(open().transcript.selection, (std::pair<std::size_t, std::size_t>{2, 4}));
  ASSERT_TRUE(open().transcript.summary);
  EXPECT_EQ(open().transcript.summary->label.substr(0, 8), "3 words,");
  ASSERT_TRUE(mark("cut-passage"));
  EXPECT_TRUE(mark("broll-for-this"));

  click_mark("broll-for-this");
  ASSERT_TRUE(editor().creating.ui.panel.open);
  EXPECT_TRUE(editor().creating.ui.panel.origin.is<create::Origin::Line>());
  EXPECT_EQ(editor().creating.ui.panel.prompt, "is the plan");

  const std::int64_t revision = open().timeline.revision;
  click_mark("cut-passage");
  EXPECT_EQ(open().timeline.revision, revision + 1);
  EXPECT_EQ(open().undo_name, "Cut Passage");
  EXPECT_EQ(open().transcript.words->words.size(), 4u);
  EXPECT_EQ(open().transcript.selection, std::nullopt);

  // With nothing selected a cut does nothing and says so to Delete, which then deletes clips instead.
  bool cut = true;
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) { cut = e.cut_words(cx); });
  EXPECT_FALSE(cut);
  EXPECT_EQ(open().timeline.revision, revision + 1);
}

TEST_F(ScriptTabView, PressesSelectionAndScroll) {
  // Shift without an anchor is a plain press: no selection, the word becomes the anchor.
  press(word(3), 1, ui::Modifiers{.shift = true});
  EXPECT_EQ(open().transcript.selection, std::nullopt);
  EXPECT_EQ(editor().timeline_panel_state.word_press, WordPress::none) << "the release ended the press";
  press(word(5), 1, ui::Modifiers{.shift = true});
  EXPECT_EQ(open().transcript.selection, (std::pair<std::size_t, std::size_t>{3, 5}));

  // A press, single or double, on empty space above the text clears the selection.
  const ui::Bounds view = *editor().script_cells.bounds;
  const ui::Point empty{view.origin.x + 20, view.origin.y + 1};
  press(empty, 2);
  EXPECT_EQ(open().transcript.selection, std::nullopt);
  EXPECT_FALSE(editor().word_edit);
  EXPECT_EQ(editor().timeline_panel_state.word_press, WordPress::none);

  // The text is shorter than the view: a wheel either way keeps the offset at 0 and holds following off.
  (void)window->dispatch(ui::ScrollWheelEvent{word(0), ui::ScrollDelta{{0, 120}, false}, {}});
  EXPECT_EQ(open().transcript.scroll.offset, 0);
  (void)window->dispatch(ui::ScrollWheelEvent{word(0), ui::ScrollDelta{{0, -3}, true}, {}});
  EXPECT_EQ(open().transcript.scroll.offset, 0);
  ASSERT_TRUE(open().transcript.scroll.hold);
  EXPECT_GT(*open().transcript.scroll.hold, std::chrono::steady_clock::now() + std::chrono::seconds(3));
  // An offset left beyond the text is clamped on the next frame.
  open().transcript.scroll.offset = 5000;
  draw();
  EXPECT_EQ(open().transcript.scroll.offset, 0);

  // Paint times stop at 200,000 and are summed up and dropped when the project closes.
  const auto times = editor().script_cells.paint_ms;
  EXPECT_FALSE(times->empty());
  times->assign(ScriptCells::max_paint_samples, 1.0f);
  draw();
  EXPECT_EQ(times->size(), ScriptCells::max_paint_samples);
  const std::string said =
      testing::stderr_of([&] { (void)opened.h().with([](Editor& e) { return e.close_project(); }); });
  EXPECT_NE(said.find("200000 Script tab frames painted, p50 1.00"), std::string::npos) << said;
  EXPECT_TRUE(times->empty());
}

TEST_F(ScriptTabView, ADoubleClickFixesAWordAsOneStep) {
  press(word(1));
  press(word(2), 1, ui::Modifiers{.shift = true});
  ASSERT_TRUE(open().transcript.selection);

  // A double click opens the field over the word with all of it selected, and drops the word selection.
  press(word(4), 2);
  ASSERT_TRUE(editor().word_edit);
  EXPECT_EQ(open().transcript.selection, std::nullopt);
  EXPECT_EQ(field_text(), "plan");
  const std::optional<ui::Bounds> field = mark("transcript-word-field");
  ASSERT_TRUE(field);
  EXPECT_FLOAT_EQ(field->size.width, 180);
  EXPECT_NEAR(field->origin.x, word(4).x - (*open().transcript.widths)[4] / 2 - 8, 0.5);

  // Typing replaces the selected word; Escape leaves the word as it was.
  key("p");
  key("l");
  EXPECT_EQ(field_text(), "pl");
  key("escape");
  EXPECT_FALSE(editor().word_edit);
  EXPECT_FALSE(mark("transcript-word-field") && editor().word_edit);
  EXPECT_EQ(word_text(4), "plan");
  EXPECT_EQ(open().undo_name, "Place");

  // Enter with the text unchanged makes no step.
  press(word(4), 2);
  key("enter");
  EXPECT_FALSE(editor().word_edit);
  EXPECT_EQ(open().undo_name, "Place");

  // Enter with a new word fixes it everywhere as one step; the fixed word remembers what was heard.
  press(word(4), 2);
  for (const char* k : {"p", "l", "a", "n", "s"}) key(k);
  key("enter");
  EXPECT_FALSE(editor().word_edit);
  EXPECT_EQ(open().undo_name, "Fix Word");
  EXPECT_EQ(word_text(4), "plans");
  ASSERT_TRUE(open().transcript.words->words[4].heard);
  EXPECT_EQ(*open().transcript.words->words[4].heard, "plan");

  // Clicking elsewhere commits too.
  press(word(6), 2);
  for (const char* k : {"t", "o", "n", "i", "g", "h", "t"}) key(k);
  window->blur();
  draw();
  EXPECT_FALSE(editor().word_edit);
  EXPECT_EQ(word_text(6), "tonight");

  // An agent's change between opening and committing: the fix is refused and shown, nothing changes.
  press(word(0), 2);
  key("x");
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    OpenProject* o = e.state.open_project();
    (void)o->host->apply(testing::batch_of(R"({"label":"Agent","commands":[{"addTrack":{"kind":"audio"}}]})"));
  });
  key("enter");
  EXPECT_EQ(word_text(0), "so");
  EXPECT_TRUE(notice_of(open()));
  EXPECT_FALSE(editor().word_edit);
}

TEST_F(ScriptTabView, HoverMarksOnlyFixedWordsAndStartingFromALaneUsesTheSameField) {
  (void)window->dispatch(ui::MouseMoveEvent{word(2), std::nullopt, {}});
  EXPECT_EQ(open().transcript.hover.state, transcript::HoverState::none);

  // A lane word opens the same field, placed on the timeline.
  opened.h().act(
      [&](Editor& e, ui::Context<Editor>& cx) { e.start_transcript_word_edit(2, WordKind::lane, window.get(), cx); });
  draw();
  ASSERT_TRUE(editor().word_edit);
  EXPECT_EQ(editor().word_edit->kind, WordKind::lane);
  const std::optional<ui::Bounds> field = mark("transcript-word-field");
  const std::optional<ui::Bounds> lanes = mark("timeline-panel");
  ASSERT_TRUE(field && lanes);
  EXPECT_NEAR(field->origin.y, lanes->origin.y + 54, 0.5);
  for (const char* k : {"w", "a", "s"}) key(k);
  key("enter");
  EXPECT_EQ(word_text(2), "was");
  EXPECT_EQ(open().undo_name, "Fix Word");

  // Now fixed, word 2 is marked under the pointer, and leaving the view clears it.
  draw();
  (void)window->dispatch(ui::MouseMoveEvent{word(2), std::nullopt, {}});
  EXPECT_EQ(open().transcript.hover.state, transcript::HoverState::reading);
  EXPECT_EQ(open().transcript.hover.word, 2u);
  (void)window->dispatch(ui::MouseMoveEvent{{5, 5}, std::nullopt, {}});
  EXPECT_EQ(open().transcript.hover.state, transcript::HoverState::none);

  // Out-of-range starts and ends without an edit do nothing.
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.start_transcript_word_edit(99, WordKind::reading, window.get(), cx);
    e.finish_word_edit(true, window.get(), cx);
  });
  EXPECT_FALSE(editor().word_edit);
}

}  // namespace
}  // namespace corvelin::app::editor

namespace corvelin::app::editor {
namespace {

class PageConsent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
};

TEST_F(PageConsent, AsksOnceAndAllowIsSavedEvenWithTheCaptureGone) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.show_first_run = false; });
  ui::WindowOptions options;
  options.size = {1340, 860};
  ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
  const auto draw = [&] {
    // The sheet rises into place before it takes presses.
    for (int i = 0; i < 2; ++i) {
      h.with([](Editor& e) {
        e.marks->clear();
        return 0;
      });
      h.act([](Editor&, ui::Context<Editor>&) {});
      (void)window.draw_now();
      h.advance(std::chrono::milliseconds(400));
    }
  };
  const auto has = [&](const char* name) { return h.with([&](Editor& e) { return e.marks->contains(name); }); };
  const auto click = [&](const char* name) {
    const ui::Bounds b = h.with([&](Editor& e) { return e.marks->at(name); });
    const ui::Point c{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    (void)window.dispatch(ui::MouseDownEvent{c, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{c, ui::MouseButton::left, 1, {}});
    draw();
  };

  // A capture that already has consent shows no card.
  h.with([](Editor& e) {
    e.page_capture.ui.sheet = create::new_page_sheet(true);
    return 0;
  });
  draw();
  EXPECT_FALSE(has("page-consent"));

  // "Not now" drops the capture.
  h.with([](Editor& e) {
    e.page_capture.ui.sheet = create::new_page_sheet(false);
    return 0;
  });
  draw();
  ASSERT_TRUE(has("page-consent"));
  EXPECT_TRUE(has("page-consent-privacy"));
  click("page-consent-cancel");
  EXPECT_FALSE(h.with([](Editor& e) { return e.page_capture.ui.sheet.has_value(); }));
  EXPECT_FALSE(has("page-consent"));

  // "Allow" saves the consent and lets the capture go on to its sheet.
  h.with([](Editor& e) {
    e.page_capture.ui.sheet = create::new_page_sheet(false);
    return 0;
  });
  draw();
  const std::string said = testing::stderr_of([&] { click("page-consent-allow"); });
  EXPECT_NE(said.find("corvelin-app: loading web pages allowed\n"), std::string::npos);
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.pageCaptureAllowed; }), true);
  EXPECT_EQ(h.with([](Editor& e) { return e.page_capture.ui.sheet->asking; }), false);
  EXPECT_FALSE(has("page-consent"));

  // Allowed while the capture had gone meanwhile: still saved, nothing else happens.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.settings.pageCaptureAllowed.reset();
    e.page_capture.ui.sheet.reset();
    PageCaptureHostOf host(e, cx);
    e.page_capture.allow_loading(host);
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.pageCaptureAllowed; }), true);
  EXPECT_FALSE(h.with([](Editor& e) { return e.page_capture.ui.sheet.has_value(); }));
}

}  // namespace
}  // namespace corvelin::app::editor
