// The service key panels drawn in the Settings dialog at 1340 × 860, scales 1 and 2, compared with the goldens
// under src/app/library_view/keys/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures). The look-ups answer from a key store in memory first; each case then sets the panels' states, so
// a picture shows one arrangement of modes: no key with a key being typed (one dot a character), saved keys,
// a replacement beside a store failure, and the Auphonic panel after a check refused its key.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/testing/offline_library.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "core/testing/checkout.h"

namespace corvelin::app::editor {
namespace {

using Page = settings_dialog::SettingsPage;

struct Scene {
  std::string name;
  Page page;
  std::function<void(Editor&)> set;
};

class KeyPanelsGolden : public drawing::testing::GoldenCanvas, public ::testing::WithParamInterface<Scene> {};

void type_into(std::optional<library_view::KeyInput>& field, const std::string& text) {
  ASSERT_TRUE(field) << "the input is made in the No key mode";
  (void)field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
}

TEST_P(KeyPanelsGolden, Draws) {
  const Scene& scene = GetParam();
  testing::HeadlessEditor h;
  h.start();
  h.with([&](Editor& e) {
    e.show_first_run = false;
    e.library_view.online_library_slot.open = library_view::testing::offline_library(
        h.home().root() / "assets", std::make_shared<corvelin::MemorySecretStore>());
  });
  const Page page = scene.page;
  h.act([page](Editor& e, ui::Context<Editor>& cx) {
    e.settings_ui.dialog.open = true;
    settings_show(e, page, cx);
  });
  // A first drawing starts the look-ups; they answer "missing" from the empty store.
  {
    ui::WindowOptions options;
    options.title = "main";
    options.size = testing::kGoldenWindow;
    ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
    for (int i = 0; i < 3; ++i) {
      (void)window.draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
    }
  }
  h.with([&](Editor& e) {
    const auto looked =
        page == Page::generative ? e.library_view.generate.key_setup.mode() : e.library_view.generate.auphonic.mode();
    ASSERT_EQ(looked, library_tabs::keys::KeyMode::NoKey);
    scene.set(e);
  });
  testing::expect_window_goldens(h, (checkout::source() / "src/app/library_view/keys/goldens").string(),
                                 "key_panels_" + scene.name, {testing::kStatusBarMask});
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyPanelsGolden,
                         ::testing::Values(Scene{"typing", Page::generative,
                                                 [](Editor& e) {
                                                   type_into(e.library_view.generate.key_field, "fal-0123456789");
                                                   type_into(e.library_view.online_key_field, "pixabay");
                                                 }},
                                           Scene{"saved", Page::generative,
                                                 [](Editor& e) {
                                                   e.library_view.generate.key_setup.state = KeyState::Stored;
                                                   e.library_view.online->key_setup.state = KeyState::Stored;
                                                 }},
                                           Scene{"replacing", Page::generative,
                                                 [](Editor& e) {
                                                   e.library_view.generate.key_setup.state = KeyState::Stored;
                                                   e.library_view.generate.key_setup.replacing = true;
                                                   e.library_view.online->key_setup.error =
                                                       "The key store couldn't be reached.";
                                                 }},
                                           Scene{"auphonic_refused", Page::integrations,
                                                 [](Editor& e) {
                                                   e.library_view.generate.auphonic.state = KeyState::Stored;
                                                   e.library_view.generate.auphonic.works = false;
                                                   e.library_view.generate.auphonic.message =
                                                       "Auphonic didn't accept this key. Check it on auphonic.com.";
                                                 }}),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
}  // namespace corvelin::app::editor
