// The script vault panel's operations over a vault in a scratch folder and a test window: typed text reaching
// the file only after the window task saw a second's pause (or at once when another script is chosen), the
// echo guard between the box and the vault, "recordScript" following saved scripts only, a new script's first
// keystroke, an earlier product's script copied on typing, renames kept, abandoned and refused, the delete
// question, and the recovered text saved or discarded.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/shell/testing/qt_application.h"
#include "core/files/read_whole_file.h"
#include "format/script/local_script_storage.h"
#include "format/script/script.h"
#include "ui/window/window.h"
#include "ui/window/window_list.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using format::Script;
using format::Uuid;
using Cx = ui::Context<Editor>;

const Uuid kFirst = *Uuid::parse("11111111-0000-4000-8000-000000000001");
const Uuid kSecond = *Uuid::parse("22222222-0000-4000-8000-000000000002");
const Uuid kHub = *Uuid::parse("AAAAAAAA-0000-4000-8000-00000000000A");

class ScriptVault : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    root_ = h_.home().root() / "vault-test";
    fs::create_directories(hub());
    put(kFirst, "Intro", "one\n---\ntwo");
    put(kSecond, "Outro", "bye");
    std::ofstream(hub() / (kHub.text() + ".json")) << fmt::format(
        R"({{"GUID":"{}","friendlyName":"Hub_Talk","chapters":["from the hub"],"index":4}})", kHub.text());
    h_.start();
    h_.with([&](Editor& e) {
      e.scripts = scripts::ScriptLibrary::create(vault(), hub(), [] { return Date{800'000'000.0}; });
      e.scripts.trash = root_ / "Trash";
      e.room = Room::recording;  // the window task looks for outside changes only here
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = ui::adopt_window(std::make_unique<ui::Window>(*h_.test_app().app, options, *h_.weak().upgrade()), false);
    h_.with([&](Editor& e) { e.window = window_; });
    act([](Editor& e, Cx& cx) { (void)e.script_box(cx); });
  }

  fs::path vault() const { return root_ / "Scripts"; }
  fs::path hub() const { return root_ / "Texts"; }
  fs::path file(const Uuid& id) const { return vault() / (id.text() + ".json"); }
  void put(const Uuid& id, std::string name, std::string text) {
    const format::LocalScriptStorage storage{vault(), [] { return Date{800'000'000.0}; }};
    ASSERT_TRUE(
        storage.save(Script{.id = id, .friendly_name = std::move(name), .chapters = {std::move(text)}, .index = 1}));
  }
  std::string bytes(const fs::path& path) { return read_whole_file(path).value_or(""); }

  template <class F>
  void act(F f) {
    h_.act(f);
  }
  // What a keystroke does: the box's text changes and it reports the change.
  void type(const std::string& text) {
    act([&](Editor& e, Cx&) {
      (void)e.script.editor_box->update([&](ui::TextArea& view, ui::Context<ui::TextArea>& bx) {
        view.set_value(text);
        bx.emit(ui::text_input::Change{text});
      });
    });
  }
  std::string box() {
    return h_.with(
        [](Editor& e) { return *e.script.editor_box->read([](const ui::TextArea& v) { return v.value(); }); });
  }
  std::optional<std::string> remembered() {
    return h_.with([](Editor& e) { return e.settings.recordScript; });
  }
  void choose(const Uuid& id) {
    act([&](Editor& e, Cx& cx) { e.script_choose(id.text(), cx); });
  }
  // Window task ticks over `ms`.
  void wait(int ms) {
    for (int passed = 0; passed < ms; passed += 250) {
      h_.advance(std::chrono::milliseconds(250));
      act([](Editor&, Cx&) {});
    }
  }

  testing::HeadlessEditor h_;
  fs::path root_;
  ui::WindowHandle window_;
};

TEST_F(ScriptVault, TypedTextWaitsForASecondsPauseOrTheNextChoiceAndTheBoxNeverEchoes) {
  choose(kFirst);
  EXPECT_EQ(box(), "one\n---\ntwo");
  EXPECT_EQ(remembered(), kFirst.text());
  const std::string before = bytes(file(kFirst));

  type("a");
  wait(500);
  type("ab");
  wait(750);
  EXPECT_EQ(bytes(file(kFirst)), before) << "less than a second since the last key";
  h_.with([](Editor& e) { EXPECT_EQ(e.script.synced_text, "ab"); });
  wait(500);
  EXPECT_NE(bytes(file(kFirst)).find("\"ab\""), std::string::npos) << bytes(file(kFirst));

  type("abc");
  choose(kSecond);  // the pending text is written before the switch
  EXPECT_NE(bytes(file(kFirst)).find("\"abc\""), std::string::npos);
  EXPECT_EQ(box(), "bye");
  EXPECT_EQ(remembered(), kSecond.text());

  // The open script chosen again: nothing written, but the question and the rename go.
  const std::string second = bytes(file(kSecond));
  act([&](Editor& e, Cx& cx) {
    e.script_ask_delete(kSecond, cx);
    e.script_start_rename(kSecond, *window_.get(), cx);
  });
  choose(kSecond);
  h_.with([](Editor& e) {
    EXPECT_FALSE(e.script.pending_delete);
    EXPECT_FALSE(e.script.rename);
  });
  EXPECT_EQ(bytes(file(kSecond)), second);
  EXPECT_EQ(box(), "bye");

  // A remote loaded a script behind the box's back: the next tick brings the box in line, once.
  h_.with([&](Editor& e) {
    ASSERT_TRUE(e.scripts.choose(kFirst.text()));
    e.script_sync_wanted = true;
  });
  wait(250);
  EXPECT_EQ(box(), "abc");
  h_.with([](Editor& e) { EXPECT_FALSE(e.script_sync_wanted); });
}

TEST_F(ScriptVault, ANewScriptIsRememberedOnlyOnceItsFirstKeystrokeSavedIt) {
  choose(kFirst);
  act([&](Editor& e, Cx& cx) { e.script_new(*window_.get(), cx); });
  EXPECT_EQ(box(), "");
  EXPECT_TRUE(h_.with([](Editor& e) {
                  return e.script.editor_box->read([](const ui::TextArea& v) { return v.focused(); });
                }).value_or(false));
  EXPECT_EQ(remembered(), kFirst.text()) << "a draft is no saved script";

  // New script again over the empty draft changes nothing.
  const auto draft = h_.with([](Editor& e) { return e.scripts.open->id; });
  act([&](Editor& e, Cx& cx) { e.script_new(*window_.get(), cx); });
  EXPECT_EQ(h_.with([](Editor& e) { return e.scripts.open->id; }), draft);

  type("H");
  EXPECT_EQ(remembered(), draft.text());
  ASSERT_TRUE(fs::exists(file(draft)));
  EXPECT_NE(bytes(file(draft)).find("Untitled Script"), std::string::npos);
}

TEST_F(ScriptVault, TypingIntoAnEarlierProductsScriptRemembersItsVaultCopy) {
  choose(kHub);
  EXPECT_EQ(remembered(), kHub.text());
  const std::string hub_bytes = bytes(hub() / (kHub.text() + ".json"));
  type("from the hub, edited");
  const std::optional<std::string> copy = remembered();
  ASSERT_TRUE(copy);
  EXPECT_NE(*copy, kHub.text());
  EXPECT_TRUE(fs::exists(vault() / (*copy + ".json")));
  EXPECT_EQ(bytes(hub() / (kHub.text() + ".json")), hub_bytes);
  EXPECT_EQ(box(), "from the hub, edited");
}

TEST_F(ScriptVault, RenamesAreKeptOnEnterAndAbandonedOnBlurEscapeOrABlankName) {
  choose(kFirst);
  struct Case {
    std::string typed;
    bool keep;
    std::string title;  // the stored title afterwards
  };
  const Case cases[] = {
      {"  Opening  ", true, "Opening"},
      {"Never kept", false, "Opening"},
      {"   ", true, "Opening"},
  };
  for (const Case& c : cases) {
    act([&](Editor& e, Cx& cx) { e.script_start_rename(kFirst, *window_.get(), cx); });
    h_.with([&](Editor& e) {
      ASSERT_TRUE(e.script.rename);
      (void)e.script.rename->field.update([&](ui::TextInput& v, ui::Context<ui::TextInput>&) { v.set_value(c.typed); });
    });
    act([&](Editor& e, Cx& cx) { e.script_finish_rename(c.keep, *window_.get(), cx); });
    h_.with([&](Editor& e) {
      EXPECT_FALSE(e.script.rename) << c.typed;
      EXPECT_EQ(e.scripts.mine.front().id == kFirst ? e.scripts.mine.front().friendly_name
                                                    : e.scripts.mine.back().friendly_name,
                c.title)
          << c.typed;
    });
  }
  // The field opens on the stored title, all of it selected; a finish with no rename does nothing.
  act([&](Editor& e, Cx& cx) { e.script_start_rename(kFirst, *window_.get(), cx); });
  h_.with([](Editor& e) {
    EXPECT_EQ(*e.script.rename->field.read([](const ui::TextInput& v) { return v.value(); }), "Opening");
  });
  act([&](Editor& e, Cx& cx) {
    e.script_finish_rename(false, *window_.get(), cx);
    e.script_finish_rename(true, *window_.get(), cx);
    e.script_start_rename(*Uuid::parse("99999999-0000-4000-8000-000000000009"), *window_.get(), cx);
  });
  h_.with([](Editor& e) { EXPECT_FALSE(e.script.rename); });
}

TEST_F(ScriptVault, DeletingAsksFirstAndLeavesNothingOpen) {
  choose(kSecond);
  act([&](Editor& e, Cx& cx) {
    e.script_ask_delete(kSecond, cx);
    e.script_cancel_delete(cx);
  });
  EXPECT_TRUE(fs::exists(file(kSecond)));
  act([&](Editor& e, Cx& cx) { e.script_ask_delete(kSecond, cx); });
  EXPECT_EQ(h_.with([](Editor& e) { return e.script.pending_delete; }), kSecond);
  act([&](Editor& e, Cx& cx) { e.script_confirm_delete(kSecond, cx); });
  EXPECT_FALSE(fs::exists(file(kSecond)));
  h_.with([](Editor& e) {
    EXPECT_FALSE(e.scripts.open);
    EXPECT_FALSE(e.script.pending_delete);
  });
  EXPECT_EQ(box(), "");
  EXPECT_EQ(remembered(), std::nullopt);
}

TEST_F(ScriptVault, RecoveredTextStaysUntilSavedAsNewOrDiscarded) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved as new" : "discarded");
    put(kFirst, "Intro", "one");
    h_.with([](Editor& e) { e.scripts.reload(); });
    choose(kFirst);
    type("unsaved words");
    fs::remove(file(kFirst));
    wait(1250);  // the window task finds the file gone while the text is unsaved
    ASSERT_TRUE(h_.with([](Editor& e) { return e.scripts.open && e.scripts.open->lost; }));
    choose(kSecond);
    act([&](Editor& e, Cx& cx) { e.script_new(*window_.get(), cx); });
    EXPECT_EQ(box(), "unsaved words") << "no switch away from recovered text";

    if (save) {
      act([](Editor& e, Cx& cx) { e.script_save_recovered("Intro", cx); });
      h_.with([](Editor& e) {
        ASSERT_TRUE(e.scripts.open);
        EXPECT_FALSE(e.scripts.open->lost);
        EXPECT_EQ(e.settings.recordScript, e.scripts.open->id.text());
        EXPECT_EQ(e.scripts.open_name(), "Intro (Recovered)");
      });
      EXPECT_EQ(box(), "unsaved words");
    } else {
      act([](Editor& e, Cx& cx) { e.script_discard_recovered(cx); });
      h_.with([](Editor& e) { EXPECT_FALSE(e.scripts.open); });
      EXPECT_EQ(box(), "");
      EXPECT_EQ(remembered(), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace corvelin::app::editor
