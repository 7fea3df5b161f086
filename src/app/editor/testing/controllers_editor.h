#pragma once
// For the remote controllers' tests: a headless editor whose controllers server really listens, on a port the
// system picks on the loopback, with Bonjour off; remotes enrolled straight into the server's table (their queues
// read without waiting), commands and other events queued as the server's own threads would queue them, a vault
// of one three-chapter script, and the teleprompter a stand-in helper that writes down what it is sent.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/controller_server.h"
#include "app/controllers/testing/remotes.h"
#include "app/controllers/wire_commands.h"
#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/prompter/testing/fake_helper.h"
#include "core/prompter/prompter_messages.h"
#include "format/script/local_script_storage.h"
#include "format/script/script.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::editor::testing {

inline const format::Uuid kTalk = *format::Uuid::parse("11111111-0000-4000-8000-000000000001");
inline const format::Uuid kShort = *format::Uuid::parse("22222222-0000-4000-8000-000000000002");

class ControllersEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    h.home().set("CORVELIN_CONTROLLERS_BONJOUR", "0");
    h.home().set("CORVELIN_CONTROLLERS_LOOPBACK_ONLY", "1");
    h.home().set("CORVELIN_PROMPTER_ARGS", std::nullopt);
    const std::filesystem::path vault = h.home().root() / "remote-vault";
    const format::LocalScriptStorage storage{vault, [] { return Date{800'000'000.0}; }};
    ASSERT_TRUE(storage.save(
        format::Script{.id = kTalk, .friendly_name = "Talk", .chapters = {"one", "two", "three"}, .index = 1}));
    ASSERT_TRUE(storage.save(format::Script{.id = kShort, .friendly_name = "Short", .chapters = {"only"}, .index = 2}));
    h.start();
    h.with([&](Editor& e) {
      e.scripts = scripts::ScriptLibrary::create(vault, h.home().root() / "no-hub", [] { return Date{800'000'000.0}; });
      e.surroundings.executable = helper.executable;
      const prompter::Screen screen{"Built-in", std::nullopt, {0, 0, 1512, 982}, {0, 0, 1512, 982}, 1, true, true};
      e.prompter.read_screens = [screen] { return std::vector<prompter::Screen>{screen}; };
      e.prompter.room = prompter::PrompterRoom(
          std::make_shared<corvelin::prompter::VideoSender>(corvelin::prompter::VideoSender::create_idle()));
      e.controllers.port = 0;
      e.controllers_listen();
    });
    ASSERT_TRUE(h.with([](Editor& e) { return e.controllers.server != nullptr; }));
  }
  void TearDown() override {
    h.with([](Editor& e) { e.prompter.room.stop(); });
  }

  controllers::server::ControllerServer& server() {
    return *h.with([](Editor& e) { return e.controllers.server.get(); });
  }
  // A remote on this computer, admitted like every local one.
  controllers::server::testing::Remote remote() {
    controllers::server::testing::Remote r = controllers::server::testing::Remotes::connect_to(*server().shared, true);
    server().shared->admit(r.id);
    return r;
  }
  void queue(controllers::server::ServerEvent event) { server().shared->event(std::move(event)); }
  void tick() {
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.controllers_tick(cx); });
  }
  // Sends the command as a remote would (its JSON text decoded by the server's reader) and gives the reply.
  std::string command(std::string_view json, std::uint64_t client = 1) {
    std::optional<controllers::wire::Command> decoded = controllers::wire::Command::decode(json);
    EXPECT_TRUE(decoded) << json;
    if (!decoded) return {};
    queue({controllers::server::ServerEvent::Command{client, std::move(*decoded)}});
    tick();
    const std::string line = h.with([](Editor& e) { return e.controllers.last_line.value_or(""); });
    const std::string arrow = " → ";
    const std::size_t at = line.find(arrow);
    return at == std::string::npos ? line : line.substr(at + arrow.size());
  }

  void prompter(bool on) {
    h.act([on](Editor& e, ui::Context<Editor>& cx) {
      if (on != e.prompter.room.running())
        e.prompter_set_output(on ? std::optional(corvelin::prompter::PlaceMode::floating) : std::nullopt, cx);
    });
  }
  void choose(const std::optional<format::Uuid>& script) {
    h.with([&](Editor& e) {
      if (script) {
        EXPECT_TRUE(e.scripts.choose(script->text()));
      } else {
        e.scripts.open.reset();
      }
    });
  }
  // What the helper was sent since the last look, of the kinds a remote can cause.
  std::vector<corvelin::prompter::ToPrompter> sent() {
    using T = corvelin::prompter::ToPrompter;
    std::vector<T> out;
    for (T& m : helper.since_last([&](const T& m) { h.with([&](Editor& e) { e.prompter.room.send(m); }); })) {
      if (std::holds_alternative<T::Play>(m.value) || std::holds_alternative<T::Pause>(m.value) ||
          std::holds_alternative<T::Speed>(m.value) || std::holds_alternative<T::Chapter>(m.value) ||
          std::holds_alternative<T::Reset>(m.value) || std::holds_alternative<T::Manual>(m.value)) {
        out.push_back(std::move(m));
      }
    }
    return out;
  }

  HeadlessEditor h;
  prompter::testing::FakeHelper helper;
};

}  // namespace corvelin::app::editor::testing
