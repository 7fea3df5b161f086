// The project library's cards and actions over packages of the test's own: the background card read and the
// dump's line, renaming with its refusals and with the open project closed and reopened, one duplicate at a
// time, and the move to the Trash of the open project into the run's own Trash folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library/library_actions.h"
#include "app/shell/testing/qt_application.h"
#include "format/testing/sv_test_package.h"
#include "ui/core/context.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessEditor;
using testing::OpenedEditor;
using testing::stderr_of;

// Drives the library through the headless editor: each test lists a package's folder as the
// library, sends menu words and commits through the view with its host, then checks the dump line,
// stderr, the disk and the editor's state. An action such as rename or trash only opens its
// question; a separate commit does the work, so the action has to come before the commit. The
// helpers share nothing but the editor passed to them.
class LibraryManage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // The library is the package's folder; its entries listed.
  static void library_of(HeadlessEditor& h, const fs::path& package) {
    // The override is the parent folder, so a package made beside this one is listed too after a
    // refresh.
    h.with([&](Editor& e) {
      e.show_first_run = false;
      e.library_override = package.parent_path();
      e.refresh_library();
    });
  }
  static void act(HeadlessEditor& h, const std::string& action, std::size_t entry = 0) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_act(entry, action, lh); });
    });
  }
  // Needs a rename sheet already open, since the sheet is dereferenced unchecked. A refused name
  // leaves it open, so this can be called again without another "rename" action. Returns what the
  // commit wrote to stderr.
  static std::string rename_to(HeadlessEditor& h, const std::string& name) {
    return stderr_of([&] {
      h.act([&](Editor& e, ui::Context<Editor>& cx) {
        e.library_view.manage.renaming->input->buffer.set_text(name);
        with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_rename_commit(lh); });
      });
    });
  }
  // Empty both when no project is open and when the open one has no host, so comparing it with a
  // path also proves that the project is open.
  static std::optional<fs::path> open_package(HeadlessEditor& h) {
    return h.with([](Editor& e) -> std::optional<fs::path> {
      const OpenProject* open = e.state.open_project();
      if (!open || !open->host) return std::nullopt;
      return open->host->package();
    });
  }
  static std::string library_line(HeadlessEditor& h) {
    return h.with([](Editor& e) { return e.library_view.library_dump(e.entries); });
  }
};

TEST_F(LibraryManage, CardsAreReadInTheBackgroundAndTheMenuRowsAct) {
  format::SVTestPackage package("Talk.scrivala");
  package.project("Launch talk", {});
  HeadlessEditor h;
  h.start();
  library_of(h, package.path());
  // Before the cards are read, the project's name in the entry shows as "-"; only the package's
  // own name is known.
  EXPECT_EQ(library_line(h), "library [Talk:-:none] menu - rename - trash - note -");
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_read_cards(lh); });
  });
  EXPECT_EQ(library_line(h), "library [Talk:Launch talk:none] menu - rename - trash - note -");

  // A row for an entry that is gone only closes the menu; an unknown word does nothing.
  h.with([](Editor& e) { e.library_view.project_menu = 0; });
  EXPECT_EQ(library_line(h), "library [Talk:Launch talk:none] menu 0 rename - trash - note -");
  // One entry is listed, so index 5 stands for a row whose package has gone: the menu closes and
  // no rename sheet opens.
  act(h, "rename", 5);
  act(h, "nothing");
  EXPECT_EQ(library_line(h), "library [Talk:Launch talk:none] menu - rename - trash - note -");

  act(h, "rename");
  // The field starts from the project's name, "Launch talk", not from the package's name, "Talk".
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage.renaming->input->buffer.text(); }), "Launch talk");
  // The single-line field holds no tab or line break; what it can hold is refused in the sheet.
  for (const std::string& name :
       {std::string(), std::string("   "), std::string(".hidden"), std::string("../x"), std::string(121, 'n')}) {
    (void)rename_to(h, name);
    // Fatal on failure, because the next check and the next round's rename both dereference the
    // sheet.
    ASSERT_TRUE(h.with([](Editor& e) { return e.library_view.manage.renaming.has_value(); })) << name;
    EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage.renaming->error; }), library::name_problem(name))
        << name;
    // Without this, a name that both the sheet and the rule accept would pass the comparison above
    // as two empty values.
    EXPECT_TRUE(library::name_problem(name).has_value()) << name;
  }
  EXPECT_TRUE(fs::exists(package.path()));
  // Only asks: the dump then shows the trash question beside the rename sheet, which is still
  // open.
  act(h, "trash");
  EXPECT_EQ(library_line(h), "library [Talk:Launch talk:none] menu - rename Talk trash Talk note -");
}

TEST_F(LibraryManage, RenamingTheOpenProjectReopensItFromTheNewPathAndRewritesTheRecents) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path old_path = opened.package().path();
  library_of(h, old_path);
  // The recents must hold something at the start, or there would be nothing for the rename to
  // rewrite.
  ASSERT_FALSE(h.with([](Editor& e) { return e.settings.recents.empty(); }));

  // A clash is refused, and the project opens again from where it was.
  fs::create_directories(old_path.parent_path() / "Launch.scrivala");
  act(h, "rename");
  const std::string refused = rename_to(h, "Launch");
  EXPECT_NE(refused.find("corvelin-app: library: rename refused: "), std::string::npos) << refused;
  EXPECT_TRUE(h.with([](Editor& e) { return e.library_view.manage.renaming->error.has_value(); }));
  EXPECT_EQ(open_package(h), old_path);
  // With the clashing folder gone, the sheet left open by the refusal takes the next name.
  fs::remove_all(old_path.parent_path() / "Launch.scrivala");

  // A slash: the package stays in its own folder.
  const std::string log = rename_to(h, "  a/b ");
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.manage.renaming.has_value(); }));
  const std::optional<fs::path> now = open_package(h);
  ASSERT_TRUE(now);
  // Were the slash taken as a path separator, "a/b" would put the package in a folder "a" below
  // this one.
  EXPECT_EQ(now->parent_path(), old_path.parent_path());
  EXPECT_FALSE(fs::exists(old_path));
  EXPECT_NE(log.find("corvelin-app: library: renamed to " + now->string()), std::string::npos) << log;
  // The shown name loses its outer spaces but keeps the slash: "  a/b " gives “a/b”.
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage_status; }), "Renamed to “a/b”.");
  const std::vector<fs::path> recents = h.with([](Editor& e) { return e.settings.recents; });
  EXPECT_NE(std::find(recents.begin(), recents.end(), *now), recents.end());
  EXPECT_EQ(std::find(recents.begin(), recents.end(), old_path), recents.end());
}

TEST_F(LibraryManage, DuplicateTwiceMakesOneCopyAndTheTrashClosesTheOpenProjectFirst) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path package = opened.package().path();
  const fs::path trash = h.home().root() / "trash";
  fs::create_directories(trash);
  // Set before the trash commit, so that the move ends in the run's own folder.
  h.home().set("CORVELIN_TRASH", trash.string());
  library_of(h, package);

  // Both requests are made inside one act, so the second comes while the first still shows as
  // duplicating.
  const std::string duplicated = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_act(0, "duplicate", lh); });
      EXPECT_EQ(e.library_view.manage_status, "Duplicating Talk…");
      with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_act(0, "duplicate", lh); });
    });
  });
  EXPECT_NE(duplicated.find("corvelin-app: library: duplicated as "), std::string::npos) << duplicated;
  // Searches again from one past the first match. If there were no match, npos + 1 wraps to 0 and
  // this would pass, so it relies on the check above.
  EXPECT_EQ(duplicated.find("duplicated as", duplicated.find("duplicated as") + 1), std::string::npos) << duplicated;
  EXPECT_EQ(h.with([](Editor& e) { return e.entries.size(); }), 2u);
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage_status; }), "Duplicated as “Talk copy”.");

  // The order of the two entries isn't assumed: if the first isn't the original package, the
  // second is.
  const std::size_t talk =
      h.with([&](Editor& e) { return e.entries[0].path == package ? std::size_t{0} : std::size_t{1}; });
  act(h, "trash", talk);
  const std::string moved = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_trash_commit(lh); });
    });
  });
  EXPECT_FALSE(h.with([](Editor& e) { return e.state.is_open(); }));
  EXPECT_NE(moved.find("corvelin-app: library: moved Talk to the Trash\n"), std::string::npos) << moved;
  EXPECT_TRUE(fs::exists(trash / "Talk.scrivala"));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage_status; }), "Moved “Talk” to the Trash.");
  const std::vector<fs::path> recents = h.with([](Editor& e) { return e.settings.recents; });
  EXPECT_EQ(std::find(recents.begin(), recents.end(), package), recents.end());
  // The one entry left is the copy.
  EXPECT_EQ(h.with([](Editor& e) { return e.entries.size(); }), 1u);
}

TEST_F(LibraryManage, ATrashThatIsAFileFailsWithASentence) {
  format::SVTestPackage package("Old.scrivala");
  package.project("Old", {});
  HeadlessEditor h;
  const fs::path file = h.home().root() / "not-a-folder";
  std::ofstream(file) << "x";
  // The Trash path names a regular file, so no package can be moved into it.
  h.home().set("CORVELIN_TRASH", file.string());
  h.start();
  library_of(h, package.path());
  act(h, "trash");
  const std::string log = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.manage_trash_commit(lh); });
    });
  });
  EXPECT_NE(log.find("corvelin-app: library: Trash failed: "), std::string::npos) << log;
  // A failed move leaves the package where it was.
  EXPECT_TRUE(fs::exists(package.path()));
  // A missing status counts as empty here, so some sentence must be shown, whatever its wording.
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.manage_status.value_or("").empty(); }));
}

}  // namespace
}  // namespace corvelin::app::editor
