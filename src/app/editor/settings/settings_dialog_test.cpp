/*
 * Runs the Settings dialog in a headless editor with a window and checks what each operation
 * keeps, clears, stores and logs. Some tests call the operations directly; others draw the dialog,
 * then type into its fields or click its marked elements. The first drawing makes the fields, so a
 * test that types has to open and draw the dialog before. Results are read back from the editor's
 * state, the dump line, the saved settings file and the text written to stderr, and time is moved
 * on by the harness.
 */
#include "app/editor/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/app_event_task.h"
#include "app/editor/editor.h"
#include "app/editor/settings/settings_folders.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "core/files/read_whole_file.h"
#include "ui/input/platform_input.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Page = settings_dialog::SettingsPage;
using testing::HeadlessEditor;
using testing::stderr_of;

// A started editor with a window for the keys and the focus, and the dialog drawn once so its fields exist.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // The order is needed: the editor is started after the Qt application is there, and the window
  // is built from the started editor's app and view.
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    ui::WindowOptions options;
    // Large enough for the dialog's full 1220 by 800, since 96 percent of 1340 is 1286.4 and 94
    // percent of 860 is 808.4.
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h_.test_app().app, options, *h_.weak().upgrade());
  }
  // The window was built on the app inside h_, so it goes first. Declaring window_ after h_ gives
  // the same order when the members are destroyed.
  void TearDown() override { window_.reset(); }

  // Runs f with the window and gives back what was written to stderr meanwhile, which is how the
  // log lines are checked. The plain function pointer takes no lambda that captures.
  std::string act(void (*f)(Editor&, ui::Window&, ui::Context<Editor>&)) {
    return stderr_of([&] { h_.act([&](Editor& e, ui::Context<Editor>& cx) { f(e, *window_, cx); }); });
  }
  // Draws past the dialog's rise, so what the frame shows is where it stays.
  void draw() {
    (void)window_->draw_now();
    // The first drawing starts the rise, this step carries it past its end, and the second drawing
    // records the places where things stay. Tests that count time have to reckon with these 400
    // ms.
    h_.advance(std::chrono::milliseconds(400));
    (void)window_->draw_now();
  }
  // The person types into the search field: its text changes and the field says so.
  void type(const std::string& text) {
    h_.with([&](Editor& e) {
      (void)e.settings_ui.search_field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
        // Setting the value from code raises no change, so the change is emitted by hand; it is
        // what runs the dialog's own handler.
        view.set_value(text);
        cx.emit(ui::text_input::Change{text});
      });
    });
    // An empty act gives the editor a turn, so that the change is handled before the test looks.
    h_.act([](Editor&, ui::Context<Editor>&) {});
  }
  // Needs a dialog that has been drawn, since the field is used without asking whether it is
  // there.
  std::string field() {
    return h_.with([](Editor& e) {
      return *e.settings_ui.search_field->input.read([](const ui::TextInput& view) { return view.value(); });
    });
  }
  // Hands the key straight to settings_key, not through the window, and gives back whether the
  // dialog took it.
  bool escape(ui::Modifiers modifiers = {}) {
    ui::KeyDownEvent event;
    event.keystroke.key = "escape";
    event.keystroke.modifiers = modifiers;
    bool taken = false;
    h_.act([&](Editor& e, ui::Context<Editor>& cx) { taken = settings_key(e, event, *window_, cx); });
    return taken;
  }
  // Clicks the middle of the named element as last drawn, then draws again.
  std::string click(const std::string& id) {
    // The drawing leaves the bounds of each marked element under its name. A name that isn't there
    // fails the test and nothing is pressed.
    const std::optional<ui::Bounds> at = h_.with([&](Editor& e) {
      const auto found = e.marks->find(id);
      return found == e.marks->end() ? std::optional<ui::Bounds>() : std::optional<ui::Bounds>(found->second);
    });
    EXPECT_TRUE(at) << id;
    if (!at) return {};
    // An element that starts at 100 and is 30 wide is pressed at 115.
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    // The pointer moves there first, then goes down and up on the same spot, which makes the
    // click. The act and the drawing after it lie inside the capture too, so what they log is part
    // of the result.
    return stderr_of([&] {
      (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
      (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
      (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
      h_.act([](Editor&, ui::Context<Editor>&) {});
      draw();
    });
  }
  // A copy of the state, so a test that wants to see a later change has to ask again.
  settings_dialog::Dialog dialog() {
    return h_.with([](Editor& e) { return e.settings_ui.dialog; });
  }
  std::string described() { return dialog().describe(); }

  HeadlessEditor h_;
  std::unique_ptr<ui::Window> window_;
};

// A named function, so that act can take it as a pointer.
void toggle(Editor& e, ui::Window& w, ui::Context<Editor>& cx) { toggle_settings(e, &w, cx); }

TEST_F(SettingsDialogTest, TheEntryPointsAndWhatEachKeeps) {
  EXPECT_EQ(described(), "settings closed page general query \"\" results 0 confirming -");
  EXPECT_TRUE(act(toggle).starts_with("corvelin-app: settings open on general\n"));
  draw();
  ASSERT_TRUE(h_.with([](Editor& e) { return e.settings_ui.search_field.has_value(); }));

  // Typing searches and ends a confirmation; the page and the scroll stay.
  h_.with([](Editor& e) { e.settings_ui.dialog.confirming = "cache-analysis"; });
  // Kept for comparing: the handle stays equal as long as the page keeps its scroll place, and
  // differs once settings_show has put a new one there.
  const ui::ScrollHandle scroll = h_.with([](Editor& e) { return e.settings_ui.page_scroll; });
  type("  cache ");
  // The blanks stay in the query although the search goes by the trimmed text, and the
  // confirmation set above is gone.
  EXPECT_EQ(described(), "settings open page general query \"  cache \" results 2 confirming -");
  EXPECT_TRUE(h_.with([&](Editor& e) { return e.settings_ui.page_scroll == scroll; }));

  // Closing keeps the page, the query and the field's text for the next opening, which forgets the measuring.
  h_.with([](Editor& e) { e.settings_ui.measured_at = std::chrono::steady_clock::time_point{}; });
  // Closing logs nothing while opening does, so the empty text also shows which way the toggle
  // went.
  EXPECT_EQ(act(toggle), "");
  EXPECT_FALSE(dialog().open);
  EXPECT_TRUE(h_.with([](Editor& e) { return e.settings_ui.measured_at.has_value(); })) << "closing keeps it";
  bool forgotten = false;
  // measured_at is looked at inside the same act, before a drawing could measure and fill it
  // again.
  h_.act([&](Editor& e, ui::Context<Editor>& cx) {
    toggle_settings(e, window_.get(), cx);
    forgotten = !e.settings_ui.measured_at.has_value();
  });
  EXPECT_TRUE(forgotten) << "an opening measures again";
  EXPECT_EQ(described(), "settings open page general query \"  cache \" results 2 confirming -");
  EXPECT_EQ(field(), "  cache ");

  // A tab shows its page: the search empties, field too, and the body scrolls back to the top.
  h_.with([](Editor& e) { e.settings_ui.dialog.confirming = "model-speech"; });
  EXPECT_EQ(stderr_of([&] { h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_show(e, Page::library, cx); }); }),
            "corvelin-app: settings page library\n");
  EXPECT_EQ(described(), "settings open page library query \"\" results 0 confirming -");
  EXPECT_EQ(field(), "");
  // The handle kept from before no longer matches, which is how the return to the top shows.
  EXPECT_FALSE(h_.with([&](Editor& e) { return e.settings_ui.page_scroll == scroll; }));

  // A Privacy link opens on its page with an empty search, from a closed dialog too.
  type("key");
  (void)act(toggle);
  // The toggle just above closed the dialog with "key" still in its search, so both the opening
  // and the emptying are the work of this call.
  EXPECT_EQ(stderr_of([&] { h_.act([](Editor& e, ui::Context<Editor>& cx) { open_privacy(e, cx); }); }),
            "corvelin-app: settings open on privacy\n");
  EXPECT_EQ(described(), "settings open page privacy query \"\" results 0 confirming -");
  EXPECT_EQ(field(), "");
}

TEST_F(SettingsDialogTest, EscapeEndsAConfirmationThenTheSearchThenTheDialog) {
  (void)act(toggle);
  draw();
  EXPECT_FALSE(escape({.control = true})) << "with a modifier held Escape is not the dialog's";
  type("key");
  // Set after the typing, which would have ended it.
  h_.with([](Editor& e) { e.settings_ui.dialog.confirming = "cache-analysis"; });

  EXPECT_TRUE(escape());
  // The first press takes the confirmation alone: the query and its results are still there.
  EXPECT_EQ(described(), "settings open page general query \"key\" results 7 confirming -");
  EXPECT_TRUE(escape());
  EXPECT_EQ(described(), "settings open page general query \"\" results 0 confirming -");
  EXPECT_EQ(field(), "");
  EXPECT_TRUE(escape());
  EXPECT_FALSE(dialog().open);
  EXPECT_FALSE(escape()) << "a closed dialog leaves Escape to the others";
}

TEST_F(SettingsDialogTest, AQueryOfSpacesIsNoSearch) {
  (void)act(toggle);
  draw();
  type("   ");
  // The query still holds its three blanks; what is left after trimming decides.
  EXPECT_FALSE(search_active(dialog()));
  EXPECT_TRUE(escape());
  EXPECT_FALSE(dialog().open) << "nothing to clear: the first Escape closes";
}

TEST_F(SettingsDialogTest, SettingTheQueryLeavesAnEqualFieldAlone) {
  (void)act(toggle);
  draw();
  // The caret is put at 2, in the middle of the five letters, so that a caret moved by setting the
  // text again can be told from one left alone.
  type("agent");
  h_.with([](Editor& e) {
    (void)e.settings_ui.search_field->input.update(
        [](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_caret(2); });
  });
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_set_query(e, "agent", cx); });
  EXPECT_EQ(h_.with([](Editor& e) {
    return e.settings_ui.search_field->input.read([](const ui::TextInput& v) { return v.selection(); })->caret;
  }),
            2u)
      << "the same text is not put in again, so the caret stays";
  // A different text does go in, to the field and to the query alike.
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_set_query(e, "vault", cx); });
  EXPECT_EQ(field(), "vault");
  EXPECT_EQ(dialog().query, "vault");
}

TEST_F(SettingsDialogTest, TheAgentModelFieldStoresTheTrimmedNameOnEveryChange) {
  (void)act(toggle);
  draw();
  // Does for the agent-model field what type does for the search field: the text is set, then the
  // change is emitted by hand.
  const auto type_model = [&](const std::string& text) {
    h_.with([&](Editor& e) {
      (void)e.settings_ui.agent_model_field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
        view.set_value(text);
        cx.emit(ui::text_input::Change{text});
      });
    });
    h_.act([](Editor&, ui::Context<Editor>&) {});
  };
  type_model("  opus-4 ");
  // The blanks around the name are gone in the setting.
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentModel; }), std::optional<std::string>("opus-4"));
  EXPECT_NE(read_whole_file(h_.settings_file()).value_or(std::string()).find("\"opus-4\""), std::string::npos)
      << "each change writes the settings file";
  type_model("   ");
  // Blanks alone take away the name stored before. The setting must be none, since an empty string
  // would not compare equal to it.
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentModel; }), std::nullopt);
}

TEST_F(SettingsDialogTest, SearchFocusIsAskedOnceAndTakenByTheNextDrawing) {
  (void)act(toggle);
  draw();
  // Set after the field exists, so the test shows that an old field takes the focus as well as one
  // just made.
  h_.with([](Editor& e) { e.settings_ui.focus_search = true; });
  // This draws twice: the first drawing uses up the wish, and the second must leave the focus
  // where it went.
  draw();
  EXPECT_FALSE(h_.with([](Editor& e) { return e.settings_ui.focus_search; }));
  EXPECT_TRUE(h_.with([](Editor& e) {
    return *e.settings_ui.search_field->input.read([](const ui::TextInput& v) { return v.focused(); });
  }));
}

// The search key's hint sits inside the field at its right end, and stays there with a long query.
TEST_F(SettingsDialogTest, TheSearchKeySitsInsideItsField) {
  (void)act(toggle);
  draw();
  const auto bounds = [&](const std::string& id) {
    return h_.with([&](Editor& e) {
      const auto found = e.marks->find(id);
      return found == e.marks->end() ? std::optional<ui::Bounds>() : std::optional<ui::Bounds>(found->second);
    });
  };
  // Once empty and once with 80 wide letters, far more than a box of 216 can show, so a text that
  // pushed the key or widened the box would be noticed.
  for (const std::string& query : {std::string(), std::string(80, 'w')}) {
    type(query);
    draw();
    const std::optional<ui::Bounds> box = bounds("set-search");
    const std::optional<ui::Bounds> field = bounds("set-search-field");
    const std::optional<ui::Bounds> key = bounds("set-search-key");
    // A missing mark ends the test here, because the lines below read all three bounds. The number
    // after each check is the query's length, 0 or 80, and tells which round failed.
    ASSERT_TRUE(box && field && key) << query.size();
    EXPECT_GE(key->origin.x, field->origin.x) << query.size();
    // The key ends 9 before the box's right edge, so with a field that fills the box this limit of
    // 4 holds with 5 to spare.
    EXPECT_LE(key->origin.x + key->size.width, field->origin.x + field->size.width - 4) << query.size();
    EXPECT_GE(key->origin.y, field->origin.y) << query.size();
    EXPECT_LE(key->origin.y + key->size.height, field->origin.y + field->size.height) << query.size();
    EXPECT_LE(field->origin.x + field->size.width, box->origin.x + box->size.width + 0.5f) << query.size();
    // The box has a margin of 10 at each side, which leaves 216 of 236; the half allows for
    // rounding.
    EXPECT_LE(box->size.width, 236 - 20 + 0.5f) << "the sidebar's width less its margins";
  }
}

TEST_F(SettingsDialogTest, CopyingRemembersTheText) {
  auto clipboard = std::make_shared<ui::MemoryClipboard>();
  // Set before the first copy, so the test doesn't write to the desktop's clipboard.
  set_settings_clipboard(clipboard);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_copy(e, "claude mcp add nimbrello", cx); });
  EXPECT_EQ(clipboard->text(), "claude mcp add nimbrello");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings_ui.copied; }),
            std::optional<std::string>("claude mcp add nimbrello"));
  // The slot is static and outlives this test, so it is put back to none for those that follow.
  // The checks above are not fatal, so this line is reached even when one of them fails.
  set_settings_clipboard(nullptr);
}

TEST_F(SettingsDialogTest, TheDumpLineNamesTheMeasuredGraphicCacheAndTheChangelog) {
  const auto line = [&] { return h_.with([](Editor& e) { return settings_dump(e); }); };
  // Nothing has been measured yet, and that is the dash in the brackets.
  EXPECT_TRUE(line().starts_with("settings closed page general query \"\" results 0 confirming - graphic-cache [-] "))
      << line();
  EXPECT_NE(line().find(" changelog - "), std::string::npos);
  h_.with([](Editor& e) {
    // Measured, but with no folder there. The {true, 0} further down is a folder that exists and
    // holds nothing, and the two must read differently.
    e.settings_ui.sizes["cache-graphic"] = {false, 0};
    e.settings_ui.changelog =
        settings_view::LoadedChangelog{{{"0.1.0", "", {"a", "b"}, {"c"}}, {"0.0.9", "", {}, {}}}, {}};
  });
  // Two features and one fix give "2+1", an entry with neither gives "0+0", and a comma joins them
  // in the order they are held.
  EXPECT_NE(line().find("graphic-cache [empty] feedback - changelog 0.1.0:2+1,0.0.9:0+0 watch ["), std::string::npos)
      << line();
  h_.with([](Editor& e) { e.settings_ui.sizes["cache-graphic"] = {true, 0}; });
  EXPECT_NE(line().find("graphic-cache [empty of 4.3 GB]"), std::string::npos) << line();
  EXPECT_NE(line().find(" model None delay 0.000 shared "), std::string::npos) << line();
  // The dialog is still closed, so the privacy part is missing; opening that page adds it.
  EXPECT_EQ(line().find("privacy-page"), std::string::npos);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { open_privacy(e, cx); });
  EXPECT_NE(line().find(" privacy-page pv "), std::string::npos) << line();
}

// Showing the library page forgets the last measuring, so a drawing measures at once; drawings within 5 s of
// its end don't measure again, the first after them does.
TEST_F(SettingsDialogTest, TheLibraryPageMeasuresAtMostEveryFiveSeconds) {
  (void)act(toggle);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_show(e, Page::library, cx); });
  (void)window_->draw_now();
  h_.act([](Editor&, ui::Context<Editor>&) {});
  const auto measured_at = [&] { return h_.with([](Editor& e) { return e.settings_ui.measured_at; }); };
  // The checks below dereference this time, so the test can't go on without it.
  ASSERT_TRUE(measured_at().has_value());
  EXPECT_TRUE(h_.with([](Editor& e) { return e.settings_ui.sizes.contains("model-speech"); }));
  const auto first = *measured_at();
  // The window is drawn directly in this test, because the helper draw would move the clock by 400
  // ms and spoil the count. At 4900 ms the old time must still stand; 100 ms more make 5000, and
  // that limit itself already counts as due.
  h_.advance(std::chrono::milliseconds(4900));
  (void)window_->draw_now();
  h_.act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_EQ(measured_at(), first);
  h_.advance(std::chrono::milliseconds(100));
  (void)window_->draw_now();
  h_.act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_GT(*measured_at(), first);
  // The mark of a running measuring has to be gone at the end, not just the time renewed.
  EXPECT_FALSE(h_.with([](Editor& e) { return e.settings_ui.measuring; }));
}

// The General page's switches make their setting explicit with the first click.
TEST_F(SettingsDialogTest, TheGeneralSwitchesStoreWhatTheyShowedTurnedOver) {
  h_.home().set("CORVELIN_FAKE_STATUS_ITEM", "1");  // a desktop with a status area
  (void)act(toggle);
  draw();
  // Not chosen yet, which is different from a stored true; the switch still shows on.
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.menuBarItem; }), std::nullopt);
  // The line can end with this part because the dialog is on the General page; on the Privacy page
  // more would follow.
  EXPECT_TRUE(h_.with([](Editor& e) { return e.settings_dump(); }).ends_with(" menu-bar on"));
  (void)click("set-menu-bar");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.menuBarItem; }), std::optional<bool>(false)) << "unset showed on";
  EXPECT_TRUE(h_.with([](Editor& e) { return e.settings_dump(); }).ends_with(" menu-bar off"));
  EXPECT_EQ(click("set-show-in-screenshots"), "corvelin-app: show in screenshots true\n");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.showInScreenshots; }), std::optional<bool>(true));
  // The second click turns back what the first one stored, and the setting holds an explicit
  // false, not none.
  EXPECT_EQ(click("set-show-in-screenshots"), "corvelin-app: show in screenshots false\n");
  std::string saved = read_whole_file(h_.settings_file()).value_or(std::string());
  // With the blanks taken out, the search below doesn't depend on how the file spaces its keys and
  // values.
  std::erase(saved, ' ');
  EXPECT_NE(saved.find("\"showInScreenshots\":false"), std::string::npos) << saved;
}

// Where the desktop has no status area the window task could make no item: the row shows its switch off, and
// a click on it changes no setting, so the item still shows on a desktop that has one.
TEST_F(SettingsDialogTest, WithoutAStatusAreaTheMenuBarSwitchIsOff) {
  h_.home().set("CORVELIN_FAKE_STATUS_ITEM", std::nullopt);
  (void)stderr_of([&] { h_.act([](Editor& e, ui::Context<Editor>& cx) { app_event_tick(e, cx); }); });
  // The tick before has tried to make the item and noted why it couldn't. All that follows rests
  // on that note, so the test ends here without it.
  ASSERT_TRUE(h_.with([](Editor& e) { return e.status_item_failure.has_value(); }));
  (void)act(toggle);
  draw();
  const std::string row = " menu-bar off \"No menu-bar item: the desktop has no status area.\"";
  EXPECT_NE(h_.with([](Editor& e) { return e.settings_dump(); }).find(row), std::string::npos);
  // No log line comes, because the click on the refused switch does nothing.
  EXPECT_EQ(click("set-menu-bar"), "");
  // Still none, not false, so the choice stays open for a desktop that can show the item.
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.menuBarItem; }), std::nullopt);
  EXPECT_NE(h_.with([](Editor& e) { return e.settings_dump(); }).find(row), std::string::npos);
}

TEST_F(SettingsDialogTest, RemovingTheMiddleWatchFolderKeepsTheOthersInOrder) {
  namespace fs = std::filesystem;
  // The folders are really created under the test's own home, and their order in this list is what
  // the test follows to the end.
  std::vector<fs::path> folders;
  for (const char* name : {"a", "b", "c"}) {
    folders.push_back(h_.home().root() / name);
    fs::create_directories(folders.back());
  }
  // The folders are set before the library page is drawn, so its first drawing already has a row
  // for each.
  h_.act([&](Editor& e, ui::Context<Editor>& cx) {
    settings_watch(e, folders, cx);
    toggle_settings(e, window_.get(), cx);
    settings_show(e, Page::library, cx);
  });
  draw();
  // The number at the end of a name is the folder's place in the list, counted from 0, so index 1
  // is "b".
  for (const char* id : {"set-watch-remove-0", "set-watch-remove-1", "set-watch-remove-2", "set-watch-add"}) {
    EXPECT_TRUE(h_.with([&](Editor& e) { return e.marks->contains(id); })) << id;
  }
  const std::string said = click("set-watch-remove-1");
  // The log names the folders that are left, "a" and "c", in their old order, and the stored
  // setting checked next must agree with it.
  EXPECT_NE(said.find(fmt::format("settings watch folders: {}, {}\n", folders[0].string(), folders[2].string())),
            std::string::npos)
      << said;
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.watchFolders; }),
            (std::vector<fs::path>{folders[0], folders[2]}));
}

}  // namespace
}  // namespace corvelin::app::editor
