// The "From a page" sheet on a test window over an editor with a project open: its defaults and chips, the
// fields that show for each kind, a refusal of the typed fields, and a capture that is pressed twice,
// cancelled and answered to the sheet opened after it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/page_capture_host_of.h"
#include "app/editor/testing/opened_editor.h"
#include "app/page_capture/page_capture.h"
#include "app/shell/testing/qt_application.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

// Drives the sheet as a person would: draw the window, look up a control's recorded bounds by
// name, press its centre and draw again. Tests that need exact timing call commit directly
// instead.
class PageCaptureView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    // The window is built over the editor that already has its project open, then drawn once so
    // that marks exist before the test body runs.
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  HeadlessEditor& h() { return opened_.h(); }

  // The sheet rises into place before it takes presses.
  void draw() {
    // The marks are cleared before each drawing, so a control that is no longer drawn is no longer
    // found. The first round starts the sheet's rise and moves the clock 400 ms on; the second
    // records the bounds at rest, which click() aims at.
    for (int i = 0; i < 2; ++i) {
      h().with([](Editor& e) { e.marks->clear(); });
      h().act([](Editor&, ui::Context<Editor>&) {});
      (void)window_->draw_now();
      h().advance(std::chrono::milliseconds(400));
    }
  }

  // Answers for the last draw(); a state changed since then isn't seen.
  bool has(const std::string& name) {
    return h().with([&](Editor& e) { return e.marks->contains(name); });
  }

  // The control must have been drawn, because its centre is worked out from its mark: one at x 100
  // with width 40 is pressed at x 120. The drawing at the end lets the next has() or click() see
  // the result.
  void click(const std::string& name) {
    const ui::Bounds b = h().with([&](Editor& e) { return e.marks->at(name); });
    const ui::Point c{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    (void)window_->dispatch(ui::MouseDownEvent{c, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{c, ui::MouseButton::left, 1, {}});
    draw();
  }

  // An allowed sheet whose inputs hold these texts, as typed.
  void open_sheet(std::string url, std::string quote, std::string width) {
    // Consent is set before opening, because open() reads it to decide whether the sheet starts on
    // the consent card.
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.settings.pageCaptureAllowed = true;
      e.open_page_capture(cx);
    });
    h().with([&](Editor& e) {
      // The inputs are put in after opening, which makes a fresh sheet, and before draw(), which
      // keeps inputs it finds and makes only the missing ones.
      create::PageSheet& sheet = *e.page_capture.ui.sheet;
      sheet.url_input = std::make_shared<ui::TextField>(false, url);
      sheet.quote_input = std::make_shared<ui::TextField>(false, quote);
      sheet.width_input = std::make_shared<ui::TextField>(false, width);
      sheet.travel_input = std::make_shared<ui::TextField>(false, "three");  // hidden for a still
      return 0;
    });
    draw();
  }

  // A sheet must be open. The fields are copied, but the inputs are shared pointers, so the copy
  // still points at the live ones.
  create::PageSheet sheet_now() {
    return h().with([](Editor& e) {
      create::PageSheet copy = *e.page_capture.ui.sheet;
      return copy;
    });
  }

  // Declared before the window, so it is destroyed after it: the window goes while the app and
  // editor it was built on still exist.
  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

// Follows one sheet through both kinds, reading the fields after the clicks to show that a choice
// hidden by one kind is kept for the other.
TEST_F(PageCaptureView, ChipsChangeTheSheetAndEachKindShowsItsFields) {
  open_sheet("", "", "");
  ASSERT_TRUE(has("page-sheet"));
  EXPECT_FALSE(has("page-consent"));
  for (const char* shown :
       {"page-kind-still", "page-url", "page-quote", "page-width", "page-full", "page-slot-visual-full",
        "page-slot-broll", "page-colour-kit", "page-colour-orange", "page-cancel", "page-ok"})
    EXPECT_TRUE(has(shown)) << shown;
  // Still is the default kind, so the controls for a scroll must be absent, not merely unlit.
  EXPECT_FALSE(has("page-travel") || has("page-hold") || has("page-start-top"));
  EXPECT_TRUE(sheet_now().url_input);

  click("page-full");
  click("page-kind-scroll");
  EXPECT_TRUE(has("page-travel") && has("page-hold") && has("page-start-heading"));
  EXPECT_FALSE(has("page-full"));
  click("page-start-heading");
  click("page-slot-broll");
  click("page-colour-pink");
  capture_pages::SheetFields f = sheet_now().fields;
  EXPECT_TRUE(f.scroll && f.from_heading && f.full_page);  // Full page survives the switch to Scroll
  EXPECT_EQ(f.layout, std::nullopt);
  EXPECT_EQ(f.colour, "pink");
  click("page-slot-visual-split");
  click("page-kind-still");
  f = sheet_now().fields;
  // from_heading was chosen under Scroll and stays set under Still, where its chips are hidden.
  EXPECT_TRUE(!f.scroll && f.from_heading && f.full_page);
  EXPECT_EQ(f.layout, "visual-split");

  click("page-cancel");
  EXPECT_FALSE(h().with([](Editor& e) { return e.page_capture.ui.sheet.has_value(); }));
  // Reopened, it starts from the defaults again.
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.open_page_capture(cx); });
  const create::PageSheet again = sheet_now();
  EXPECT_FALSE(again.fields.scroll || again.fields.full_page || again.fields.from_heading);
  // The reopened sheet may not have been drawn yet, so a missing input is as good as an empty one.
  EXPECT_TRUE(!again.url_input || again.url_input->buffer.text().empty());
  EXPECT_EQ(again.fields.layout, "visual-full-camera-right");
  EXPECT_EQ(again.fields.colour, "kit");
}

TEST_F(PageCaptureView, ARefusedFieldIsTheSheetsErrorLine) {
  // 300 lies below the least width of 320, and the spaces around the address show whether the text
  // is kept just as typed.
  open_sheet(" https://example.com/a ", "", "300");
  click("page-ok");
  const create::PageSheet sheet = sheet_now();
  EXPECT_EQ(sheet.error, "Width: 300 px is outside 320 to 2560 px.");
  EXPECT_FALSE(sheet.busy);
  EXPECT_EQ(sheet.fields.url, " https://example.com/a ");  // read from the input only now
  EXPECT_EQ(sheet.fields.travel, "three");
  // A refusal by the checks happens before a capture starts, so it leaves no summary, unlike one
  // by the engine, which sets "refused".
  EXPECT_EQ(h().with([](Editor& e) { return e.page_capture.ui.last; }), std::nullopt);
}

TEST_F(PageCaptureView, ACancelledCaptureAnswersTheSheetOpenedAfterIt) {
  // Nothing was allowed in the settings the capturer reads, so the engine refuses the capture.
  open_sheet("https://example.com/a", "", "");
  (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) {
    // Commit, cancel and reopen happen inside one update, so the answer finds the second sheet and
    // not the first.
    PageCaptureHostOf host(e, cx);
    e.page_capture.commit(host);
    // Being busy also shows that "three" in the hidden Travel input doesn't stop a still from
    // starting.
    EXPECT_TRUE(e.page_capture.ui.sheet->busy);
    EXPECT_EQ(e.state.open_project()->timeline.notice->text, "Loading the page\u2026");
    e.page_capture.ui.sheet.reset();  // Cancel
    e.open_page_capture(cx);
    e.page_capture.ui.sheet->busy = true;  // as if it ran one of its own: the one answer clears it
  });
  // The answer comes from the background, so the test polls for the summary. The 60 seconds bound
  // the wait: without an answer the expectations below fail instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!h().with([](Editor& e) { return e.page_capture.ui.last.has_value(); }) &&
         std::chrono::steady_clock::now() < deadline) {
    h().act([](Editor&, ui::Context<Editor>&) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(h().with([](Editor& e) { return e.page_capture.ui.last; }), "refused");
  const create::PageSheet sheet = sheet_now();
  // The second sheet started no capture, so only the first one's answer can have cleared the flag
  // set above.
  EXPECT_FALSE(sheet.busy);
  EXPECT_EQ(sheet.error, std::string(capture_pages::kNotAllowed));
}

// The second commit runs in the same update, before an answer could clear busy, so it must stop at
// the guard. Captures are counted by their refusal lines on standard error.
TEST_F(PageCaptureView, TwoPressesStartOneCapture) {
  open_sheet("https://example.com/a", "", "");
  const std::string said = testing::stderr_of([&] {
    (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) {
      PageCaptureHostOf host(e, cx);
      e.page_capture.commit(host);
      e.page_capture.commit(host);
    });
    // The wait lies inside the recorded stretch, because the refusal is written only when the
    // answer arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!h().with([](Editor& e) { return e.page_capture.ui.last.has_value(); }) &&
           std::chrono::steady_clock::now() < deadline) {
      h().act([](Editor&, ui::Context<Editor>&) {});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const std::string refused = "corvelin-app: page capture refused: ";
  const std::size_t first = said.find(refused);
  ASSERT_NE(first, std::string::npos) << said;
  // Searching again from one character past the first match would find a second refusal.
  EXPECT_EQ(said.find(refused, first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace corvelin::app::editor
