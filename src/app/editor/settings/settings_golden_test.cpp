// The Settings dialog over the main window at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/editor/settings/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): the General page (also on a desktop without a status area), the Library and storage page measured
// with a project open, a search for "key" over several pages, the Shortcuts page, the Changelog page, and the
// Recording, prompter, Editing, Export, Agent, Controllers, Account, Privacy, About and Feedback pages.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/feedback/feedback_form.h"
#include "core/online/privacy_switches.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Page = settings_dialog::SettingsPage;

class SettingsGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    opened_.emplace();
    // The engine's settings file of a test process is named after the process: one in the home reads the same
    // every run, and so do the folders under a home at the scratch folder's root.
    opened_->h().home().set("SV_ENGINE_SETTINGS", (opened_->h().home().root() / "engine.json").string());
    opened_->h().home().set("HOME", opened_->h().home().root().string());
    online::follow_file(online::file_in(opened_->h().home().root() / "privacy"));
    opened_->h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      toggle_settings(e, nullptr, cx);
    });
  }

  void show(Page page) {
    opened_->h().act([page](Editor& e, ui::Context<Editor>& cx) { settings_show(e, page, cx); });
  }

  void expect_goldens(const std::string& name) {
    testing::expect_window_goldens(opened_->h(), (checkout::source() / "src/app/editor/settings/goldens").string(),
                                   name, {testing::kStatusBarMask});
  }

  // The canvas's own tear-down too: it takes back the icons' asset source, which would otherwise draw icons into
  // the goldens of tests that run later without one.
  void TearDown() override {
    online::follow_file(online::file_in(opened_->h().home().root() / "gone"));
    GoldenCanvas::TearDown();
  }

  std::optional<testing::OpenedEditor> opened_;
};

TEST_F(SettingsGolden, TheGeneralPage) {
  opened_->h().home().set("CORVELIN_FAKE_STATUS_ITEM", "1");  // a desktop with a status area
  expect_goldens("settings_general");
}

// A headless run has no status area: the window task finds none and the menu-bar row says so.
TEST_F(SettingsGolden, TheGeneralPageWithoutAStatusArea) { expect_goldens("settings_general_no_status_area"); }

TEST_F(SettingsGolden, TheLibraryPageMeasured) {
  // The analysis cache fills as the project's strips are made, on threads the stepped clock doesn't hurry: on a
  // loaded machine the page's first measurement came before them and read the cache empty. It opens once they
  // are in.
  {
    ui::Window window = testing::golden_window(opened_->h());
    testing::await_media(opened_->h(), window);
  }
  show(Page::library);
  // Scrolled to the end: the models and the renderer add-on's row.
  opened_->h().with([](Editor& e) { e.settings_ui.page_scroll.scroll_to_end(); });
  expect_goldens("settings_library");
  EXPECT_TRUE(opened_->h().with([](Editor& e) { return e.settings_ui.sizes.contains("cache-analysis"); }))
      << "the picture shows the measured sizes";
}

TEST_F(SettingsGolden, ASearchOverSeveralPages) {
  opened_->h().act([](Editor& e, ui::Context<Editor>& cx) { settings_set_query(e, "key", cx); });
  expect_goldens("settings_search_key");
}

TEST_F(SettingsGolden, TheShortcutsPage) {
  show(Page::shortcuts);
  expect_goldens("settings_shortcuts");
}

TEST_F(SettingsGolden, TheChangelogPage) {
  show(Page::changelog);
  expect_goldens("settings_changelog");
}

TEST_F(SettingsGolden, TheRecordingPage) {
  show(Page::recording);
  expect_goldens("settings_recording");
}

TEST_F(SettingsGolden, ThePrompterPage) {
  opened_->h().with([](Editor& e) { e.prompter.read_screens = [] { return std::vector<prompter::Screen>{}; }; });
  show(Page::prompter);
  expect_goldens("settings_prompter");
}

TEST_F(SettingsGolden, TheEditingPage) {
  show(Page::editing);
  expect_goldens("settings_editing");
}

TEST_F(SettingsGolden, TheExportPage) {
  show(Page::export_);
  expect_goldens("settings_export");
}

TEST_F(SettingsGolden, TheAgentPage) {
  opened_->h().home().set("CORVELIN_AGENT_MODEL", std::nullopt);
  show(Page::agent);
  expect_goldens("settings_agent");
}

// A token of twenty characters (made at random otherwise): four groups and the ellipsis, with Copy; no server.
TEST_F(SettingsGolden, TheControllersPage) {
  opened_->h().with([](Editor& e) { e.settings.remoteAccessToken = "k3Qx9TfP2mWz8LrB7nVc"; });
  show(Page::controllers);
  expect_goldens("settings_controllers");
}

TEST_F(SettingsGolden, TheAccountPage) {
  show(Page::account);
  expect_goldens("settings_account");
}

TEST_F(SettingsGolden, ThePrivacyPage) {
  show(Page::privacy);
  expect_goldens("settings_privacy");
}

TEST_F(SettingsGolden, TheAboutPage) {
  show(Page::about);
  expect_goldens("settings_about");
}

// After a send refused by the switch; the line of this computer's facts differs from machine to machine and
// is masked.
TEST_F(SettingsGolden, TheFeedbackPageAfterAFailedSend) {
  ASSERT_TRUE(online::set(online::Online::feedback, false).has_value());
  show(Page::feedback);
  opened_->h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.feedback_form().edit("The export stopped at 40%.", "me@example.com");
    e.feedback_send(cx);
  });
  ASSERT_EQ(opened_->h().with([](Editor& e) { return e.feedback_form().status.kind; }), feedback::Status::Kind::failed);
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  {
    ui::Window window(*opened_->h().test_app().app, options, *opened_->h().weak().upgrade());
    for (int i = 0; i < 3; ++i) {
      (void)window.draw_now();
      opened_->h().advance(std::chrono::milliseconds(400));
    }
  }
  const ui::Bounds copy = opened_->h().with([](Editor& e) { return e.marks->at("fb-copy"); });
  const testing::Mask facts{copy.origin.x - 640, copy.origin.y - 4, 640, copy.size.height + 8};
  testing::expect_window_goldens(opened_->h(), (checkout::source() / "src/app/editor/settings/goldens").string(),
                                 "settings_feedback_failed", {testing::kStatusBarMask, facts});
}

}  // namespace
}  // namespace corvelin::app::editor
