// One frame of the main window with a project open in the Editing room (the top bar, the library rail and
// shell, the rows and columns groups with the panels as they stand, the status bar) at 1340 x 860, scale 1:
// the editor's render, layout, prepaint and paint into the window's own image. Goal: a median at most 1.5x
// that of BM_WindowFrame, the toolkit's 2,000-element window drawn the same way in this run, and under
// 8 ms. BM_EditingRoomRowsDrag drags the handle between the upper panels and the timeline and counts the
// frames a move costs ("frames_per_move"): 2, the move's own frame and the one the viewer's stage mark asks
// for when the stage changes size, so that the picture is placed in the new stage on the next build.
// BM_EditingRoomAgentAndReview has the agent panel open on an empty chat (a stand-in agent, signed in) and
// the review bar showing an agent's title: goal, a median at most 1.2x BM_EditingRoomFrame.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

// The editor with the package open and its window drawn until the room has settled.
struct RoomWindow : ::bench::editor_window::EditorWindow {
  RoomWindow() {
    open_package();
    show();
    settle();
  }

  bool open() {
    return h.with([](Editor& e) { return e.state.is_open() && e.room == app::editor::Room::editing; });
  }
  std::optional<ui::Bounds> mark(const char* name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_EditingRoomFrame(benchmark::State& state) {
  RoomWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_EditingRoomFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_EditingRoomRowsDrag(benchmark::State& state) {
  RoomWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  const std::optional<ui::Bounds> timeline = w.mark("room-timeline");
  if (!timeline) return state.SkipWithError("the timeline was not laid out");
  // The rows handle lies just above the timeline panel.
  const ui::Point grip{timeline->origin.x + timeline->size.width / 2, timeline->origin.y - 0.5f};
  (void)w.window->dispatch(ui::MouseMoveEvent{grip, std::nullopt, {}});
  (void)w.window->dispatch(ui::MouseDownEvent{grip, ui::MouseButton::left, 1, {}});
  (void)w.window->dispatch(ui::MouseMoveEvent{{grip.x, grip.y - 6}, ui::MouseButton::left, {}});
  w.h.advance(std::chrono::milliseconds(100));
  w.count_frames_per_move(state, {grip.x, grip.y - 20}, {grip.x, grip.y - 10}, ui::MouseButton::left);
  (void)w.window->dispatch(ui::MouseUpEvent{{grip.x, grip.y - 10}, ui::MouseButton::left, 1, {}});
}
BENCHMARK(BM_EditingRoomRowsDrag)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// An agent that says it is signed in, and the product's command-line tool, both stand-ins.
void stand_in_agent() {
  const std::filesystem::path program = std::filesystem::temp_directory_path() / "editing-room-bench-claude";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' '{\"loggedIn\":true}'\n";
  ::chmod(program.c_str(), 0755);
  ::setenv("CORVELIN_CLAUDE", program.c_str(), 1);
  ::setenv("CORVELIN_CLI", "/bin/true", 1);
}

void BM_EditingRoomAgentAndReview(benchmark::State& state) {
  stand_in_agent();
  RoomWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  const std::optional<SessionLock> lock = read_lock(w.package.twin());
  if (!lock || !lock->port || !lock->token) return state.SkipWithError("no engine API to edit through");
  const http::EngineHTTPClient agent(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const char* title =
      R"({"label":"Add title","commands":[{"addTrack":{"kind":"video","name":"Titles","id":"trk_titles"}},)"
      R"({"insertClip":{"trackID":"trk_titles","clip":{"id":"clip_title","content":{"text":{"text":"Hello"}},)"
      R"("start":0,"duration":2}}}]})";
  if (!agent.post("apply", title, 10)) return state.SkipWithError("the agent's edit did not land");
  w.h.advance(app::editor::kPollPeriod);
  w.h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.agent.open = true;
    e.review_open(cx);
  });
  for (int i = 0; i < 50 && w.h.with([](Editor& e) {
         const app::editor::OpenProject* open = e.state.open_project();
         return !open || !open->agent || open->agent->checking();
       });
       ++i) {
    w.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the check runs on a thread of its own
  }
  w.settle();
  if (!w.mark("review-bar") || !w.mark("agent-panel")) return state.SkipWithError("the panel or the bar is not drawn");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_EditingRoomAgentAndReview)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
