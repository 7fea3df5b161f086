// Window goldens of the library's sheets over the start view, at scales 1 and 2: the Save as Template sheet
// with two fields (one kept), the New project sheet with two kit cards (one chosen, one whose colours don't
// read), and the template rename sheet showing a refusal.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

std::string goldens() { return (checkout::source() / "src/app/library_view/goldens").string(); }

class LibrarySheetsGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
  void SetUp() override {
    h_.home().set("SV_ENGINE_ASSETS_ROOT", (h_.home().root() / "assets").string());
    h_.start();
    h_.with([](Editor& e) {
      e.show_first_run = false;
      e.library_override = "/nowhere/Library";  // the scratch home's path changes from run to run
      e.refresh_library();
    });
  }
  HeadlessEditor h_;
};

TEST_F(LibrarySheetsGolden, SaveAsTemplateWithTwoFields) {
  h_.with([](Editor& e) {
    library_view::SaveSheet sheet;
    sheet.clip = "clip_4";
    sheet.name = "Lower third";
    sheet.candidates = {{"text-1", "Name", "text", "Ada Lovelace"}, {"colour-1", "Accent", "colour", "#E34611"}};
    sheet.kit_name = "Acme";
    sheet.kept = {"text-1"};
    e.library_view.templates.save_sheet = std::move(sheet);
  });
  testing::expect_window_goldens(h_, goldens(), "tplsave_sheet");
}

TEST_F(LibrarySheetsGolden, NewProjectWithTwoKitCards) {
  h_.with([](Editor& e) {
    library::NewProjectSheet& sheet = e.library_view.new_project.sheet;
    sheet.open = true;
    kit_editor::KitRow acme;
    acme.id = "acme-1";
    acme.name = "Acme";
    acme.version = 2;
    acme.accent = "#F0562A";
    acme.background = "#1B2440";
    kit_editor::KitRow odd;
    odd.id = "odd-2";
    odd.name = "A kit with a name too long for its card";
    odd.version = 1;
    odd.accent = "not a colour";
    odd.background = "";
    sheet.kits = {acme, odd};
    sheet.voice_kits = {"acme-1"};
    sheet.kit = "acme-1";
    e.library_view.new_project.title_input = std::make_shared<ui::TextField>(false, "Launch talk");
  });
  testing::expect_window_goldens(h_, goldens(), "new_project_sheet");
}

TEST_F(LibrarySheetsGolden, TemplateRenameWithARefusal) {
  h_.with([](Editor& e) {
    e.library_view.templates.renaming =
        library_view::TemplateRenaming{"my/intro", "Intro", nullptr, "A template's name is one line, without slashes."};
  });
  testing::expect_window_goldens(h_, goldens(), "tplrename_refusal");
}

}  // namespace
}  // namespace corvelin::app::editor
