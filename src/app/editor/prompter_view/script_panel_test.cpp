// The script vault panel drawn in the Recording room's rack: what the picker, the list and the body show with
// no script, a saved one, a draft, a Revazi Zav script with and without its vault copy and a recovered text;
// chapter rows that only react while the prompter runs; and window goldens of the panel.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/assets.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "format/script/local_script_storage.h"
#include "format/script/script.h"
#include "record/session/devices.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::script_panel_tests {
namespace {

namespace fs = std::filesystem;
namespace session = ::corvelin::record::session;
using format::Script;
using format::Uuid;
using record::Device;
using record::Permission;
using testing::HeadlessEditor;

// kHub is the id of the script in the hub folder. kCopy is the id of a vault script whose
// camera_hub_guid names kHub, which is what links the two.
const Uuid kTalk = *Uuid::parse("11111111-0000-4000-8000-000000000001");
const Uuid kEmpty = *Uuid::parse("22222222-0000-4000-8000-000000000002");
const Uuid kHub = *Uuid::parse("AAAAAAAA-0000-4000-8000-00000000000A");
const Uuid kCopy = *Uuid::parse("33333333-0000-4000-8000-000000000003");

// Answers each permission question at once with a fixed value, so the room can be drawn without
// asking the system.
class Allowed final : public record::Access {
 public:
  Permission status(Device) override { return Permission::allowed; }
  Permission request(Device, std::chrono::seconds) override { return Permission::allowed; }
  std::optional<bool> audio_only_listed() override { return false; }
};

// Starts a headless editor on folders of its own, opens the Recording room on the script tab and
// draws it in a real window. Tests then look only at the marks the draw left behind, and click at
// the centre of those marks.
class ScriptPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    root_ = h.home().root() / "panel-test";
    // The application's icons for the header and the picker, gone again after the test.
    ui::set_asset_source(std::make_shared<Assets>());
    ui::clear_icon_cache();
  }

  // The vault holds `mine`; Revazi Zav's folder exists when `hub` is set, holding one script when it is true.
  void start(const std::vector<Script>& mine, std::optional<bool> hub) {
    fs::create_directories(vault());
    // A fixed clock, here and in the library below, keeps dates the same from run to run.
    const format::LocalScriptStorage storage{vault(), [] { return Date{800'000'000.0}; }};
    for (const Script& s : mine) {
      // A script with a hub id goes through save_linked, which takes that id as well; the plain
      // save is for the rest.
      ASSERT_TRUE(s.camera_hub_guid ? storage.save_linked(s, *s.camera_hub_guid) : storage.save(s));
    }
    // Three cases: nullopt leaves the folder out, false makes it empty, and true puts one script
    // in it.
    if (hub) {
      fs::create_directories(hub_folder());
      if (*hub) {
        std::ofstream(hub_folder() / (kHub.text() + ".json")) << fmt::format(
            R"({{"GUID":"{}","friendlyName":"Hub_Talk","chapters":["from the hub"],"index":4}})", kHub.text());
      }
    }
    h.start();
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      // Replaces the editor's own library with one on the test's folders. The trash is redirected
      // right after, so a confirmed delete also stays under the test's root.
      e.scripts = scripts::ScriptLibrary::create(vault(), hub_folder(), [] { return Date{800'000'000.0}; });
      e.scripts.trash = root_ / "Trash";
      // Devices, screen, camera and first-run questions are all given fixed answers, so the room
      // doesn't depend on the machine it runs on.
      e.rec_room.lister = [](const session::Listing&) { return session::Devices{}; };
      e.room_devices.access = std::make_shared<Allowed>();
      e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
      e.record.choice.camera = session::device_choice::None{};
      e.settings.permissionsWalkShown = true;
      e.show_first_run = false;
      e.room = Room::recording;
      e.rec_room.level = record::ControlLevel::full;
      e.rec_room.rack_tab = record::RackTab::script;
      e.record_list(cx);
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = testing::kGoldenWindow;
    w = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw();
  }
  // The window goes first, as it draws the editor; then the prompter is stopped, and last the
  // icons are taken away so that later tests don't inherit them.
  void TearDown() override {
    w.reset();
    h.with([](Editor& e) { e.prompter.room.stop(); });
    ui::set_asset_source(nullptr);
    ui::clear_icon_cache();
  }

  fs::path vault() const { return root_ / "Scripts"; }
  fs::path hub_folder() const { return root_ / "Texts"; }

  // Marks are cleared first, so any found afterwards come from these draws and not from an earlier
  // state of the panel. The second draw follows an empty update of the editor, and the marks are
  // not cleared in between.
  void draw() {
    h.with([](Editor& e) { e.marks->clear(); });
    (void)w->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)w->draw_now();
  }
  bool marked(const std::string& name) {
    return h.with([&](Editor& e) { return e.marks->contains(name); });
  }
  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    // A missing mark fails the test but returns only from this helper; the test's remaining lines
    // still run.
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)w->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)w->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)w->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw();
  }
  // Goes straight to the editor, so it works for a script whose row isn't drawn. A test that is
  // about the row itself uses click.
  void choose(const Uuid& id) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.script_choose(id.text(), cx); });
    draw();
  }
  void expect_marks(const std::vector<const char*>& shown, const std::vector<const char*>& hidden,
                    const std::string& what) {
    for (const char* id : shown) EXPECT_TRUE(marked(id)) << id << " " << what;
    for (const char* id : hidden) EXPECT_FALSE(marked(id)) << id << " " << what;
  }
  void golden(const std::string& name) {
    draw();
    testing::expect_mark_goldens(h, *w, "rec-script",
                                 (checkout::source() / "src/app/editor/prompter_view/goldens").string(), name);
  }

  HeadlessEditor h;
  std::unique_ptr<ui::Window> w;
  fs::path root_;
};

Script saved(const Uuid& id, std::string name, std::vector<std::string> chapters) {
  return Script{.id = id, .friendly_name = std::move(name), .chapters = std::move(chapters), .index = 1};
}

TEST_F(ScriptPanel, NoScriptOpenShowsTheListAndOnlyTheNewButton) {
  start({}, false);
  // The flag is set to closed on purpose: the list must show all the same while nothing is open.
  h.with([](Editor& e) { e.script_list_open = false; });
  draw();
  expect_marks({"script-new", "script-picker", "script-facts", "script-list"},
               {"script-rename", "script-delete", "script-row-0", "script-chapter-0", "script-editor"}, "no script");
  golden("script_panel_empty");
}

TEST_F(ScriptPanel, TheRevaziZavSectionFollowsItsFolder) {
  start({saved(kTalk, "Talk", {"Hello"})}, true);
  expect_marks({"script-row-0", "script-hub-0"}, {"script-row-1", "script-hub-1"}, "hub present");
  click("script-hub-0");
  // Read only without a copy: the box stays editable (a first edit copies it) and there is nothing to rename.
  expect_marks({"script-editor", "script-chapter-0"}, {"script-rename", "script-delete", "script-open-copy"}, "hub");
}

TEST_F(ScriptPanel, ARevaziZavScriptWithItsCopyOffersTheCopy) {
  Script copy = saved(kCopy, "My_Talk", {"mine"});
  copy.camera_hub_guid = kHub.text();
  start({copy}, true);
  choose(kHub);
  ASSERT_TRUE(marked("script-open-copy"));
  // The box is read only here and not disabled; disabling is kept for a recovered text.
  EXPECT_TRUE(h.with([](Editor& e) {
    return *e.script.editor_box->read([](const ui::TextArea& view) { return view.disabled(); });
  }) == false);
  click("script-open-copy");
  EXPECT_EQ(h.with([](Editor& e) { return e.scripts.open->id; }), kCopy);
  expect_marks({"script-rename", "script-delete"}, {"script-open-copy"}, "the copy");
}

TEST_F(ScriptPanel, ASavedScriptWithChaptersAndThePicker) {
  start({saved(kTalk, "Talk", {"Intro", "Body"}), saved(kEmpty, "Blank", {""})}, false);
  choose(kTalk);
  // With a script open the list follows the picker.
  expect_marks({"script-rename", "script-delete", "script-chapter-0", "script-chapter-1", "script-editor"},
               {"script-list", "script-chapter-2"}, "two chapters");
  golden("script_panel_saved");
  click("script-picker");
  expect_marks({"script-list", "script-row-0", "script-row-1"}, {}, "list open");
  // Rows are numbered by their place in the vault's list, so the blank script's row is looked up
  // there and no sort order is assumed.
  const std::size_t blank_row = h.with([](Editor& e) { return e.scripts.mine[0].id == kEmpty ? 0u : 1u; });
  click(fmt::format("script-row-{}", blank_row));
  EXPECT_EQ(h.with([](Editor& e) { return e.scripts.open->id; }), kEmpty);
  // An empty text still has one chapter row, and choosing from the list doesn't close it.
  expect_marks({"script-chapter-0", "script-list"}, {"script-chapter-1"}, "empty text");
}

TEST_F(ScriptPanel, ChapterRowsReactOnlyWhileThePrompterRuns) {
  start({saved(kTalk, "Talk", {"Intro", "Body"})}, false);
  choose(kTalk);
  // The prompter isn't running, so the row has no click handler and no chapter may be left
  // pending.
  click("script-chapter-1");
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.room.pending_chapter().has_value(); }));
}

TEST_F(ScriptPanel, ANewScriptIsADraftWithoutRenameOrDelete) {
  start({saved(kTalk, "Talk", {"Intro"})}, false);
  click("script-new");
  ASSERT_TRUE(h.with([](Editor& e) { return e.scripts.open && e.scripts.open->draft_id; }));
  expect_marks({"script-new", "script-editor", "script-chapter-0"}, {"script-rename", "script-delete"}, "draft");
  golden("script_panel_new");
}

TEST_F(ScriptPanel, DeleteAsksFirstAndCancelKeepsTheScript) {
  start({saved(kTalk, "Talk", {"Intro"})}, false);
  choose(kTalk);
  click("script-delete");
  expect_marks({"script-delete-confirm", "script-delete-cancel"}, {}, "asking");
  click("script-delete-cancel");
  expect_marks({}, {"script-delete-confirm"}, "cancelled");
  // Checked between the two presses of Delete: asking and cancelling must leave the file where it
  // was.
  EXPECT_TRUE(fs::exists(vault() / (kTalk.text() + ".json")));
  click("script-delete");
  click("script-delete-confirm");
  EXPECT_FALSE(h.with([](Editor& e) { return e.scripts.open.has_value(); }));
  // With the deleted script closed, the panel falls back to the list although nobody pressed the
  // picker.
  expect_marks({"script-list"}, {"script-editor"}, "deleted");
}

TEST_F(ScriptPanel, ARecoveredTextOffersItsTwoButtonsAndADisabledBox) {
  start({saved(kTalk, "Talk", {"Intro"})}, false);
  choose(kTalk);
  // The state is set by hand instead of removing the file, so the test covers only what the panel
  // shows for a lost script and not how the loss is noticed.
  h.act([](Editor& e, ui::Context<Editor>&) {
    e.scripts.open->lost = true;
    e.scripts.open->dirty = true;
    e.scripts.open->notice = "The script's file was deleted by another app. Your text is still here.";
  });
  draw();
  expect_marks({"script-recover-save", "script-recover-discard", "script-notice"}, {}, "recovered");
  EXPECT_TRUE(h.with(
      [](Editor& e) { return *e.script.editor_box->read([](const ui::TextArea& view) { return view.disabled(); }); }));
  golden("script_panel_recovered");
}

}  // namespace
}  // namespace corvelin::app::editor::script_panel_tests
