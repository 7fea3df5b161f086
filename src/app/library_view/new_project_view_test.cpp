// The New project sheet on a test window: the cards it offers for an empty kit library and for one with a
// voiced kit, the voice row, Return and Escape in the title, one Create at a time that opens the new
// package, and a refused Create that keeps what was typed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "ui/core/context.h"
#include "ui/input/keymap.h"
#include "ui/input/keystroke.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessEditor;
using testing::stderr_of;

// Fixture that drives the sheet the way a user would. start() opens it on a real window, click()
// and key() send input to that window and end with redraw(), and shown() and sheet() then read the
// result. After a change made straight on the editor, call redraw() before asking shown(), which
// only knows what was last painted.
class NewProjectView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // Started on an asset library and a library folder of the test's own, with the sheet open on a window.
  void start(HeadlessEditor& h) {
    // Set before h.start(), so that the editor starts with the test's own assets folder.
    h.home().set("SV_ENGINE_ASSETS_ROOT", assets(h).string());
    h.start();
    ui::bind_keys(*h.test_app().app, ui::text_input_bindings());
    h.with([&](Editor& e) {
      e.show_first_run = false;
      e.library_override = h.home().root() / "Projects";
    });
    ui::WindowOptions options;
    options.title = "main";
    // The press at (6, 850) in the first test relies on this size: it lands inside the window, 10
    // above the bottom edge.
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.new_project_open(window_.get(), lh); });
    });
    redraw(h);
  }
  static fs::path assets(HeadlessEditor& h) { return h.home().root() / "assets"; }

  void redraw(HeadlessEditor& h) {
    // Without the clear, an element that has gone would still be found by its old mark, and
    // shown() would answer true for it.
    h.with([](Editor& e) { e.marks->clear(); });
    h.advance(std::chrono::milliseconds(400));  // the card has risen
    for (int i = 0; i < 2; ++i) {
      h.act([](Editor&, ui::Context<Editor>&) {});
      (void)window_->draw_now();
    }
  }
  bool shown(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) { return e.marks->contains(name); });
  }
  void click(HeadlessEditor& h, const std::string& name) {
    // Copies the bounds out of the editor; a name that was not painted gives an empty optional
    // rather than a bad iterator.
    const std::optional<ui::Bounds> at = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      return found == e.marks->end() ? std::nullopt : std::optional(found->second);
    });
    // A failed assertion here leaves click() only; the test itself goes on.
    ASSERT_TRUE(at) << name;
    // Bounds at (100, 200) sized 40 by 20 give a press at (120, 210).
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    redraw(h);
  }
  // Takes one keystroke that must parse, such as "t" or "enter"; a word needs one call for each
  // letter.
  void key(HeadlessEditor& h, const char* keys) {
    (void)window_->dispatch_keystroke(*ui::parse_keystroke(keys));
    redraw(h);
  }
  // Returns a copy, so a value kept from before an action does not change with the editor. Call it
  // again after each step.
  static library::NewProjectSheet sheet(HeadlessEditor& h) {
    return h.with([](Editor& e) { return e.library_view.new_project.sheet; });
  }

  // Null until start() has run; the helpers that draw or send input need it.
  std::unique_ptr<ui::Window> window_;
};

TEST_F(NewProjectView, AnEmptyKitLibraryOffersPlainAndReturnDoesNothingButCreateMakesOneProject) {
  HeadlessEditor h;
  start(h);
  EXPECT_TRUE(shown(h, "new-project-sheet"));
  EXPECT_TRUE(shown(h, "new-kit-none"));
  EXPECT_FALSE(shown(h, "new-project-voice"));
  EXPECT_EQ(sheet(h).summary(), "A plain project: the defaults, no kit.");

  // Typing reaches the title; Return neither creates nor closes; a press on the dimmed area keeps the sheet.
  click(h, "new-project-title");
  // Four letters, then Return, each followed by a redraw. The title must end as exactly "talk", so
  // Return adds nothing to it.
  for (const char* k : {"t", "a", "l", "k", "enter"}) key(h, k);
  EXPECT_EQ(sheet(h).title, "talk");
  EXPECT_TRUE(sheet(h).open);
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.new_project.creating; }));
  (void)window_->dispatch(ui::MouseDownEvent{{6, 850}, ui::MouseButton::left, 1, {}});
  redraw(h);
  EXPECT_TRUE(sheet(h).open);

  const std::string log = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.new_project_create(lh); });
      // The second call comes within the same act as the first, so it meets a creation that is
      // already under way and must do nothing.
      with_library(e, cx, [&](auto& v, auto& lh) { return v.new_project_create(lh); });
    });
  });
  EXPECT_NE(log.find("corvelin-app: new project: creating \"talk\" in "), std::string::npos) << log;
  // Searches from one past the first hit, so npos means that there was no second "creating". The
  // check before it rules out the case of no hit at all.
  EXPECT_EQ(log.find("creating", log.find("creating") + 1), std::string::npos) << log;
  EXPECT_NE(log.find("corvelin-app: new project: made "), std::string::npos) << log;
  EXPECT_FALSE(sheet(h).open);
  // An assertion that stops the test, because the next lines dereference the path.
  ASSERT_TRUE(sheet(h).made);
  EXPECT_TRUE(fs::is_directory(*sheet(h).made));
  EXPECT_EQ(sheet(h).made->parent_path(), h.home().root() / "Projects");
  EXPECT_FALSE(h.with([](Editor& e) { return std::holds_alternative<State::Start>(e.state.value); }))
      << "the new package opens";
}

TEST_F(NewProjectView, AVoicedKitShowsTheVoiceRowARefusedCreateKeepsTheChoicesAndEscapeCloses) {
  HeadlessEditor h;
  // The kit is written before start(), in the "kits" folder of the same assets root that start()
  // hands to the editor.
  KitLibrary kits(assets(h) / "kits");
  KitDraft voiced;
  voiced.name = "Acme: One";
  // A default chain is enough: the voice row depends on the chain being present, not on what it
  // holds.
  voiced.settings.voiceChain = std::optional<VoiceChain>(VoiceChain{});
  const std::string acme = kits.write(voiced, std::nullopt)->manifest.id;
  start(h);
  EXPECT_TRUE(shown(h, library::kit_card_id(acme)));
  click(h, library::kit_card_id(acme));
  EXPECT_EQ(sheet(h).kit, acme);
  EXPECT_TRUE(shown(h, "new-project-voice"));
  EXPECT_TRUE(sheet(h).summary().ends_with(", and its voice chain on the Mic track."));
  // The voice choice is on once the kit is picked, as the summary shows, so this one press turns
  // it off.
  click(h, "new-project-voice");
  EXPECT_FALSE(sheet(h).voice);

  // The library folder is a file: the refusal shows, the kit and the title stay.
  const fs::path file = h.home().root() / "a-file";
  // The temporary stream closes at the end of the statement, so the file is on disk before Create
  // runs.
  std::ofstream(file) << "x";
  h.with([&](Editor& e) {
    e.library_override = file;
    e.library_view.new_project.sheet.title = "Talk";
  });
  const std::string log = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.new_project_create(lh); });
    });
  });
  EXPECT_NE(log.find("corvelin-app: new project: refused: "), std::string::npos) << log;
  redraw(h);
  EXPECT_TRUE(sheet(h).open);
  EXPECT_TRUE(sheet(h).error.has_value());
  EXPECT_EQ(sheet(h).kit, acme);
  EXPECT_EQ(sheet(h).title, "Talk");
  // The flag must be down again after a refusal, or the one-at-a-time rule would block the next
  // try.
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.new_project.creating; }));

  key(h, "escape");
  EXPECT_FALSE(sheet(h).open);
  EXPECT_FALSE(sheet(h).error.has_value());
}

}  // namespace
}  // namespace corvelin::app::editor
