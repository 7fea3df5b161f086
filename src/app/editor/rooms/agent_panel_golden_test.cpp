// The agent panel in the main window, cut out at both scales, for each answer the agent's sign-in check can
// give: no agent on the computer, an agent that is not signed in, a signed-in one without the product's
// command-line tool, and a signed-in one with an empty chat. The agent is a stand-in program the test writes,
// answering "auth status" as the real one does.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/agent_model/choice.h"
#include "app/agent_model/session.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/host/engine_host.h"
#include "core/testing/checkout.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessEditor;

constexpr ui::Size<float> kAgentWindow{1340, 860};

std::string agent_goldens() { return (checkout::source() / "src/app/editor/rooms/goldens").string(); }

class AgentPanelGolden : public drawing::testing::GoldenCanvas {
 protected:
  void TearDown() override {
    ::unsetenv("CORVELIN_CLI");
    ::unsetenv("CORVELIN_CLAUDE");
    ::unsetenv("CORVELIN_CODEX");
    GoldenCanvas::TearDown();
  }

  // A stand-in `claude` that answers its sign-in check with `status`; none: no agent at all. The product's
  // command-line tool, which the agent is given as its tool server, is a stand-in too unless `cli` is false.
  void agent(const std::optional<std::string>& status, bool cli = true) {
    const fs::path program = opened_.h().home().root() / "bin" / "claude";
    if (status) {
      fs::create_directories(program.parent_path());
      std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' '" << *status << "'\n";
      ::chmod(program.c_str(), 0755);
    }
    ::setenv("CORVELIN_CLAUDE", program.c_str(), 1);
    ::setenv("CORVELIN_CODEX", "/nonexistent/codex", 1);
    if (cli) ::setenv("CORVELIN_CLI", "/bin/true", 1);
  }

  // Opens the panel and draws until the check has answered (its own thread, so in real time).
  void open_panel(const std::string& state) {
    HeadlessEditor& h = opened_.h();
    h.with([](Editor& e) {
      e.show_first_run = false;
      e.settings.agentDriver = "claude";
      e.agent.open = true;
      e.agent.animation_start.reset();
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = kAgentWindow;
    window_.emplace(*h.test_app().app, options, *h.weak().upgrade());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
      (void)window_->draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      h.advance(std::chrono::milliseconds(400));
      seen = h.with([](Editor& e) {
        const OpenProject* open = e.state.open_project();
        return open && open->agent ? open->agent->describe() : std::string("none");
      });
      if (seen.find(state) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(seen.find(state), std::string::npos) << seen;
    for (int i = 0; i < 3; ++i) {
      (void)window_->draw_now();
      h.advance(std::chrono::milliseconds(400));
    }
  }

  void expect_goldens(const std::string& name) {
    testing::expect_mark_goldens(opened_.h(), *window_, "agent-panel", agent_goldens(), name);
  }

  testing::OpenedEditor opened_;
  std::optional<ui::Window> window_;
};

TEST_F(AgentPanelGolden, NoAgentOnTheComputer) {
  agent(std::nullopt);
  open_panel("not-installed");
  expect_goldens("agent_panel_not_installed");
}

TEST_F(AgentPanelGolden, NotSignedIn) {
  agent(R"({"loggedIn":false})");
  open_panel("not-signed-in");
  expect_goldens("agent_panel_not_signed_in");
}

TEST_F(AgentPanelGolden, SignedInWithoutTheCommandLineTool) {
  agent(R"({"loggedIn":true,"authMethod":"claude.ai"})", false);
  open_panel("Claude signed-in");
  // The test programs are built beside the real tool, so the panel found it: its session is made again as a
  // build without the tool would make it.
  opened_.h().with([](Editor& e) {
    OpenProject* open = e.state.open_project();
    ASSERT_TRUE(open && open->agent && open->host);
    const agent::AgentChoice choice =
        agent::AgentChoice::for_project(open->host->state_folder(), e.settings.agentDriver);
    open->agent = std::make_unique<agent::AgentSession>(open->host->package(), open->host->state_folder(),
                                                        choice.driver(), std::nullopt, open->host->activity());
    open->agent->check();
  });
  open_panel("Claude signed-in");
  expect_goldens("agent_panel_no_command_line");
}

TEST_F(AgentPanelGolden, SignedInWithAnEmptyChat) {
  agent(R"({"loggedIn":true,"authMethod":"claude.ai"})");
  open_panel("Claude signed-in");
  expect_goldens("agent_panel_signed_in");
}

}  // namespace
}  // namespace corvelin::app::editor
