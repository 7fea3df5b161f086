// The Settings dialog over the main window at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/editor/settings/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): the General page, the Library and storage page measured with a project open, a search for
// "key" over several pages, the Shortcuts page and the Changelog page.

#include <gtest/gtest.h>

#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/testing/checkout.h"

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

  std::optional<testing::OpenedEditor> opened_;
};

TEST_F(SettingsGolden, TheGeneralPage) { expect_goldens("settings_general"); }

TEST_F(SettingsGolden, TheLibraryPageMeasured) {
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

}  // namespace
}  // namespace corvelin::app::editor
