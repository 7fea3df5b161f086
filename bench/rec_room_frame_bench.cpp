// One frame of the main window in the Recording room at 1340 x 860, scale 1: a screen and a camera preview of
// 1920 x 1080 each (the camera as the bubble over the screen), a script of 2,000 words open in the rack and
// 20 notices of the last take under the stage; the editor's render, layout, prepaint and paint into the
// window's own image. Goal: a median at most 2x that of BM_WindowFrame, the toolkit's 2,000-element window
// drawn the same way in this run. BM_RecRoomKitFrame is the same room framed by a brand kit with its lower
// third (the stage's kit preview in place of the plain one).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "core/params/param_value.h"
#include "editor_window.h"
#include "record/feedback/preview.h"
#include "ui/image/image.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

std::shared_ptr<const ui::Image> picture(std::uint32_t colour) {
  auto made = ui::Image::from_pixels(1920, 1080, std::vector<std::uint32_t>(1920u * 1080u, 0xFF000000u | colour));
  return made ? *made : nullptr;
}

std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += fmt::format("word{}", i % 97);
    text += i % 12 == 11 ? ".\n" : " ";
  }
  return text;
}

record::session::Devices many_devices() {
  record::session::Devices devices;
  devices.displays = {{"Built-in", 1920, 1080, 1, true}};
  for (std::uint32_t i = 0; i < 50; ++i) {
    devices.windows.push_back({fmt::format("App {}", i), "", fmt::format("Window {}", i), 1280, 800, 100 + i, false});
  }
  for (int i = 0; i < 10; ++i) {
    devices.cameras.push_back({fmt::format("cam-{}", i), fmt::format("Camera {}", i), i == 0});
    devices.mics.push_back({fmt::format("mic-{}", i), fmt::format("Microphone {}", i), i == 0});
  }
  return devices;
}

// The room with its sources and content in place; the previews are set after the editor settled, since a
// live sync on the poll would take them back.
struct RoomWindow : ::bench::editor_window::EditorWindow {
  std::shared_ptr<record::feedback::Preview> screen = std::make_shared<record::feedback::Preview>(1920, 30);
  std::shared_ptr<record::feedback::Preview> camera = std::make_shared<record::feedback::Preview>(1920, 30);

  explicit RoomWindow(const std::shared_ptr<KitLibrary>& kits = nullptr, bool full = false) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.settings.permissionsWalkShown = true;
      e.show_first_run = false;
      e.room = app::editor::Room::recording;
      if (full) {
        // Both side panels open, their menus and pickers listing 50 windows and 20 cameras and microphones.
        e.rec_room.level = app::record::ControlLevel::full;
        e.rec_room.lister = [](const record::session::Listing&) { return many_devices(); };
        e.record_list(cx);
      }
      if (kits) e.room_kit.library = kits;
      e.room_kit_follow(cx);
    });
    show();
    settle();
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      if (kits && !e.room_kit.kits.empty()) e.room_kit_pick(e.room_kit.kits.front().id, cx);
      e.scripts.open = app::scripts::OpenScript{format::Uuid::new_v4()};
      e.scripts.open->text = words(2000);
      for (int i = 0; i < 20; ++i) {
        e.record.take_notices.notices.push_back(app::record::Notice{
            i * 3.0, fmt::format("The microphone clipped for a moment ({})", i), app::record::Level::warning});
      }
      e.live_state.shown.screen_preview = screen;
      e.live_state.shown.camera_preview = camera;
      e.live_state.shown.screen_size = std::pair<std::uint32_t, std::uint32_t>{1920, 1080};
      e.live_state.screen_picture = app::editor::Picture{picture(0x2A4A6A), 0, 1920, 1080};
      e.live_state.camera_picture = app::editor::Picture{picture(0x6A4A2A), 0, 1920, 1080};
      cx.notify();
    });
    (void)window->draw_now();
    (void)window->draw_now();
  }

  bool framed() {
    return h.with([](Editor& e) { return e.marks->count("rec-preview-screen") > 0; });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_RecRoomFrame(benchmark::State& state) {
  RoomWindow w;
  if (!w.framed()) return state.SkipWithError("the stage did not draw the screen");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_RecRoomFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_RecRoomKitFrame(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "rec-room-frame-bench-kits";
  std::filesystem::remove_all(folder);
  auto kits = std::make_shared<KitLibrary>(folder);
  KitDraft draft;
  draft.name = "Acme";
  draft.tokens.emplace("brand.accent", ParamValue::string("#F0562A"));
  if (!kits->write(draft, std::nullopt)) return state.SkipWithError("the kit was not written");
  RoomWindow w(kits);
  if (!w.framed() || !w.h.with([](Editor& e) { return e.marks->count("rec-kit-canvas") > 0; })) {
    return state.SkipWithError("the stage did not draw the kit's framing");
  }
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_RecRoomKitFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// At "full": the inputs column and the script rack beside the stage. Goal: at most 2.5x BM_WindowFrame.
void BM_RecRoomFullFrame(benchmark::State& state) {
  RoomWindow w(nullptr, true);
  if (!w.framed() || !w.h.with([](Editor& e) { return e.marks->count("rec-inputs") > 0; })) {
    return state.SkipWithError("the room did not draw its panels");
  }
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_RecRoomFullFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
