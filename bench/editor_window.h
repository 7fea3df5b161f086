#pragma once
// What the Editing room's frame benchmarks share: the editor on the test application with a recorded package
// open in a main window of 1340 x 860, scale 1, drawn until it settled; the toolkit's 2,000-element window
// (ui_frame_view.h) as the yardstick drawn the same way in the same run; and their main, an offscreen Qt
// application in which the editor draws in the application's fonts when they were fetched (scripts/setup.sh)
// and the yardstick in DejaVu Sans, as the toolkit's benchmarks do.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/host/testing/host_package.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"
#include "ui_frame_view.h"

namespace bench::editor_window {

inline constexpr corvelin::ui::Size<float> kRoomWindow{1340, 860};

// The steps of the set-up, for a benchmark to put its own between: construct (the package recorded, the
// application's icons in place, the editor started), `open_package`, `show`, `settle`.
struct EditorWindow {
  EditorWindow() {
    package.record({1});
    corvelin::ui::set_asset_source(std::make_shared<corvelin::app::Assets>());
    corvelin::ui::clear_icon_cache();
    h.start();
    // Opening prints its steps; they go nowhere here.
    quiet = std::freopen("/dev/null", "w", stderr);
  }
  ~EditorWindow() {
    window.reset();
    corvelin::ui::set_asset_source(nullptr);
    corvelin::ui::clear_icon_cache();
  }
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  using Editor = corvelin::app::editor::Editor;

  // Opens the package, `first` run on the editor just before.
  void open_package(const std::function<void(Editor&)>& first = {}) {
    h.act([&](Editor& e, corvelin::ui::Context<Editor>& cx) {
      if (first) first(e);
      e.open_package(package.path(), cx);
    });
  }
  // The main window over the editor.
  void show() {
    corvelin::ui::WindowOptions options;
    options.title = "main";
    options.size = kRoomWindow;
    window = std::make_unique<corvelin::ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
  }
  // Frames drawn with time passing between them, until what opening started has arrived and drawn.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      (void)window->draw_now();
      h.advance(std::chrono::milliseconds(400));
    }
  }

  // Moves the pointer to `first` and `second` in turn, one move an iteration with `held` down if given, lets
  // the window draw whatever frame each move asked for as the application's loop would, and counts the frames
  // a move cost ("frames_per_move").
  void count_frames_per_move(benchmark::State& state, corvelin::ui::Point first, corvelin::ui::Point second,
                             std::optional<corvelin::ui::MouseButton> held = std::nullopt) {
    const std::uint64_t before = corvelin::ui::frames_drawn();
    std::int64_t moves = 0;
    for (auto _ : state) {
      (void)window->dispatch(corvelin::ui::MouseMoveEvent{moves++ % 2 == 0 ? first : second, held, {}});
      h.advance(std::chrono::milliseconds(100));
    }
    state.counters["frames_per_move"] =
        moves > 0 ? static_cast<double>(corvelin::ui::frames_drawn() - before) / static_cast<double>(moves) : 0;
  }

  corvelin::app::testing::HostPackage package{"Talk.scrivala"};
  corvelin::app::editor::testing::HeadlessEditor h;
  std::FILE* quiet = nullptr;
  std::unique_ptr<corvelin::ui::Window> window;
};

// The yardstick: frames of the toolkit's 2,000-element window. Registered by each benchmark that compares with
// it, under this name.
inline void BM_WindowFrame(benchmark::State& state) {
  ::bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}

inline int run_editor_benchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  // The editor's own faces join the toolkit's test fonts, when the build has them.
  if (!corvelin::ui::testing::register_test_fonts()) return 1;
  if (const auto faces = corvelin::app::fonts::files();
      !faces.empty() && !corvelin::ui::TextSystem::shared().add_fonts(faces))
    return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench::editor_window
