// One frame of the main window in the Editing room at 1340 x 860 with the agent panel open on a 300-entry
// chat (Markdown replies with references, runs of 40 acts, 5 cards, notes), read back from the session's
// store: goal, a median at most 2x BM_EditingRoomFrame of this run, the same room with the panel closed.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/agent_model/conversation.h"
#include "app/agent_model/markdown.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/json/json.h"
#include "core/json/writer.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

// Both benchmarks start from this window, so their frames differ by the panel and its chat. The
// constructor can't return a failure, so callers must check open() before drawing.
struct RoomWindow : ::bench::editor_window::EditorWindow {
  RoomWindow() {
    open_package();
    show();
    settle();
  }
  bool open() {
    return h.with([](Editor& e) { return e.state.is_open() && e.room == app::editor::Room::editing; });
  }
};

void BM_EditingRoomFrame(benchmark::State& state) {
  RoomWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
// Nine repetitions are reported only as aggregates, and the goal compares their median.
BENCHMARK(BM_EditingRoomFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// Puts a shell script in the agent program's place that prints the same logged-in line whatever it
// is asked, so the run needs no real agent or account.
void stand_in_agent() {
  const std::filesystem::path program = std::filesystem::temp_directory_path() / "agent-chat-bench-claude";
  // The stream closes with this statement, before the script is made executable and can be
  // started.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' '{\"loggedIn\":true}'\n";
  ::chmod(program.c_str(), 0755);
  ::setenv("CORVELIN_CLAUDE", program.c_str(), 1);
  ::setenv("CORVELIN_CLI", "/bin/true", 1);
}

app::agent::Conversation long_chat() {
  using app::agent::Entry;
  app::agent::Conversation chat("Claude");
  // Each turn adds a question and a reply, every tenth a run of acts as well. After 140 turns
  // there are 280 + 14 + 5 = 299 entries, so one more turn runs and the chat ends at 302.
  for (int i = 0; chat.entries.size() < 300; ++i) {
    chat.entries.push_back(Entry{Entry::Mine{"tighten the pause at [[t:00:05]] and keep [[t:00:10]]"}});
    if (i % 10 == 0) {
      Entry::Did did{{}, true};
      for (int r = 0; r < 40; ++r)
        did.rows.push_back(
            {"t" + std::to_string(r), "Reading the timeline", "Read the timeline", app::agent::RowState::done});
      chat.entries.push_back(Entry{std::move(did)});
    }
    const std::string reply =
        "I **tightened** the pauses at [[t:00:05]] and [[t:00:12]]:\n\n- the breath after the intro\n- the long "
        "look at the end, which now ends on the smile\n\nTell me if `00:12` should stay as it was.";
    chat.entries.push_back(Entry{Entry::Reply{reply, app::agent::markdown::parse(reply)}});
    // The second condition stops the cards after turns 0, 12, 24, 36 and 48, which makes five with
    // ids 1, 13, 25, 37 and 49.
    if (i % 12 == 0 && i / 12 < 5) {
      app::agent::Card card;
      card.tool = "Bash";
      card.id = static_cast<std::uint64_t>(i + 1);
      card.kind.value = app::agent::CardKind::Permission{"Run a command?", "ffmpeg -i talk.mov -t 60 short.mov", {}};
      card.outcome = "Allowed";
      chat.entries.push_back(Entry{std::move(card)});
    }
  }
  return chat;
}

void BM_AgentChatFrame(benchmark::State& state) {
  // The environment has to be set before the window exists, so that the editor never sees the old
  // values.
  stand_in_agent();
  RoomWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  w.h.act([](Editor& e, ui::Context<Editor>& cx) {
    // The first session is made only to learn which folder its store belongs in.
    e.agent.open = true;
    e.ensure_agent(cx);
  });
  // The chat goes into the session's store, then a new session reads it back.
  const std::optional<std::filesystem::path> folder = w.h.with([](Editor& e) -> std::optional<std::filesystem::path> {
    app::editor::OpenProject* open = e.state.open_project();
    if (!open || !open->agent) return std::nullopt;
    return open->agent->folder();
  });
  if (!folder) return state.SkipWithError("no agent session");
  std::filesystem::create_directories(*folder);
  // The temporary stream is flushed and closed here, so the store is complete before the next
  // session looks for it.
  std::ofstream(*folder / app::agent::AgentSession::kStore) << to_pretty(long_chat().to_json());
  w.h.act([](Editor& e, ui::Context<Editor>& cx) {
    // The old session is dropped first, so that ensure_agent finds none in place.
    e.state.open_project()->agent.reset();
    e.ensure_agent(cx);
  });
  // Waits until the new session has finished checking, for at most 100 rounds of 20 ms, about 2 s
  // plus the time spent settling.
  for (int i = 0; i < 100 && w.h.with([](Editor& e) {
         const app::editor::OpenProject* open = e.state.open_project();
         return !open || !open->agent || open->agent->checking();
       });
       ++i) {
    w.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  w.settle();
  const std::size_t entries =
      w.h.with([](Editor& e) { return e.state.open_project()->agent->conversation().entries.size(); });
  // A chat that came back short would make the frame look cheaper than it is, so the run is
  // refused.
  if (entries < 300) return state.SkipWithError("the chat was not read back");
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_AgentChatFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
