// Sound mode in a real window over a test project with a voice track: the voice card drawn as a chain with
// its controls (and its window goldens), the Before button's hold, and the sound tick's results, dropped
// for a project that closed meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/sound_view/before_hold.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/library_ui/testing/offline_library.h"
#include "app/shell/testing/qt_application.h"
#include "assets/keys/memory_secret_store.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::stderr_of;

// The app's own lines of what `act` wrote. Turning denoise on starts the media layer's model search on
// another thread, whose "model wasn't found" may land inside any later capture; it is not the hold's.
template <typename Act>
std::string app_lines(Act&& act) {
  const std::string all = stderr_of(act);
  std::string kept;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find('\n', at), all.size());
    if (all.compare(at, 14, "corvelin-app: ") == 0) kept.append(all, at, end + 1 - at);
    at = end + 1;
  }
  return kept;
}

// Opens the package in Sound mode. Its recording has a (silent) sound track, so its Mic track is a speech
// track, for the voice card.
void open_with_voice(testing::HeadlessEditor& h, app::testing::HostPackage& package) {
  package.record({1}).say(1, {"hello"});
  h.start();
  const std::string log = testing::open_in(h, package.path());
  ASSERT_TRUE(h.with([](Editor& e) { return e.state.is_open(); })) << log;
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    e.set_mode(Mode::sound, cx);
  });
}

class SoundMode : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    open_with_voice(h(), package);
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  testing::HeadlessEditor& h() { return editor; }

  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
    }
  }
  bool marked(const std::string& name) {
    return h().with([&](Editor& e) { return e.marks->contains(name); });
  }
  ui::Point middle(const std::string& name) {
    const ui::Bounds b =
        h().with([&](Editor& e) { return e.marks->contains(name) ? e.marks->at(name) : ui::Bounds{}; });
    EXPECT_GT(b.size.width, 0) << name;
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  }
  // The middle of the named element once the inspector's rows are scrolled to their end.
  ui::Point scrolled_to(const std::string& name) {
    (void)window->dispatch(ui::ScrollWheelEvent{ui::Point{1179, 300}, ui::ScrollDelta{{0, -2000}, false}, {}});
    draw();
    return middle(name);
  }
  BeforeHold hold() {
    return h().with([](Editor& e) { return e.before_hold; });
  }
  std::string down(ui::Point p, ui::MouseButton button = ui::MouseButton::left) {
    return app_lines([&] {
      (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
      (void)window->dispatch(ui::MouseDownEvent{p, button, 1, {}});
      draw();
    });
  }
  std::string up(ui::Point p, ui::MouseButton button = ui::MouseButton::left) {
    return app_lines([&] {
      (void)window->dispatch(ui::MouseMoveEvent{p, button, {}});
      (void)window->dispatch(ui::MouseUpEvent{p, button, 1, {}});
      draw();
    });
  }

  app::testing::HostPackage package{"Talk.scrivala"};
  testing::HeadlessEditor editor;
  std::unique_ptr<ui::Window> window;
};

TEST_F(SoundMode, TheVoiceCardIsDrawnAsAChain) {
  for (const char* name : {"voice-denoise-auto", "voice-eq-clear", "voice-eq-off", "voice-before"}) {
    EXPECT_TRUE(marked(name)) << name;
  }
  EXPECT_FALSE(marked("toggle-voice-just-this-clip")) << "the scope switch is for picked clips";
  // With the voice clip picked, the card's head has the scope switch.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    OpenProject& open = *e.state.open_project();
    ASSERT_FALSE(open.snapshot->audioTracks.empty());
    ASSERT_FALSE(open.snapshot->audioTracks[0].clips.empty());
    const std::string clip = open.snapshot->audioTracks[0].clips[0].id;
    open.timeline.selection = {clip};
    open.timeline.primary = clip;
    cx.notify();
  });
  draw();
  for (const char* name : {"toggle-voice-just-this-clip", "toggle-voice-just-this-clip-track"}) {
    EXPECT_TRUE(marked(name)) << name << "\n" << h().with([](Editor& e) { return e.dump(); });
  }
}

TEST_F(SoundMode, BeforeHeldByTheButtonEndsAtAReleaseAnywhere) {
  // Without a chain on there is nothing to compare: the button takes no press.
  ui::Point before = scrolled_to("voice-before");
  EXPECT_EQ(down(before), "");
  EXPECT_EQ(up(before), "");
  // A denoise on the voice track; the button's place is read again after the card grew.
  (void)down(middle("voice-denoise-auto"));
  (void)up(middle("voice-denoise-auto"));
  EXPECT_EQ(h().with([](Editor& e) { return e.state.open_project()->undo_name; }),
            std::optional<std::string>("Turn On Denoise"));
  before = scrolled_to("voice-before");
  EXPECT_EQ(down(before), "corvelin-app: Before held (button)\n");
  EXPECT_EQ(hold(), BeforeHold::by_button);
  // Dragged off the button and let go elsewhere: one line.
  EXPECT_EQ(up(ui::Point{5, 5}), "corvelin-app: Before let go\n");
  EXPECT_EQ(hold(), BeforeHold::released);

  // The right button's release ends nothing; the left one's over the button does.
  (void)down(before);
  EXPECT_EQ(up(before, ui::MouseButton::right), "");
  EXPECT_EQ(hold(), BeforeHold::by_button);
  EXPECT_EQ(up(before), "corvelin-app: Before let go\n");

  // A hold made with the H key is left alone by the button's releases and by a press on it.
  h().with([](Editor& e) { e.before_hold = BeforeHold::by_key; });
  EXPECT_EQ(down(before), "");
  EXPECT_EQ(up(before), "");
  EXPECT_EQ(up(ui::Point{5, 5}), "");
  EXPECT_EQ(hold(), BeforeHold::by_key);

  // Outside Sound mode a press ends a hold left over.
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::edit, cx); });
  EXPECT_EQ(app_lines([&] {
              h().act([](Editor& e, ui::Context<Editor>& cx) {
                if (auto next = sound_view::before_press(e.mode, e.before_hold)) e.set_before_hold(*next, cx);
              });
            }),
            "corvelin-app: Before let go\n");
}

TEST_F(SoundMode, ACheckThatLandsAfterTheProjectClosedChangesNothing) {
  // The tick starts its check; the project closes and opens again before the check lands.
  (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  EXPECT_TRUE(h().with([](Editor& e) { return e.state.open_project()->inspector.sound.check_running; }));
  EXPECT_TRUE(h().with([](Editor& e) { return e.close_project(); }));
  const std::string log = testing::open_in(h(), package.path());
  const bool untouched = h().with([](Editor& e) {
    const OpenProject* open = e.state.open_project();
    return open && !open->inspector.sound.check && !open->inspector.sound.check_running;
  });
  EXPECT_TRUE(untouched) << log;
}

TEST_F(SoundMode, TheTickChecksThenMeasuresTheMix) {
  const std::string log = stderr_of([&] {
    for (int i = 0; i < 3; ++i) h().act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  });
  const auto& sound = h().with(
      [](Editor& e) -> const inspector::sound::SoundState& { return e.state.open_project()->inspector.sound; });
  EXPECT_TRUE(sound.check) << sound.describe() << log;
  EXPECT_EQ(sound.reading.measurements_started, 1u);
  EXPECT_TRUE(sound.reading.measured) << log;
  EXPECT_NE(log.find("corvelin-app: the mix measured in "), std::string::npos) << log;
  draw();
  const std::string dump = h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("loudness=fresh"), std::string::npos) << dump.substr(dump.find("mode Sound"), 300);
}

// A saved clean-up key is seen by the jobs as soon as the sound check has work for them: the asset library
// opens in the background for its key store, which the jobs then read.
TEST_F(SoundMode, CleanUpWorkHandsTheJobsTheAssetLibrarysKeyStore) {
  auphonic_jobs::set_key_store(nullptr);
  auto store = std::make_shared<corvelin::MemorySecretStore>();
  ASSERT_TRUE(store->set_secret(auphonic_jobs::kKeyName, "saved-key"));
  h().with([&](Editor& e) {
    e.library_view.online_library_slot.open =
        library_view::testing::offline_library(h().home().root() / "assets", store);
  });
  const auto with_work = [](Editor& e) {
    inspector::sound::SoundCheck check;
    check.auphonic["med"] =
        inspector::sound::AuphonicCheck{auphonic_jobs::TargetState::key(), "take.mov", "recordings/A/take.mov", 2,
                                        auphonic::AuphonicPreset::StudioVoice};
    e.state.open_project()->inspector.sound.check = std::move(check);
  };
  h().with([](Editor& e) { e.state.open_project()->inspector.sound.check.reset(); });
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  EXPECT_FALSE(auphonic_jobs::key()) << "no work, no library opened for it";
  for (int i = 0; i < 2; ++i) {
    h().with(with_work);
    h().act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  }
  EXPECT_EQ(auphonic_jobs::key(), "saved-key");
  auphonic_jobs::set_key_store(nullptr);
}

// The window at 1340 × 860, scales 1 and 2, in the application's fonts, against the goldens under
// src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures):
// the mix panel once its check and measurement landed, the voice card drawn as a chain.
using SoundGolden = drawing::testing::GoldenCanvas;

TEST_F(SoundGolden, TheMixPanelWithItsVoiceChain) {
  app::testing::HostPackage package{"Talk.scrivala"};
  testing::HeadlessEditor h;
  open_with_voice(h, package);
  for (int i = 0; i < 3; ++i) h.act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  ASSERT_TRUE(h.with([](Editor& e) { return e.state.open_project()->inspector.sound.reading.measured.has_value(); }));
  {
    // The rows scrolled down to the voice card.
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.dispatch(ui::ScrollWheelEvent{ui::Point{1179, 300}, ui::ScrollDelta{{0, -330}, false}, {}});
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
  }
  testing::expect_window_goldens(h, (checkout::source() / "src/app/editor/goldens").string(), "sound_panel",
                                 {testing::kStatusBarMask});
}

TEST(BeforeHoldNoProject, TheHoldMovesAndSaysSoWithoutAPlayer) {
  testing::HeadlessEditor h;
  h.start();
  EXPECT_EQ(stderr_of([&] {
              h.act([](Editor& e, ui::Context<Editor>& cx) {
                e.mode = Mode::sound;
                if (auto next = sound_view::before_press(e.mode, e.before_hold)) e.set_before_hold(*next, cx);
              });
            }),
            "corvelin-app: Before held (button)\n");
  EXPECT_EQ(h.with([](Editor& e) { return e.before_hold; }), BeforeHold::by_button);
}

}  // namespace
}  // namespace corvelin::app::editor
