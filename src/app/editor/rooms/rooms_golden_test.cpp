// The main window's three faces at 1340 × 860, scales 1 and 2, in the application's own fonts, compared
// with the goldens under src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking
// at the new pictures): the start view with two library projects and one recent, the Editing room with a
// project open and the Recording room at essentials.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/editor/window/install.h"
#include "core/testing/checkout.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

std::string rooms_goldens_folder() { return (checkout::source() / "src/app/editor/goldens").string(); }

// The application's fonts and icons, as the other goldens have them.
class RoomsGolden : public drawing::testing::GoldenCanvas {
 protected:
  static void expect_goldens(HeadlessEditor& h, const std::string& name, const std::vector<testing::Mask>& masks = {}) {
    // The rooms as a later start shows them: fresh settings would put the first-run sheet over them.
    h.with([](Editor& e) { e.show_first_run = false; });
    testing::expect_window_goldens(h, rooms_goldens_folder(), name, masks);
  }
};

TEST_F(RoomsGolden, TheStartViewWithTwoLibraryProjectsAndOneRecent) {
  HeadlessEditor h;
  const std::filesystem::path root = h.home().root();
  // Both three days old, so their age words stay the same from run to run; the newer one lists first.
  const auto three_days = std::filesystem::file_time_type::clock::now() - std::chrono::hours(72 + 6);
  for (const auto& [name, older] : {std::pair{"Quarterly Review.scrivala", 0}, std::pair{"Launch Talk.scrivala", 1}}) {
    std::filesystem::create_directories(root / "library" / name);
    std::filesystem::last_write_time(root / "library" / name, three_days - std::chrono::hours(older));
  }
  h.start();
  // The heading shows the library folder as given: a path relative to the scratch home reads the same in
  // every run, where the home's own name does not.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root);
  h.with([&](Editor& e) {
    e.library_override = "library";
    e.settings.recents = {root / "library" / "Launch Talk.scrivala"};
    e.refresh_library();
  });
  expect_goldens(h, "start_view");
  std::filesystem::current_path(before);
}

TEST_F(RoomsGolden, TheEditingRoomWithAProjectOpen) {
  OpenedEditor opened;
  // The status bar's port is the engine service's, new every run: the line is masked beside the rail.
  expect_goldens(opened.h(), "editing_room", {testing::kStatusBarMask});
}

TEST_F(RoomsGolden, TheRecordingRoomAtEssentials) {
  OpenedEditor opened;
  opened.h().with([](Editor& e) { e.room = Room::recording; });
  expect_goldens(opened.h(), "recording_room");
}

// The top bar's menu button open at the Edit menu, with the program's keys beside its entries: Undo and Redo
// greyed with no step to take.
TEST_F(RoomsGolden, TheMenuButtonAtTheEditMenu) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  ASSERT_TRUE(install(*h.test_app().app));
  h.with([](Editor& e) {
    e.show_first_run = false;
    e.menus_open = true;
    e.menus_shown = 2;
  });
  ui::Window window = testing::golden_window(h);
  testing::settle(h, window);
  testing::expect_mark_goldens(h, window, "app-menu-list", rooms_goldens_folder(), "menu_button_edit");
}

}  // namespace
}  // namespace corvelin::app::editor
