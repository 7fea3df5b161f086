// The Agent, Controllers, Account, Privacy, About and Feedback pages clicked in a window over a headless editor.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/agent/agent_ui.h"
#include "app/controllers/controller_server.h"
#include "app/editor/editor.h"
#include "app/editor/settings/controls_agent_controllers.h"
#include "app/editor/settings/controls_prompter.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/feedback/system_info.h"
#include "app/shell/testing/qt_application.h"
#include "core/online/privacy_switches.h"
#include "media/analysis/engine_settings.h"
#include "ui/input/platform_input.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Page = settings_dialog::SettingsPage;
using testing::HeadlessEditor;
using testing::stderr_of;

class SettingsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    online::follow_file(online::file_in(h_.home().root() / "privacy"));
    h_.open_url = [o = opened_](std::string_view url) -> Result<void, std::string> {
      o->emplace_back(url);
      return {};
    };
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    ui::WindowOptions options;
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h_.test_app().app, options, *h_.weak().upgrade());
    set_settings_clipboard(clipboard_);
    h_.act([&](Editor& e, ui::Context<Editor>& cx) { toggle_settings(e, window_.get(), cx); });
  }
  void TearDown() override {
    window_.reset();
    set_settings_clipboard(nullptr);
    online::follow_file(online::file_in(h_.home().root() / "gone"));
  }

  void draw() {
    (void)window_->draw_now();
    h_.advance(std::chrono::milliseconds(400));
    (void)window_->draw_now();
  }
  void show(Page page) {
    h_.act([&](Editor& e, ui::Context<Editor>& cx) { settings_show(e, page, cx); });
    draw();
  }
  // The page's body scrolled to its end, for the rows below the window's edge.
  void scroll_to_end() {
    h_.with([](Editor& e) { e.settings_ui.page_scroll.scroll_to_end(); });
    draw();
  }
  bool marked(const std::string& id) {
    return h_.with([&](Editor& e) { return e.marks->contains(id); });
  }
  std::string click(const std::string& id) {
    const std::optional<ui::Bounds> at = h_.with([&](Editor& e) {
      const auto found = e.marks->find(id);
      return found == e.marks->end() ? std::optional<ui::Bounds>() : std::optional<ui::Bounds>(found->second);
    });
    EXPECT_TRUE(at) << id;
    if (!at) return {};
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    return stderr_of([&] {
      (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
      (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
      (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
      h_.act([](Editor&, ui::Context<Editor>&) {});
      draw();
    });
  }
  settings_dialog::Dialog dialog() {
    return h_.with([](Editor& e) { return e.settings_ui.dialog; });
  }
  // The person types into the message field.
  void type_message(const std::string& text) {
    h_.with([&](Editor& e) {
      (void)e.settings_ui.feedback_message->input.update([&](ui::TextArea& view, ui::Context<ui::TextArea>& cx) {
        view.set_value(text);
        cx.emit(ui::text_input::Change{text});
      });
    });
    h_.act([](Editor&, ui::Context<Editor>&) {});
    draw();
  }

  HeadlessEditor h_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<std::vector<std::string>> opened_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<ui::MemoryClipboard> clipboard_ = std::make_shared<ui::MemoryClipboard>();
};

TEST_F(SettingsPages, TheAboutButtonsTurnToTheirPagesAndEndAConfirmation) {
  struct Case {
    const char* button;
    Page page;
  };
  for (const Case& c : {Case{"set-feedback-show", Page::feedback}, Case{"set-changelog-show", Page::changelog},
                        Case{"set-shortcuts-all", Page::shortcuts}}) {
    show(Page::about);
    h_.with([](Editor& e) { e.settings_ui.dialog.confirming = "cache-analysis"; });
    (void)click(c.button);
    EXPECT_EQ(dialog().page, c.page) << c.button;
    EXPECT_EQ(dialog().confirming, std::nullopt) << c.button;
  }
  // The notices lie beside the executable in this tree: Open hands the file's link to the system.
  show(Page::about);
  EXPECT_TRUE(marked("set-ab-updates"));
  (void)click("set-notices-open");
  ASSERT_EQ(opened_->size(), 1u);
  EXPECT_TRUE(opened_->front().starts_with("file:///")) << opened_->front();
  EXPECT_TRUE(opened_->front().ends_with("/THIRD_PARTY_NOTICES")) << opened_->front();
}

TEST_F(SettingsPages, TheAccountPageShowsTheCard) {
  show(Page::account);
  EXPECT_TRUE(marked("set-account-sign-in"));
}

TEST_F(SettingsPages, APrivacySwitchClickedOnItsPage) {
  show(Page::privacy);
  scroll_to_end();
  EXPECT_EQ(click("set-pv-cloudLink"), "corvelin-app: privacy: cloudLink off\n");
  EXPECT_FALSE(online::is_on(online::Online::cloud_link));
  EXPECT_NE(h_.with([](Editor& e) { return settings_dump(e); }).find("cloudLink:off"), std::string::npos);
  EXPECT_FALSE(marked("set-pv-epidemic"));  // "Later", no switch
  EXPECT_EQ(click("set-pv-cloudLink"), "corvelin-app: privacy: cloudLink on\n");
}

TEST_F(SettingsPages, TheFeedbackPage) {
  show(Page::feedback);
  ASSERT_TRUE(h_.with([](Editor& e) { return e.settings_ui.feedback_message.has_value(); }));
  EXPECT_TRUE(marked("fb-message"));
  EXPECT_TRUE(marked("fb-email"));
  EXPECT_FALSE(marked("fb-status"));
  EXPECT_FALSE(marked("fb-privacy"));

  // Nothing typed: Send takes no click.
  EXPECT_EQ(click("fb-send"), "");
  type_message("It froze.");
  EXPECT_EQ(h_.with([](Editor& e) { return e.feedback_form().message; }), "It froze.");

  // Switched off: the link comes first and Send still runs, failing with the switch's sentence.
  ASSERT_TRUE(online::set(online::Online::feedback, false).has_value());
  draw();
  EXPECT_TRUE(marked("fb-privacy"));
  const std::string said = click("fb-send");
  EXPECT_NE(said.find("corvelin-app: feedback: not sent: Feedback is off in Privacy settings."), std::string::npos)
      << said;
  EXPECT_TRUE(marked("fb-status"));
  EXPECT_EQ(h_.with([](Editor& e) { return e.feedback_form().message; }), "It froze.");
  ASSERT_TRUE(online::set(online::Online::feedback, true).has_value());

  // Copy puts the facts with their line breaks on the clipboard.
  (void)click("fb-copy");
  const std::string summary = feedback::SystemInfo::here().summary();
  EXPECT_EQ(clipboard_->text(), summary);
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings_ui.copied; }), summary);
}

TEST_F(SettingsPages, TheRecordingPage) {
  show(Page::recording);
  // Nothing listed: the camera goes from the default to none and back.
  (void)click("set-rec-camera");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.recordCamera; }), std::optional<std::string>("none"));
  (void)click("set-rec-camera");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.recordCamera; }), std::optional<std::string>("default"));
  // The count-down, unset, shows on: one click stores it off.
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.recordCountdown; }), std::nullopt);
  (void)click("set-rec-countdown");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.recordCountdown; }), std::optional<bool>(false));

  // During a take nothing changes.
  h_.with([](Editor& e) { e.record.phase = record::Phase::rolling; });
  draw();
  const record::RoomChoice before = h_.with([](Editor& e) { return e.record.choice; });
  for (const char* id : {"set-rec-camera", "set-rec-mic", "set-rec-screen", "set-rec-system", "set-rec-countdown"}) {
    (void)click(id);
  }
  EXPECT_EQ(h_.with([](Editor& e) { return e.record.choice; }), before);
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.recordCountdown; }), std::optional<bool>(false));

  // Show… works during a take too: the dialog closes and the walk opens.
  (void)click("set-permissions-show");
  EXPECT_FALSE(dialog().open);
  EXPECT_TRUE(h_.with([](Editor& e) { return e.walk.open; }));
  h_.with([](Editor& e) { e.record.phase = record::Phase::idle; });
}

TEST_F(SettingsPages, ThePrompterPage) {
  h_.with([](Editor& e) {
    e.prompter.settings.look.fontSize = 30;  // set elsewhere: no size item is selected
    e.prompter.settings.output = ::corvelin::prompter::PlaceMode::external;
    e.prompter.read_screens = [] { return std::vector<prompter::Screen>{}; };
  });
  show(Page::prompter);
  (void)click("set-pr-size-medium");
  EXPECT_EQ(h_.with([](Editor& e) { return e.prompter.settings.look.fontSize; }), 32);
  // A switch sends its change whatever it showed: two clicks on one drawing flip it twice.
  const bool mirror = h_.with([](Editor& e) { return e.prompter.settings.look.mirror; });
  (void)click("set-pr-mirror");
  EXPECT_NE(h_.with([](Editor& e) { return e.prompter.settings.look.mirror; }), mirror);
  // No prompter shows: the stored output changes.
  scroll_to_end();
  (void)click("set-pr-output-floating");
  EXPECT_EQ(h_.with([](Editor& e) { return e.prompter.settings.output; }), ::corvelin::prompter::PlaceMode::floating);
  // The speed's plus button steps by a quarter.
  (void)click("set-pr-speed-up");
  EXPECT_EQ(h_.with([](Editor& e) { return e.prompter.settings.speed; }), 1.25);
  // The display button pins the display after the current choice.
  const std::optional<std::uint32_t> next =
      h_.with([](Editor& e) { return next_display(e.prompter.settings.pin, e.prompter.screens); });
  (void)click("set-pr-display");
  const std::optional<prompter::DisplayPin> pin = h_.with([](Editor& e) { return e.prompter.settings.pin; });
  EXPECT_EQ(pin ? std::optional<std::uint32_t>(pin->display_id) : std::nullopt, next);
}

TEST_F(SettingsPages, TheEditingPage) {
  const std::filesystem::path engine = h_.home().root() / "engine.json";
  h_.home().set("SV_ENGINE_SETTINGS", engine.string());
  show(Page::editing);
  // Snap unset shows on: one click stores false.
  (void)click("set-ed-snap");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.timelineSnap; }), std::optional<bool>(false));
  // The lane's switch, with no project open, stores the setting only.
  (void)click("set-ed-lane");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.transcriptLane; }), std::optional<bool>(false));

  const auto delay = [&] { return EngineSettings::load(engine).camera_picture_delay; };
  const auto set_delay = [&](double seconds) {
    EngineSettings settings;
    settings.camera_picture_delay = seconds;
    ASSERT_TRUE(settings.save(engine).has_value());
    draw();
  };
  set_delay(0.49);
  (void)click("set-camera-delay-up");
  EXPECT_DOUBLE_EQ(delay(), 0.5);
  (void)click("set-camera-delay-up");  // disabled at the bound: no click
  EXPECT_DOUBLE_EQ(delay(), 0.5);
  set_delay(0.7);  // written by hand: the step is clamped after it is taken
  (void)click("set-camera-delay-down");
  EXPECT_DOUBLE_EQ(delay(), 0.5);
}

TEST_F(SettingsPages, DeletingAPresetAsksOnOneEntryAtATime) {
  h_.with([](Editor& e) {
    std::vector<exporting::ExportPreset>& presets = e.export_sheet.ui.sheet.presets;
    for (const char* id : {"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222"}) {
      exporting::ExportPreset own;
      own.id = id;
      own.name = std::string("Mine ") + id[0];
      presets.push_back(own);
    }
  });
  show(Page::export_);
  (void)click("set-preset-delete-1");
  EXPECT_EQ(dialog().confirming, std::optional<std::string>("preset:22222222-2222-4222-8222-222222222222"));
  EXPECT_TRUE(marked("set-preset-delete-1-yes"));
  (void)click("set-preset-delete-0");
  EXPECT_EQ(dialog().confirming, std::optional<std::string>("preset:11111111-1111-4111-8111-111111111111"));
  const std::size_t listed = h_.with([](Editor& e) { return e.export_sheet.ui.sheet.presets.size(); });
  (void)click("set-preset-keep");
  EXPECT_EQ(dialog().confirming, std::nullopt);
  EXPECT_EQ(h_.with([](Editor& e) { return e.export_sheet.ui.sheet.presets.size(); }), listed);
}

TEST_F(SettingsPages, ASearchMakesTheFeedbackFields) {
  show(Page::general);
  EXPECT_FALSE(h_.with([](Editor& e) { return e.settings_ui.feedback_message.has_value(); }));
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_set_query(e, "message", cx); });
  draw();
  EXPECT_TRUE(h_.with([](Editor& e) { return e.settings_ui.feedback_message.has_value(); }));
  EXPECT_TRUE(marked("fb-message"));
}

TEST_F(SettingsPages, TheAgentPage) {
  h_.home().set("CORVELIN_AGENT_MODEL", std::nullopt);
  show(Page::agent);
  EXPECT_TRUE(marked("set-ag-model"));  // the dialog's field, in its box

  // Claude Code, selected while absent, still stores its choice when clicked; no project: nothing else.
  (void)click("set-ag-driver-claude");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentDriver; }), std::optional<std::string>("claude"));
  (void)click("set-ag-driver-codex");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentDriver; }), std::optional<std::string>("codex"));

  // The switch follows the live panel, not what it showed: absent (off) with the panel open closes it.
  h_.with([](Editor& e) { e.agent.open = true; });
  draw();
  (void)click("set-ag-panel");
  EXPECT_FALSE(h_.with([](Editor& e) { return e.agent.open; }));
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentPanel; }), std::optional<bool>(false));
  (void)click("set-ag-panel");
  EXPECT_TRUE(h_.with([](Editor& e) { return e.agent.open; }));
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentPanel; }), std::optional<bool>(true));

  // The selected side does nothing; the other one moves the panel and is stored.
  ASSERT_EQ(h_.with([](Editor& e) { return e.agent.side; }), agent::Side::right);
  (void)click("set-ag-side-right");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentSide; }), std::nullopt);
  (void)click("set-ag-side-left");
  EXPECT_EQ(h_.with([](Editor& e) { return e.agent.side; }), agent::Side::left);
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentSide; }), std::optional<std::string>("left"));
  // Moved elsewhere since the drawing: the click on the item drawn unselected no longer holds.
  h_.with([](Editor& e) { e.agent.side = agent::Side::right; });
  (void)click("set-ag-side-right");
  EXPECT_EQ(h_.with([](Editor& e) { return e.agent.side; }), agent::Side::right);

  // Auto is stored; Ask removes the key.
  (void)click("set-ag-permissions-auto");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentPermissions; }), std::optional<std::string>("auto"));
  (void)click("set-ag-permissions-ask");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.agentPermissions; }), std::nullopt);
}

// The server, started by the network switch, listens on a loopback port the system picks.
TEST_F(SettingsPages, TheControllersPage) {
  h_.home().set("CORVELIN_CONTROLLERS_BONJOUR", "0");
  h_.home().set("CORVELIN_CONTROLLERS_LOOPBACK_ONLY", "1");
  h_.with([](Editor& e) { e.controllers.port = 0; });
  const auto pairing = [&] {
    return h_.with([](Editor& e) {
      return pair_view(e.controllers.server ? e.controllers.server->pairing_code() : std::nullopt,
                       e.settings.allowRemotesOnNetwork.value_or(false));
    });
  };
  // The server's code made `age` seconds ago.
  const auto age_code = [&](double age) {
    h_.with([&](Editor& e) {
      controllers::server::Shared& shared = *e.controllers.server->shared;
      const double now = shared.seconds_since_start();
      std::lock_guard lock(shared.pairing.mutex);
      ASSERT_TRUE(shared.pairing.value);
      shared.pairing.value->created = now - age;
    });
  };
  show(Page::controllers);
  // No token: no Copy, and Regenerate makes one.
  EXPECT_FALSE(marked("set-ct-copy"));
  EXPECT_FALSE(marked("set-ct-pair"));  // remotes off: the note stands in for the button
  (void)click("set-ct-regenerate");
  const std::optional<std::string> token = h_.with([](Editor& e) { return e.settings.remoteAccessToken; });
  ASSERT_TRUE(token);
  EXPECT_FALSE(token->empty());

  // Copy puts the whole token on the clipboard; another row's copy leaves it reading Copy again.
  (void)click("set-ct-copy");
  EXPECT_EQ(clipboard_->text(), *token);
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings_ui.copied; }), token);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_copy(e, "something else", cx); });
  EXPECT_NE(h_.with([](Editor& e) { return e.settings_ui.copied; }), token);

  // The network switch starts the server, and the pairing button makes a code of a full ten minutes.
  ASSERT_FALSE(h_.with([](Editor& e) { return e.controllers.server != nullptr; }));
  (void)click("set-ct-lan");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.allowRemotesOnNetwork; }), std::optional<bool>(true));
  ASSERT_TRUE(h_.with([](Editor& e) { return e.controllers.server != nullptr; }));
  EXPECT_EQ(pairing().button, std::optional<std::string>("Show a code"));
  (void)click("set-ct-pair");
  const PairView made = pairing();
  ASSERT_TRUE(made.line);
  EXPECT_NE(made.line->find("  (10:00 left)"), std::string::npos) << *made.line;  // 599.9… s rounds up
  EXPECT_EQ(made.button, std::optional<std::string>("New code"));

  // Seconds left round up; an expired code is no longer shown.
  age_code(599.5);
  EXPECT_NE(pairing().line.value_or("").find("(0:01 left)"), std::string::npos);
  age_code(600.5);
  EXPECT_EQ(pairing().line, std::nullopt);
  EXPECT_EQ(pairing().button, std::optional<std::string>("Show a code"));

  // Remotes off again: an active code still shows, without the button.
  (void)click("set-ct-pair");
  (void)click("set-ct-lan");
  EXPECT_EQ(h_.with([](Editor& e) { return e.settings.allowRemotesOnNetwork; }), std::nullopt);
  EXPECT_TRUE(pairing().line);
  EXPECT_EQ(pairing().button, std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
