#pragma once
// For tests: the editor made on a test application, with no window, in a scratch home of its own (HOME
// and the XDG folders point into it, the variables the editor reads are cleared), its settings' token in
// memory, its ids and dates fixed and no devices of the machine listed. The test moves the toolkit's clock.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/library/testing/memory_secret_store.h"
#include "core/files/testing/scratch_home.h"
#include "ui/desktop/path_prompt.h"
#include "ui/testing/test_app.h"

namespace corvelin::app::editor::testing {

class HeadlessEditor {
 public:
  HeadlessEditor() : home_("headless-editor") {
    for (const char* name : {"CORVELIN_SCRIPT_VAULT", "CORVELIN_RECORD_OWN_WINDOWS", "CORVELIN_CONTROLLERS_PORT",
                             "CORVELIN_CAMERA_HUB_TEXTS", "CORVELIN_SPEECH_MODELS"}) {
      home_.set(name, std::nullopt);
    }
  }

  ScratchHome& home() { return home_; }
  ui::TestApp& test_app() { return t_; }
  std::filesystem::path support() const { return home_.root() / "support"; }
  std::filesystem::path settings_file() const { return support() / "settings.json"; }
  // Where the welcome script goes when neither the variable nor the setting names a vault.
  std::filesystem::path default_vault() const { return home_.data() / "Scrivala" / "Scripts"; }

  Surroundings surroundings() {
    Surroundings s;
    s.secrets = &secrets_;
    s.support = support();
    s.make_id = [] { return *format::Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000A"); };
    s.clock = [] { return Date{800'000'000}; };
    s.path_prompt = prompt_;
    s.viewer_sound = false;
    s.account = account;
    s.open_url = open_url;
    s.controllers_at_start = false;
    return s;
  }

  // The editor's account session and link opener, when a test gives them before `start`.
  std::function<std::shared_ptr<account::AccountSession>()> account;
  std::function<Result<void, std::string>(std::string_view)> open_url;

  // Makes the editor and lets its first tasks reach their first wait.
  void start(Launch launch = {}) {
    editor_.emplace(t_.app->new_entity<Editor>(
        [&](ui::Context<Editor>& cx) { return Editor::create(std::move(launch), {}, cx, surroundings()); }));
    // The Recording room lists no devices of the machine the tests run on, reads none of its permissions (all
    // refused, so nothing is asked and nothing opens) and hears no sound output.
    (void)editor_->update([](Editor& e, ui::Context<Editor>&) {
      e.rec_room.lister = [](const corvelin::record::session::Listing&) {
        return corvelin::record::session::Devices{};
      };
      using corvelin::record::session::Permission;
      e.room_devices.access =
          std::make_shared<record::MadeUpAccess>(Permission::denied, Permission::denied, Permission::denied);
      e.monitor_state.read_output = [] { return std::optional<std::pair<std::string, bool>>(); };
      // The room's disk check sees a fixed 500 GB free, so that what it shows is the same on every machine.
      e.record.free_space = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(500'000'000'000); };
    });
    t_.dispatcher->run_until_parked();
  }

  // f(Editor&) inside an update of the editor.
  template <class F>
  auto with(F f) {
    return *editor_->update([&](Editor& e, ui::Context<Editor>&) { return f(e); });
  }

  // f(Editor&, Context&) inside an update of the editor, then whatever that started runs until it waits.
  template <class F>
  void act(F f) {
    (void)editor_->update([&](Editor& e, ui::Context<Editor>& cx) { f(e, cx); });
    t_.dispatcher->run_until_parked();
  }

  // What the open dialog and the folder picker answer, in order.
  ui::FakePathPrompt& prompt() { return *prompt_; }

  ui::WeakEntity<Editor> weak() const { return editor_->downgrade(); }
  // Drops the test's handle: with nothing else holding it, the editor is released.
  void release() { editor_.reset(); }

  void advance(std::chrono::milliseconds by) { t_.dispatcher->advance_clock(ui::Delay::from_milliseconds(by.count())); }

 private:
  ScratchHome home_;
  MemorySecretStore secrets_;
  std::shared_ptr<ui::FakePathPrompt> prompt_ = std::make_shared<ui::FakePathPrompt>();
  ui::TestApp t_;
  std::optional<ui::Entity<Editor>> editor_;
};

}  // namespace corvelin::app::editor::testing
