// The service key panels in the Settings dialog of a test window, over an asset library whose key store is
// in memory (or can't be written): the look-up once the library is open, a save of the masked input storing
// the trimmed key with the input emptied at once, Remove, the library that never opened, the quote a fal
// removal drops, the Auphonic save checked against a loopback service, and no key in any output.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/testing/headless_editor.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/testing/offline_library.h"
#include "app/shell/testing/qt_application.h"
#include "assets/auphonic/auphonic_client.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/providers/fal/fal_provider.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/testing/loopback_service.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::keys::KeyMode;
using Page = settings_dialog::SettingsPage;

// A store that reads but can't be changed, as a run without a writable key store.
class FixedStore final : public corvelin::SecretStore {
 public:
  // No key is ever found here, so the look-ups over this store answer as they do over an empty
  // one.
  std::optional<std::string> secret(std::string_view) override { return std::nullopt; }
  // A null writer is how a store says it can't be changed; the removal test below gets its "Keys
  // can't be changed in this run." this way.
  corvelin::SecretWriter* as_writer() override { return nullptr; }
};

// The window is drawn for real because the panels do their work from drawing: a first drawing
// starts the look-ups, the No key mode makes the masked input, and the marks the tests look for
// are left by drawn elements.
class KeyPanels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // Leaves the dialog open on the generative page with the look-ups answered. With `opens` false
  // the asset library answers with an error instead, so the panels have no key store to ask.
  void start(std::shared_ptr<corvelin::SecretStore> store, bool opens = true) {
    store_ = store;
    h_.start();
    h_.with([&](Editor& e) {
      library_view::AssetLibraryOpening opening =
          library_view::testing::offline_library(h_.home().root() / "assets", store);
      // The opener is replaced before the window first draws, since that drawing starts the
      // look-ups. It captures by value because the slot keeps it after this function has returned.
      e.library_view.online_library_slot.open = [opening,
                                                 opens]() -> Result<std::shared_ptr<AssetLibrary>, std::string> {
        if (!opens) return unexpected(std::string("The asset library couldn't be opened."));
        return opening();
      };
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h_.test_app().app, options, *h_.weak().upgrade());
    h_.act([](Editor& e, ui::Context<Editor>& cx) {
      e.settings_ui.dialog.open = true;
      settings_show(e, Page::generative, cx);
    });
    // The first drawing starts the look-ups and the second shows the panels in the mode their
    // answers gave.
    draw();
    draw();
  }

  void draw() {
    h_.act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
    h_.act([](Editor&, ui::Context<Editor>&) {});
  }

  // None when nothing was marked under that name, which the tests read as the button or input not
  // being shown.
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h_.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  // A job as its button or Enter starts it.
  void act(void (library_view::LibraryView::*job)(library_view::LibraryHost&)) {
    h_.act([job](Editor& e, ui::Context<Editor>& cx) {
      // The host is made for one update, so each job gets its own here and none is kept in the
      // fixture.
      with_library(e, cx,
                   [job](library_view::LibraryView& view, library_view::LibraryHost& host) { (view.*job)(host); });
    });
    // Drawn again so that the marks and modes checked next are those the job left behind.
    draw();
  }

  // The field must have been made by a drawing in the No key mode. A failed assertion leaves this
  // helper only; the calling test runs on.
  static void set_text(std::optional<library_view::KeyInput>& field, const std::string& text) {
    ASSERT_TRUE(field);
    (void)field->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
  }
  // Needs a field that has been made; it is followed without a check.
  static std::string text_of(const std::optional<library_view::KeyInput>& field) {
    return *field->input.read([](const ui::TextInput& view) { return view.value(); });
  }

  testing::HeadlessEditor h_;
  std::shared_ptr<corvelin::SecretStore> store_;
  // Declared last so that it is destroyed first, while the editor and app it was made on still
  // exist.
  std::unique_ptr<ui::Window> window_;
};

TEST_F(KeyPanels, PixabayLooksUpThenASaveStoresTheTrimmedKeyAndRemoveTakesItAway) {
  // Kept under its own type as well, so the test can ask the store itself what was saved, not just
  // the panel.
  auto memory = std::make_shared<corvelin::MemorySecretStore>();
  start(memory);
  EXPECT_EQ(h_.with([](Editor& e) { return e.library_view.online->key_setup.mode(); }), KeyMode::NoKey);
  ASSERT_TRUE(mark("key-input"));
  EXPECT_FALSE(mark("key-remove"));

  // Spaces in front and a space and a tab behind: the store must end up with "abc-123" alone.
  h_.with([](Editor& e) { set_text(e.library_view.online_key_field, "  abc-123 \t"); });
  act(&library_view::LibraryView::save_key);
  EXPECT_EQ(memory->secret(PixabayProvider::kId), "abc-123");
  h_.with([](Editor& e) {
    // The key leaves the screen with the save, while the panel moves to Saved and is no longer
    // busy.
    EXPECT_EQ(text_of(e.library_view.online_key_field), "");
    EXPECT_EQ(e.library_view.online->key_setup.mode(), KeyMode::Saved);
    EXPECT_FALSE(e.library_view.online->key_setup.busy);
  });
  ASSERT_TRUE(mark("key-remove"));
  // The editor's dump is text that gets printed, so a saved key must not appear in it.
  EXPECT_EQ(h_.with([](Editor& e) { return e.dump(); }).find("abc-123"), std::string::npos);

  act(&library_view::LibraryView::remove_key);
  EXPECT_EQ(memory->secret(PixabayProvider::kId), std::nullopt);
  EXPECT_EQ(h_.with([](Editor& e) { return e.library_view.online->key_setup.mode(); }), KeyMode::NoKey);

  // An empty input saves too, and the store's sentence stands at the foot of the panel.
  act(&library_view::LibraryView::save_key);
  // The first save emptied the input and nothing was typed since, so this save carries an empty
  // text and only the error changes.
  h_.with([](Editor& e) { EXPECT_EQ(e.library_view.online->key_setup.error, "Paste a key first."); });
}

TEST_F(KeyPanels, WithoutTheLibraryNothingStartsAndTheTypedKeyStays) {
  start(std::make_shared<corvelin::MemorySecretStore>(), false);
  h_.with([](Editor& e) {
    // With no library to ask, the look-up never answers: both panels stay in Looking, and no input
    // is made in that mode.
    EXPECT_EQ(e.library_view.generate.key_setup.mode(), KeyMode::Looking);
    EXPECT_EQ(e.library_view.online->key_setup.mode(), KeyMode::Looking);
    EXPECT_FALSE(e.library_view.generate.key_field);
  });
  // The input is made in the No key mode only; make it by hand to see Save leave it alone.
  h_.act([](Editor& e, ui::Context<Editor>& cx) {
    // Both values are needed to leave Looking for the No key mode; the drawing that follows then
    // makes the input.
    e.library_view.generate.key_setup.state = KeyState::Missing;
    e.library_view.generate.key_setup.looking = false;
    (void)cx;
  });
  draw();
  h_.with([](Editor& e) { set_text(e.library_view.generate.key_field, "typed-key"); });
  ASSERT_TRUE(mark("fal-key-save"));
  act(&library_view::LibraryView::save_fal_key);
  h_.with([](Editor& e) {
    // The text is still there because Save takes it out of the input only when there is a library
    // to store it in.
    EXPECT_EQ(text_of(e.library_view.generate.key_field), "typed-key");
    EXPECT_FALSE(e.library_view.generate.key_setup.busy);
  });
}

TEST_F(KeyPanels, AFalRemovalDropsAQuoteEvenWhenItFails) {
  start(std::make_shared<FixedStore>());
  h_.with([](Editor& e) {
    // The store holds no key, so the state is set by hand; otherwise the panel would not draw its
    // Remove button.
    e.library_view.generate.key_setup.state = KeyState::Stored;
    GenerationQuote quote;
    quote.id = "quote-0000abcd";
    // A quote waiting for an answer, the stage the removal has to bring back to Idle.
    e.library_view.generate.state.stage = {library_tabs::generate::Stage::Quoted{quote}};
  });
  draw();
  ASSERT_TRUE(mark("fal-key-remove"));
  h_.act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx,
                 [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.remove_fal_key(host); });
  });
  h_.with([](Editor& e) {
    EXPECT_EQ(e.library_view.generate.key_setup.error, "Keys can't be changed in this run.");
    // The key could not be removed, so the panel still counts it as stored, yet the quote is gone
    // all the same.
    EXPECT_EQ(e.library_view.generate.key_setup.state, KeyState::Stored);
    EXPECT_TRUE(e.library_view.generate.state.stage.is<library_tabs::generate::Stage::Idle>());
  });
}

TEST_F(KeyPanels, AnAuphonicKeyTheServiceRefusesIsStillSavedAndNeverShown) {
  testing_support::LoopbackService service;
  service.answer("/auphonic/user.json", 401, R"({"error_message":"Invalid token"})");
  // Set before the editor starts, so that the check goes to the loopback service and not to the
  // real one.
  h_.home().set("CORVELIN_SERVICES_BASE", service.base());
  auto memory = std::make_shared<corvelin::MemorySecretStore>();
  start(memory);
  h_.act([](Editor& e, ui::Context<Editor>& cx) { settings_show(e, Page::integrations, cx); });
  draw();
  draw();
  // The two dashes are the check's verdict and its message, neither of which exists before a check
  // has run.
  h_.with([](Editor& e) { EXPECT_EQ(e.library_view.generate.auphonic.describe(), "auphonic-key missing works - -"); });
  h_.with([](Editor& e) { set_text(e.library_view.generate.auphonic.input, " SECRET-KEY-0042 "); });
  ASSERT_TRUE(mark("auphonic-key-save"));
  act(&library_view::LibraryView::auphonic_save);
  // The service answered 401 and the key is stored nonetheless: the check reports on a key but
  // doesn't decide whether it is kept.
  EXPECT_EQ(memory->secret(kAuphonicKeyName), "SECRET-KEY-0042");
  const std::string line = h_.with([](Editor& e) { return e.library_view.generate.auphonic.describe(); });
  // Spaces in the message are written as underscores, so it stays one word of the line.
  EXPECT_TRUE(line.starts_with("auphonic-key saved works false \"Auphonic_didn't_accept_this_key")) << line;
  EXPECT_EQ(line.find("SECRET-KEY"), std::string::npos);
  EXPECT_EQ(h_.with([](Editor& e) { return e.dump(); }).find("SECRET-KEY"), std::string::npos);
  h_.with([](Editor& e) {
    EXPECT_EQ(text_of(e.library_view.generate.auphonic.input), "");
    EXPECT_EQ(e.library_view.generate.auphonic.mode(), KeyMode::Saved);
  });

  // The same address now answers 200, so a second check of the stored key must turn the verdict
  // from false to true.
  service.answer("/auphonic/user.json", 200, R"({"data":{"credits":0.5}})");
  ASSERT_TRUE(mark("auphonic-key-check"));
  act(&library_view::LibraryView::auphonic_check);
  h_.with([](Editor& e) {
    EXPECT_EQ(e.library_view.generate.auphonic.works, true);
    EXPECT_TRUE(e.library_view.generate.auphonic.message.value_or("").starts_with("Key works: "))
        << *e.library_view.generate.auphonic.message;
  });
  act(&library_view::LibraryView::auphonic_remove);
  // Removal clears the verdict and the message too, giving the same line as before any key was
  // saved.
  h_.with([](Editor& e) { EXPECT_EQ(e.library_view.generate.auphonic.describe(), "auphonic-key missing works - -"); });
}

}  // namespace
}  // namespace corvelin::app::editor
