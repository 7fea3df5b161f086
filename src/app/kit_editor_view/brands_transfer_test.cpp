/*
 * Drives the import and export methods of the Brands tab in a headless editor, with a fake prompt
 * that answers from a queue. Each test queues its answers, calls the method inside act, and then
 * reads the editor's brands state, the prompt's record of what was asked and the files on disk.
 * The editor and the fixture's library use the same scratch folder, so a kit written by one is
 * seen by the other.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "api/kits/kit_export.h"
#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/testing/headless_editor.h"
#include "app/kit_editor/brands_ui.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT because the ASSERT macros can't be used in a function that returns a value; a failed
// write gives an empty id.
std::string written_kit(const KitLibrary& library, std::string name) {
  KitDraft draft;
  draft.name = std::move(name);
  auto written = library.write(draft, std::nullopt);
  EXPECT_TRUE(written) << written.error().message;
  return written ? written->manifest.id : std::string();
}

// The standard kit library is the scratch home's "assets/kits"; the prompt answers for the person.
class BrandsTransfer : public ::testing::Test {
 protected:
  // The assets folder is set and the kit written before the editor starts, so it finds both in
  // place from its first lookup.
  void SetUp() override {
    h.home().set("SV_ENGINE_ASSETS_ROOT", (root() / "assets").string());
    acme = written_kit(library, "Acme");
    h.start();
  }
  fs::path root() { return h.home().root(); }

  // Must stay declared above library, whose path is built from this member's scratch home.
  testing::HeadlessEditor h;
  KitLibrary library{h.home().root() / "assets" / "kits"};
  std::string acme;
};

TEST_F(BrandsTransfer, ImportsSeveralFilesIntoOneMessage) {
  const KitLibrary other(root() / "other");
  // Written to a second library, so that finding the kit in the standard one later proves the
  // import.
  const std::string zeta = written_kit(other, "Zeta");
  const fs::path file = root() / "Zeta.nimbrellokit";
  ASSERT_TRUE(kits::export_kit(other, zeta, 1, file));
  const fs::path junk = root() / "notes.nimbrellokit";
  std::ofstream(junk) << "not a kit";

  h.prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{file, junk}});
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    e.kit_editor.brands_import_choose(host);
  });
  ASSERT_EQ(h.prompt().asked_paths().size(), 1u);
  EXPECT_EQ(h.prompt().asked_paths().front(),
            (ui::PathPromptOptions{.files = true, .directories = false, .multiple = true, .prompt = "Import Kit"}));
  h.with([&](Editor& e) {
    EXPECT_FALSE(e.kit_editor.brands.busy);
    ASSERT_TRUE(e.kit_editor.brands.last_import);
    // The junk file was second, so the last outcome is the refusal, while the open row and the
    // message still show the first file's success.
    EXPECT_EQ(e.kit_editor.brands.last_import->outcome, "refused");
    EXPECT_EQ(e.kit_editor.brands.open_row, zeta);
    ASSERT_TRUE(e.kit_editor.brands.message);
    EXPECT_TRUE(e.kit_editor.brands.message->starts_with("Imported kit Zeta v1")) << *e.kit_editor.brands.message;
    EXPECT_NE(e.kit_editor.brands.message->find(junk.string()), std::string::npos) << *e.kit_editor.brands.message;
  });
  EXPECT_TRUE(library.manifest(zeta));

  // A cancelled prompt does nothing.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    // No answer is queued this time. The message is cleared first, so that a message found
    // afterwards could only come from this call.
    KitEditorHostOf host(e, cx);
    e.kit_editor.brands.message.reset();
    e.kit_editor.brands_import_choose(host);
  });
  h.with([](Editor& e) { EXPECT_FALSE(e.kit_editor.brands.message); });
}

TEST_F(BrandsTransfer, ExportsThroughTheSavePromptOnceAtATime) {
  const fs::path out = root() / "out" / "Acme.nimbrellokit";
  fs::create_directories(out.parent_path());
  h.prompt().queue_new_path(ui::ChosenPath{out});
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    // The sheet is set by hand because brands_export_choose takes the suggested name from its
    // plan.
    e.kit_editor.brands.export_sheet = kit_editor::ExportSheet{acme, *kits::export_plan(library, acme, std::nullopt)};
    e.kit_editor.brands_export_choose(acme, 1, host);
  });
  ASSERT_EQ(h.prompt().asked_new_paths().size(), 1u);
  // No desktop folder in the scratch home: the prompt starts in the home folder.
  EXPECT_EQ(h.prompt().asked_new_paths().front().directory, root() / "home");
  EXPECT_EQ(h.prompt().asked_new_paths().front().suggested_name, kits::proposed_file_name("Acme", 1));
  EXPECT_TRUE(fs::exists(out));
  h.with([&](Editor& e) {
    EXPECT_FALSE(e.kit_editor.brands.busy);
    EXPECT_FALSE(e.kit_editor.brands.export_sheet);
    ASSERT_TRUE(e.kit_editor.brands.message);
    EXPECT_TRUE(e.kit_editor.brands.message->starts_with("Exported Acme v1 to " + out.string()))
        << *e.kit_editor.brands.message;
  });

  // While an import or an export runs, a chosen path writes nothing.
  const fs::path second = root() / "out" / "Again.nimbrellokit";
  h.prompt().queue_new_path(ui::ChosenPath{second});
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    KitEditorHostOf host(e, cx);
    // Stands in for a running transfer. The prompt still gets its answer, and the check made after
    // it drops the path.
    e.kit_editor.brands.busy = true;
    e.kit_editor.brands_export_choose(acme, 1, host);
  });
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
}  // namespace corvelin::app::editor
