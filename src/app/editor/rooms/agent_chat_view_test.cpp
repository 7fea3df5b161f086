// The agent chat in the main window with a stand-in agent the test writes: the empty chat's starters, the
// composer's menu, pills, Enter and Escape, the queued row's ×, a fold, a card answered by click, comment
// mode, and the window goldens of a chat holding every kind of entry with a waiting card, of the "@" menu
// and of comment mode.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/agent/composer.h"
#include "app/agent_model/session.h"
#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/host/testing/agent_client.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "ui/input/keymap.h"
#include "ui/input/keystroke.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/text_input/input_keys.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using agent::testing::lines;

std::string chat_goldens() { return (checkout::source() / "src/app/editor/rooms/goldens").string(); }

// Turn 1 acts once, then replies; it never ends, so the turn stays running with its status line.
std::string acting_turn() {
  return lines({
      R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"mcp__nimbrello__timeline","input":{}}]}})",
      R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"}]}})",
      R"({"type":"assistant","message":{"content":[{"type":"text","text":"I'd **tighten** the pause at [[t:00:05]]:\n\n- cut the breath\n- keep the look"}]}})",
  });
}

class AgentChatView : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    agent::testing::ClaudeStandIn stand_in;
    stand_in.turns = turns_;
    const fs::path folder = opened_.h().home().root() / "stand-in";
    fs::create_directories(folder);
    const fs::path program = stand_in.write(folder);
    ::setenv("CORVELIN_CLAUDE", program.c_str(), 1);
    ::setenv("CORVELIN_CODEX", "/nonexistent/codex", 1);
    ::setenv("CORVELIN_CLI", "/bin/true", 1);
    HeadlessEditor& h = opened_.h();
    (void)ui::register_text_input_actions();
    ui::bind_keys(*h.test_app().app, ui::text_input_bindings());  // the composer's keys
    h.with([](Editor& e) {
      e.show_first_run = false;
      e.settings.agentDriver = "claude";
      e.agent.open = true;
      e.agent.animation_start.reset();
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_.emplace(*h.test_app().app, options, *h.weak().upgrade());
    ASSERT_TRUE(draw_until(
        [](const agent::AgentSession& s) { return s.describe().find("Claude signed-in") != std::string::npos; }));
  }

  void TearDown() override {
    if (asking_.joinable()) {
      // Refused when the session closes, if nothing answered it.
      opened_.h().with([](Editor& e) {
        if (OpenProject* open = e.state.open_project(); open && open->agent) open->agent->close();
      });
      asking_.join();
    }
    window_.reset();
    ::unsetenv("CORVELIN_CLI");
    ::unsetenv("CORVELIN_CLAUDE");
    ::unsetenv("CORVELIN_CODEX");
    GoldenCanvas::TearDown();
  }

  using HeadlessEditor = testing::HeadlessEditor;

  void draw() {
    HeadlessEditor& h = opened_.h();
    (void)window_->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
  }

  // Draws (and polls the session) until `done` holds for it, in real time: the agent is a real process.
  template <class F>
  bool draw_until(F done) {
    HeadlessEditor& h = opened_.h();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      (void)window_->draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      h.advance(std::chrono::milliseconds(200));
      const bool met = h.with([&](Editor& e) {
        const OpenProject* open = e.state.open_project();
        return open && open->agent && done(*open->agent);
      });
      if (met) {
        draw();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  template <class F>
  auto session(F f) {
    return opened_.h().with([&](Editor& e) { return f(*e.state.open_project()->agent); });
  }
  std::string conversation() {
    return session([](agent::AgentSession& s) { return agent::testing::entries_text(s.conversation()); });
  }

  std::optional<ui::Point> centre_of(const std::string& name) {
    return opened_.h().with([&](Editor& e) -> std::optional<ui::Point> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      const ui::Bounds& b = found->second;
      return ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    });
  }
  void click(const std::string& name) {
    const std::optional<ui::Point> at = centre_of(name);
    ASSERT_TRUE(at) << name;
    (void)window_->dispatch(ui::MouseMoveEvent{*at, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{*at, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{*at, ui::MouseButton::left, 1, {}});
    draw();
  }
  void key(std::string_view keystroke) {
    (void)window_->dispatch_keystroke(*ui::parse_keystroke(keystroke));
    draw();
  }
  void type(std::string_view text) {
    for (char c : text) key(c == ' ' ? std::string("space") : std::string(1, c));
  }
  std::string composer() {
    return opened_.h().with([](Editor& e) { return e.agent.composer_text(); });
  }
  std::string panel() {
    return opened_.h().with([](Editor& e) { return e.agent.describe(std::nullopt); });
  }

  // A permission prompt for a command, raised the way the project's tools raise one; it waits on its own
  // thread until answered.
  void ask_permission() {
    std::shared_ptr<agent::PromptDesk> desk = session([](agent::AgentSession& s) { return s.prompts(); });
    asking_ = std::thread([desk] {
      (void)desk->ask("Bash", agent::testing::json_value(R"({"command":"ffmpeg -i talk.mov -t 60 short.mov"})"), "t9");
    });
  }

  void expect_goldens(const std::string& name) {
    testing::expect_mark_goldens(opened_.h(), *window_, "agent-panel", chat_goldens(), name);
  }

  // The stand-in agent's turns, one for each message sent; its folder.
  std::vector<std::string> turns_ = {acting_turn()};
  fs::path folder() { return opened_.h().home().root() / "stand-in"; }

  testing::OpenedEditor opened_;
  std::optional<ui::Window> window_;
  std::thread asking_;
};

TEST_F(AgentChatView, AStarterSendsAndTheComposerMenuPicks) {
  ASSERT_TRUE(centre_of("agent-starter-1"));
  click("agent-starter-1");
  EXPECT_NE(conversation().find("me:Keep the best take of each line of the Script"), std::string::npos)
      << conversation();
  ASSERT_TRUE(draw_until([](const agent::AgentSession& s) { return s.conversation().entries.size() >= 3; }));

  // "@" lists the project's takes and clips; down and Enter pick the second row as a pill.
  click("agent-input");
  type("trim @");
  EXPECT_EQ(panel().find("menu 0 "), std::string::npos) << panel();
  key("down");
  key("enter");
  EXPECT_EQ(composer(), "trim ");
  EXPECT_NE(panel().find("pills 1 menu 0"), std::string::npos) << panel();

  // "/" lists the starters; Escape closes the menu and leaves the text; a letter more opens it again.
  opened_.h().act([](Editor& e, ui::Context<Editor>&) { agent_view::set_composer(*e.agent.composer, ""); });
  type("/");
  EXPECT_NE(panel().find("menu 3"), std::string::npos) << panel();
  key("escape");
  EXPECT_NE(panel().find("menu 0"), std::string::npos) << panel();
  EXPECT_EQ(composer(), "/");
  type("sh");
  EXPECT_NE(panel().find("menu 1"), std::string::npos) << panel();  // "/sh": the key "short" and its title

  // Sending while the turn runs queues the message behind it, pills first; its × takes it back.
  opened_.h().act([](Editor& e, ui::Context<Editor>&) { agent_view::set_composer(*e.agent.composer, "tighten this"); });
  key("enter");
  EXPECT_EQ(composer(), "");
  const std::vector<std::string> queue = session([](agent::AgentSession& s) { return s.conversation().queue; });
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].rfind("[[", 0), 0u) << queue[0];
  EXPECT_NE(queue[0].find("]] tighten this"), std::string::npos) << queue[0];
  EXPECT_NE(panel().find("pills 0"), std::string::npos) << panel();
  click("agent-queued-0");
  EXPECT_TRUE(session([](agent::AgentSession& s) { return s.conversation().queue.empty(); }));
}

TEST_F(AgentChatView, EveryEntryKindTheMenuAndCommentMode) {
  opened_.h().act([](Editor& e, ui::Context<Editor>& cx) { e.agent_send_text("tighten this", cx); });
  ASSERT_TRUE(draw_until([](const agent::AgentSession& s) {
    const auto& entries = s.conversation().entries;
    return !entries.empty() && std::holds_alternative<agent::Entry::Reply>(entries.back().value);
  })) << conversation();
  ask_permission();
  ASSERT_TRUE(draw_until([](const agent::AgentSession& s) { return s.conversation().waiting_card().has_value(); }));
  session([](agent::AgentSession& s) {
    s.leave_comment("Comment at 00:01 for the next round: keep the smile", "note");
    return 0;
  });
  draw();
  // The acts before the reply fold; a click opens them.
  const std::size_t acts = session([](agent::AgentSession& s) {
    const auto& entries = s.conversation().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (std::holds_alternative<agent::Entry::Did>(entries[i].value)) return i;
    }
    return entries.size();
  });
  ASSERT_TRUE(centre_of("agent-fold-" + std::to_string(acts))) << conversation();
  click("agent-fold-" + std::to_string(acts));
  EXPECT_TRUE(session(
      [&](agent::AgentSession& s) { return std::get<agent::Entry::Did>(s.conversation().entries[acts].value).open; }));
  EXPECT_TRUE(centre_of("agent-card-1"));  // the active card's rows are marked
  expect_goldens("agent_chat_entries");

  // The "@" menu over the composer.
  click("agent-input");
  type("@");
  expect_goldens("agent_chat_menu");
  key("escape");

  // A click on the card's first option answers it and brings the chat to its end.
  click("agent-card-0");
  EXPECT_FALSE(session([](agent::AgentSession& s) { return s.conversation().waiting_card().has_value(); }));
  asking_.join();

  // Comment mode: its chip, its hint; Enter leaves the comment and a note, and keeps the pills.
  opened_.h().act([](Editor& e, ui::Context<Editor>& cx) {
    agent_view::set_composer(*e.agent.composer, "");
    e.agent.pills = {agent::refs::Link{agent::refs::Link::Time{5'000}}};
    e.agent.comment = 65.4;
    cx.notify();
  });
  draw();
  EXPECT_TRUE(centre_of("agent-comment-chip"));
  expect_goldens("agent_chat_comment");
  click("agent-input");
  type("fix the jump cut");
  key("enter");
  EXPECT_EQ(composer(), "");
  EXPECT_NE(conversation().find("Comment at 01:05 for the next round: fix the jump cut"), std::string::npos)
      << conversation();
  const std::vector<std::string> tell = session([](agent::AgentSession& s) { return s.conversation().tell; });
  ASSERT_FALSE(tell.empty());
  EXPECT_EQ(tell.back(),
            "The person left a comment on the timeline at 01:05: \"fix the jump cut\". The comments tool lists it.");
  EXPECT_NE(panel().find("pills 1 menu 0 comment false"), std::string::npos) << panel();
  draw();
  const std::size_t comments = opened_.h().with([](Editor& e) {
    std::size_t n = 0;
    for (const auto& marker : e.state.open_project()->snapshot->markers) n += marker.name == "fix the jump cut";
    return n;
  });
  EXPECT_EQ(comments, 1u);
}

// Turn 1 says what it does, then waits for the test to make its edit through the engine (the file "edited"
// in its folder), then ends: the turn's edit becomes a checkpoint. Turn 2 replies at length, so the chat
// scrolls past the checkpoint.
std::string editing_turn() {
  return lines(
             {R"({"type":"assistant","message":{"content":[{"type":"text","text":"Adding a track for the music."}]}})"}) +
         "i=0; while [ ! -f \"$D/edited\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n" +
         lines({R"({"type":"result","session_id":"s1","is_error":false,"result":"done"})"});
}
std::string long_turn() {
  std::string text = "Here is the plan:";
  for (int i = 1; i <= 40; ++i) text += "\\n- step " + std::to_string(i);
  return lines({R"({"type":"assistant","message":{"content":[{"type":"text","text":")" + text + R"("}]}})",
                R"({"type":"result","session_id":"s1","is_error":false,"result":"done"})"});
}

class AgentChatCheckpoints : public AgentChatView {
 protected:
  AgentChatCheckpoints() { turns_ = {editing_turn(), long_turn()}; }

  // Sends the message of the editing turn and makes its edit as the agent, as its tools would; the index of
  // the checkpoint that ends the turn.
  std::size_t edited_turn() {
    before_ = tracks();
    opened_.h().act([](Editor& e, ui::Context<Editor>& cx) { e.agent_send_text("add a music track", cx); });
    EXPECT_TRUE(draw_until([](const agent::AgentSession& s) {
      const auto& entries = s.conversation().entries;
      return !entries.empty() && std::holds_alternative<agent::Entry::Reply>(entries.back().value);
    })) << conversation();
    const http::EngineHTTPClient agent = app::testing::agent_client(opened_.package().twin());
    EXPECT_TRUE(agent.post("apply", app::testing::add_track_body("Music"), 10));
    std::ofstream(folder() / "edited") << "go\n";
    EXPECT_TRUE(draw_until([](const agent::AgentSession& s) { return checkpoint_at(s).has_value(); }))
        << conversation();
    return session([](agent::AgentSession& s) { return checkpoint_at(s).value_or(0); });
  }

  static std::optional<std::size_t> checkpoint_at(const agent::AgentSession& s) {
    const auto& entries = s.conversation().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (std::holds_alternative<agent::Checkpoint>(entries[i].value)) return i;
    }
    return std::nullopt;
  }

  std::size_t before_ = 0;  // the project's tracks before the turn

  std::size_t tracks() {
    return opened_.h().with([](Editor& e) { return e.state.open_project()->snapshot->audioTracks.size(); });
  }
};

TEST_F(AgentChatCheckpoints, ATurnsEditBecomesACheckpointWhoseRestoreUndoesIt) {
  const std::size_t at = edited_turn();
  draw();
  ASSERT_EQ(tracks(), before_ + 1);
  const std::string restore = "agent-restore-" + std::to_string(at);
  ASSERT_TRUE(centre_of(restore)) << conversation();
  expect_goldens("agent_chat_checkpoint");

  // Nothing was made after the turn, so Restore undoes it at once; the strip then says so and offers none.
  click(restore);
  opened_.h().with([](Editor& e) { e.marks->clear(); });
  draw();
  EXPECT_EQ(tracks(), before_);
  EXPECT_FALSE(centre_of(restore));
  EXPECT_NE(panel().find("asking  feed"), std::string::npos) << panel();
}

TEST_F(AgentChatCheckpoints, ARestoreThatWouldUndoLaterEditsAsksFirstWithTheCheckpointInView) {
  const std::size_t at = edited_turn();
  // Another agent's edit after the turn, then a long reply that scrolls the chat past the checkpoint.
  const http::EngineHTTPClient other = app::testing::agent_client(opened_.package().twin(), "other");
  ASSERT_TRUE(other.post("apply", app::testing::add_track_body("Voice two"), 10));
  opened_.h().act([](Editor& e, ui::Context<Editor>& cx) { e.agent_send_text("now plan the rest", cx); });
  ASSERT_TRUE(draw_until([](const agent::AgentSession& s) {
    return s.conversation().phase == agent::Phase::Idle && s.conversation().entries.size() >= 5;
  })) << conversation();
  draw();
  const ui::Bounds list = opened_.h().with([](Editor& e) { return e.agent.chat_scroll.bounds(); });
  const auto in_view = [&](const std::string& name) {
    const std::optional<ui::Point> c = centre_of(name);
    return c && c->y > list.origin.y && c->y < list.origin.y + list.size.height;
  };
  const std::string restore = "agent-restore-" + std::to_string(at);
  ASSERT_FALSE(in_view(restore)) << "the long reply should have scrolled the checkpoint out of view";

  opened_.h().act([at](Editor& e, ui::Context<Editor>& cx) { e.agent_restore(at, cx); });
  draw();
  draw();
  EXPECT_TRUE(in_view(restore));
  EXPECT_TRUE(in_view("agent-restore-yes"));
  EXPECT_TRUE(in_view("agent-restore-no"));
  EXPECT_NE(panel().find("asking " + std::to_string(at) + " feed"), std::string::npos) << panel();
  EXPECT_EQ(tracks(), before_ + 2);  // nothing is undone before the person confirms

  click("agent-restore-yes");
  draw();
  EXPECT_EQ(tracks(), before_);
}

}  // namespace
}  // namespace corvelin::app::editor
