// The main window's frame on a test window over the headless editor: frames are drawn only when asked for,
// and the root's key context decides which bindings reach the editor's listeners.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/editor/editor.h"
#include "app/editor/testing/lane_media_ready.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "app/shell/testing/qt_application.h"
#include "ui/input/keystroke.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

class MainViewFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // A window whose root view is the editor, drawn once.
  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    return window;
  }

  static std::uint64_t frames_since_reset(HeadlessEditor& h) {
    return h.with([](Editor& e) { return e.frame_clock.frames; });
  }

  static void idle(HeadlessEditor& h, std::chrono::milliseconds for_) {
    for (auto passed = std::chrono::milliseconds(0); passed < for_; passed += std::chrono::milliseconds(50)) {
      h.advance(std::chrono::milliseconds(50));
      h.act([](Editor&, ui::Context<Editor>&) {});
    }
  }
};

TEST_F(MainViewFrame, AnIdleWindowWithAProjectOpenDrawsNothing) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  auto window = window_on(h);
  idle(h, std::chrono::milliseconds(500));  // whatever opening still asked for
  // The lanes' media and the viewer's first build arrive from threads of their own, each with a frame of its
  // own; an idle window is one they have all reached (on a busy machine the build can come back seconds late).
  // Slides such as the inspector's tab marker run on the real clock, which the stepped clock outpaces, so the
  // window is idle once a whole round of them drew nothing too: one that never stops drawing still fails below.
  const auto settled = [](Editor& e) {
    const OpenProject* open = e.state.open_project();
    return testing::lane_media_ready(e) && open->player && !open->building && !open->build_again &&
           !open->refresh_picture;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    h.with([](Editor& e) { (void)e.frame_clock.read_and_reset(); });
    idle(h, std::chrono::milliseconds(400));
    if (h.with(settled) && frames_since_reset(h) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  h.with([](Editor& e) { (void)e.frame_clock.read_and_reset(); });
  // Six seconds hold a transcript check, which finds nothing new and so draws nothing.
  const auto check_started = [&] {
    return h.with([](Editor& e) { return e.state.open_project()->transcript_check_at; });
  };
  const auto before = check_started();
  idle(h, std::chrono::seconds(6));
  EXPECT_NE(check_started(), before);
  EXPECT_EQ(frames_since_reset(h), 0u);
  // A change marked on the editor does draw, so the count above can see frames.
  h.act([](Editor&, ui::Context<Editor>& cx) { cx.notify(); });
  idle(h, std::chrono::milliseconds(100));
  EXPECT_GE(frames_since_reset(h), 1u);
}

TEST_F(MainViewFrame, TheSettingsDialogKeepsTheEditorsKeysFromTheEditor) {
  HeadlessEditor h;
  h.start();
  ASSERT_TRUE(install(*h.test_app().app));
  auto window = window_on(h);
  h.with([](Editor& e) { e.settings_ui.dialog.open = true; });
  h.act([](Editor&, ui::Context<Editor>& cx) { cx.notify(); });
  (void)window->draw_now();
  (void)window->dispatch_keystroke(*ui::parse_keystroke("cmd-2"));
  EXPECT_EQ(h.with([](Editor& e) { return e.mode; }), Mode::edit);
  // The global binding still acts: it closes the dialog, and the mode key works again.
  (void)window->dispatch_keystroke(*ui::parse_keystroke("cmd-,"));
  EXPECT_FALSE(h.with([](Editor& e) { return e.settings_ui.dialog.open; }));
  (void)window->draw_now();
  (void)window->dispatch_keystroke(*ui::parse_keystroke("cmd-2"));
  EXPECT_EQ(h.with([](Editor& e) { return e.mode; }), Mode::colour);
}

TEST_F(MainViewFrame, TheRecordingRoomsKeysActOnlyThere) {
  HeadlessEditor h;
  h.start();
  ASSERT_TRUE(install(*h.test_app().app));
  auto window = window_on(h);
  h.with([](Editor& e) { e.record.phase = record::Phase{1}; });  // counting down
  (void)window->dispatch_keystroke(*ui::parse_keystroke("escape"));
  EXPECT_EQ(h.with([](Editor& e) { return e.record.phase; }), record::Phase{1});  // the Editing room has no such key
  h.with([](Editor& e) { e.room = Room::recording; });
  (void)window->draw_now();
  (void)window->dispatch_keystroke(*ui::parse_keystroke("escape"));
  EXPECT_EQ(h.with([](Editor& e) { return e.record.phase; }), record::Phase{0});
}

}  // namespace
}  // namespace corvelin::app::editor
