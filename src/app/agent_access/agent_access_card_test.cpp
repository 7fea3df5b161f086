// The Integrations page's Claude Code and agent access rows over an opened editor at 1340 × 860, with the
// set-up in a scratch folder and a stand-in claude: goldens before a check, once complete and with a skill the
// person changed (scales 1 and 2, under src/app/agent_access/goldens; rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures); the install task's busy state; and a revoke
// that redraws the list.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/agent_access_model/card_words.h"
#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/testing/scratch.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/agent_access_host_of.h"
#include "app/editor/editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// Each test gets its own editor with the Settings dialog open at the Integrations page and the
// card's set-up paths pointing into a scratch folder. Tests reach the card through
// `e.agent_access` and compare either whole pictures or the one-line text of `dump_line()`.
// `setup_` is declared before `opened_`, so the editor is destroyed first and the set-up its paths
// came from outlives it.
class AgentAccessCard : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    GoldenCanvas::SetUp();
    opened_.emplace();
    h().home().set("SV_ENGINE_SETTINGS", (h().home().root() / "engine.json").string());
    h().home().set("HOME", h().home().root().string());
    h().act([this](Editor& e, ui::Context<Editor>& cx) {
      // The paths go in before the dialog opens, because an install does nothing while they are
      // unknown. Clearing the status makes every test begin as if no check had run.
      e.show_first_run = false;
      e.agent_access.ui.paths = setup_.paths;
      e.agent_access.ui.status.reset();
      toggle_settings(e, nullptr, cx);
      settings_show(e, settings_dialog::SettingsPage::integrations, cx);
    });
  }

  testing::HeadlessEditor& h() { return opened_->h(); }

  void expect_goldens(const std::string& name) {
    testing::expect_window_goldens(h(), (checkout::source() / "src/app/agent_access/goldens").string(), name,
                                   {testing::kStatusBarMask});
  }

  // Goes through the card as a click would, with the write choice set first because the card reads
  // it from `ui`. Replacement is off, so this is the plain first install.
  void install(bool write) {
    h().act([write](Editor& e, ui::Context<Editor>& cx) {
      e.agent_access.ui.write = write;
      AgentAccessHostOf host(e, cx);
      e.agent_access.install(false, host);
    });
  }

  // A missing status or message prints as "-", so an unchecked, idle card with no message gives "-
  // busy false message -". Tests can then compare status, busy state and message in one string.
  std::string dump_line() {
    return h().with([](Editor& e) {
      const auto& ui = e.agent_access.ui;
      return fmt::format("{} busy {} message {}", ui.status ? ui.status->describe() : "-", ui.busy,
                         ui.message.value_or("-"));
    });
  }

  agent_access::testing::ClaudeSetup setup_;
  std::optional<testing::OpenedEditor> opened_;
};

TEST_F(AgentAccessCard, BeforeACheck) { expect_goldens("agent_access_unchecked"); }

TEST_F(AgentAccessCard, InstallRunsInTheBackgroundAndEndsComplete) {
  // The check runs while the card still holds the facade, since the install below moves it into
  // the task and leaves `access` empty.
  h().with([](Editor& e) {
    e.agent_access.ui.write = true;
    e.agent_access.ui.status = e.agent_access.ui.access->claude_code_status(*e.agent_access.ui.paths);
  });
  // Right after the click the facade is with the task: busy, no access, the button working.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    // Everything in this update runs before the task's result lands, which is why the busy state
    // can be observed here. Once the update is over, the line below expects the card idle again
    // with its message set.
    AgentAccessHostOf host(e, cx);
    e.agent_access.install(false, host);
    EXPECT_TRUE(e.agent_access.ui.busy);
    EXPECT_FALSE(e.agent_access.ui.access);
    EXPECT_EQ(agent_access::install_label(e.agent_access.ui.busy, e.agent_access.ui.status), "Working…");
    e.agent_access.install(false, host);  // a second click while busy does nothing
  });
  EXPECT_EQ(dump_line(),
            "installed cli=current skill=current server=current claude=found busy false message Claude Code is set up. "
            "Start a new Claude Code session to use it.");
  // Dereferencing `access` relies on the task having handed the facade back. The single grant also
  // shows that the second click made no other one.
  const auto live = h().with([](Editor& e) { return e.agent_access.ui.access->live(); });
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(agent_access::grants::label(live[0]), "Claude Code (read and write)");
  expect_goldens("agent_access_complete");
}

// The skill file is overwritten after a complete install, so only the skill reads as changed while
// the tool and server entry stay current.
TEST_F(AgentAccessCard, AChangedSkillAsksToReplace) {
  install(false);
  agent::testing::write_file(setup_.paths.skill_target() / "SKILL.md", "# mine\n");
  h().act([](Editor& e, ui::Context<Editor>&) {
    // The card's status is a snapshot, so the edit on disk shows only after a new check. The check
    // leaves `message` alone, and the words from the install are still expected below.
    e.agent_access.ui.status = e.agent_access.ui.access->claude_code_status(*e.agent_access.ui.paths);
  });
  EXPECT_EQ(dump_line(),
            "out-of-date cli=current skill=changed server=current claude=found busy false message Claude Code is set "
            "up. Start a new Claude Code session to use it.");
  expect_goldens("agent_access_changed");
}

TEST_F(AgentAccessCard, RevokingTheFirstOfTwoGrantsRedrawsTheRest) {
  install(true);
  h().with([](Editor& e) {
    // The bridge's threads share this state once the install has turned access on, so the store is
    // touched only under its lock. The grant is added straight to the store and follows the Claude
    // Code grant in the list.
    std::lock_guard lock(e.agent_access.ui.access->state->mutex);
    ASSERT_TRUE(e.agent_access.ui.access->state->state.store.add("Other agent", true, false, std::nullopt));
  });
  ui::WindowOptions options;
  options.title = "main";
  options.size = testing::kGoldenWindow;
  ui::Window window(*h().test_app().app, options, *h().weak().upgrade());
  const auto draw = [&] {
    // Old marks are cleared so that a name found afterwards was recorded by these draws. Without
    // this, the button of a row that has gone could still be found.
    h().with([](Editor& e) { e.marks->clear(); });
    (void)window.draw_now();
    h().act([](Editor&, ui::Context<Editor>&) {});
    h().advance(std::chrono::milliseconds(400));
    (void)window.draw_now();
  };
  // The dialog opened again over this window, which then takes its clicks.
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    // The dialog is already open from `SetUp()`, so the first toggle closes it and the second
    // opens it with this window.
    toggle_settings(e, &window, cx);
    toggle_settings(e, &window, cx);
    settings_show(e, settings_dialog::SettingsPage::integrations, cx);
  });
  const auto mark = [&](const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  };
  draw();
  ASSERT_TRUE(mark("set-ag-revoke-1"));
  const std::optional<ui::Bounds> at = mark("set-ag-revoke-0");
  ASSERT_TRUE(at);
  // The click aims at the middle of the recorded bounds: an origin x of 100 and a width of 40 give
  // 120.
  const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
  (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
  (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
  (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
  // Buttons are numbered by row, so the remaining grant moves up from 1 to 0. Index 0 must
  // therefore still be there, and index 1 must be gone.
  draw();
  EXPECT_TRUE(mark("set-ag-revoke-0"));
  EXPECT_FALSE(mark("set-ag-revoke-1"));
  const auto live = h().with([](Editor& e) { return e.agent_access.ui.access->live(); });
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].name, "Other agent");
  // The recorded grant is gone, so the server entry that names its file no longer counts.
  EXPECT_EQ(dump_line(),
            "out-of-date cli=current skill=current server=other claude=found busy false message Claude Code is set up. "
            "Start a new Claude Code session to use it.");
}

}  // namespace
}  // namespace corvelin::app::editor
