// Creating, editing, duplicating and deleting kits in a library under a temporary folder.
#include "api/kits/kit_manage.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin::kits {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder holding the library, the Trash and the projects.
// CORVELIN_TRASH is process-wide, so SetUp points it into that folder and TearDown puts the
// earlier value back.
class KitManageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs at the same time from sharing a folder; remove_all
    // then clears what an earlier run with the same id left.
    dir_ = fs::temp_directory_path() / ("corvelin-kit-manage-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    library_ = KitLibrary(dir_ / "kits");
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* trash = std::getenv("CORVELIN_TRASH")) saved_trash_ = trash;
    ::setenv("CORVELIN_TRASH", (dir_ / "trash").c_str(), 1);
  }
  void TearDown() override {
    // An unset variable is told apart from an empty one, so it ends up unset again and not set to
    // "".
    if (saved_trash_) {
      ::setenv("CORVELIN_TRASH", saved_trash_->c_str(), 1);
    } else {
      ::unsetenv("CORVELIN_TRASH");
    }
    fs::remove_all(dir_);
  }
  std::size_t kit_count() const { return library_.ids().size(); }
  KitEditResult made(std::string_view name) {
    auto result = new_kit(library_, name, std::nullopt, KitEdit{}, false);
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. On failure the caller
    // gets an empty result.
    EXPECT_TRUE(result) << result.error().message;
    return result ? *result : KitEditResult{};
  }
  // A saved project that follows the kit's newest version, recorded in the kit's uses.
  void follow(const std::string& kit, const std::string& project_name) {
    const KitVersion version = *library_.read(kit, std::nullopt);
    Project project = Project::create(project_name);
    KitRef link{
        kit, version.manifest.name, version.manifest.version, KitRef::pinned_path(kit, version.manifest.version), {},
        "",  std::nullopt};
    // This link in the saved file is what marks the project as following the kit; the record made
    // below only lets the library find the file.
    project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
    const fs::path file = dir_ / project_name / (project_name + ".vantle");
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(ProjectFile::save(project, 1, file));
    ASSERT_TRUE(library_.record_use(kit, version.manifest.version, project_name, file.string()));
  }

  fs::path dir_;
  // A placeholder on an empty path until SetUp knows dir_ and assigns the real library.
  KitLibrary library_{fs::path()};
  std::optional<std::string> saved_trash_;
};

TEST_F(KitManageTest, NewKitsAndDuplicates) {
  const auto blank = new_kit(library_, "   ", std::nullopt, KitEdit{}, false);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message, "Name the new kit (--name).");

  const auto checked = new_kit(library_, "  Harbour Blue ", std::nullopt, KitEdit{}, true);
  ASSERT_TRUE(checked) << checked.error().message;
  // A check-only run reports the bare slug, while the written kit further down has an id that goes
  // on after "harbour-".
  EXPECT_EQ(checked->kit, "harbour-blue");
  EXPECT_EQ(checked->name, "Harbour Blue");
  EXPECT_EQ(checked->folder, "");
  EXPECT_EQ(checked->version, 1);
  EXPECT_TRUE(checked->check_only);
  EXPECT_FALSE(checked->changes.empty());
  EXPECT_EQ(kit_count(), 0u);

  const KitEditResult harbour = made("  Harbour ");
  EXPECT_EQ(harbour.name, "Harbour");
  EXPECT_TRUE(harbour.kit.starts_with("harbour-"));
  EXPECT_FALSE(harbour.folder.empty());
  EXPECT_EQ(library_.read(harbour.kit, std::nullopt)->manifest.madeFrom, "the defaults");

  // Differs from the existing "Harbour" in case alone, which is enough to be refused.
  EXPECT_EQ(new_kit(library_, "harbour", std::nullopt, KitEdit{}, false).error().code, "invalid");

  KitEdit accent;
  accent.tokens["brand.accent"] = ParamValue::string("#2255DD");
  // Takes Harbour to version 2, so the copy below shows that the newest version is the base: it
  // records "v2" and carries the new accent, yet starts its own count at 1.
  ASSERT_TRUE(edit_kit(library_, harbour.kit, accent, false));
  const auto copy = new_kit(library_, "Harbour copy", std::string("Harbour"), KitEdit{}, false);
  ASSERT_TRUE(copy) << copy.error().message;
  EXPECT_EQ(copy->version, 1);
  const KitVersion copied = *library_.read(copy->kit, std::nullopt);
  EXPECT_EQ(copied.manifest.madeFrom, "a copy of Harbour v2");
  EXPECT_EQ(*copied.tokens.at("brand.accent").as_string(), "#2255DD");
  EXPECT_EQ(new_kit(library_, "Other", std::string("nobody"), KitEdit{}, false).error().code, "notFound");
}

TEST_F(KitManageTest, EditsWriteTheNextVersion) {
  const std::string kit = made("Harbour").kit;
  KitEdit accent;
  accent.tokens["brand.accent"] = ParamValue::string("#2255DD");
  ASSERT_TRUE(edit_kit(library_, kit, accent, false));
  ASSERT_TRUE(edit_kit(library_, kit, accent, false));  // version 3, nothing changed in it
  // Follows version 3, the newest so far, so the next edit has one project to leave behind.
  follow(kit, "Launch");

  EXPECT_EQ(edit_kit(library_, kit, KitEdit{}, false).error().message,
            "Nothing to change: say what, like --token brand.accent=#2255DD, --font heading=Inter, --logo <file> or "
            "--caption-preset <id>.");

  KitEdit green;
  green.tokens["brand.accent"] = ParamValue::string("#22DD55");
  // Finds the kit by name in other case, where the calls around it pass the id.
  const auto check = edit_kit(library_, "harbour", green, true);
  ASSERT_TRUE(check) << check.error().message;
  EXPECT_EQ(check->version, 4);
  // Launch is on 3 and the current version is 3, so it counts as left behind by version 4.
  EXPECT_EQ(check->projects, 1);
  EXPECT_TRUE(check->check_only);
  EXPECT_EQ(check->changes, (std::vector<std::string>{"{brand.accent} #2255DD \u2192 #22DD55"}));
  // Still the three versions from before the check; the same edit without check_only then makes
  // the fourth.
  EXPECT_EQ(library_.versions(kit).size(), 3u);

  const auto written = edit_kit(library_, kit, green, false);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written->version, 4);
  EXPECT_FALSE(written->folder.empty());
  EXPECT_EQ(library_.versions(kit).size(), 4u);

  // A rename to the same name in other case skips the name check; another kit's name is refused.
  made("Dock");
  KitEdit recase;
  // The spaces are trimmed and the new case is kept, so this saves "HARBOUR" as version 5.
  recase.name.emplace(" HARBOUR ");
  const auto recased = edit_kit(library_, kit, recase, false);
  ASSERT_TRUE(recased) << recased.error().message;
  EXPECT_EQ(recased->name, "HARBOUR");
  KitEdit taken;
  taken.name.emplace("dock");
  EXPECT_EQ(edit_kit(library_, kit, taken, false).error().code, "invalid");

  KitEdit bad;
  bad.tokens["motion.speed"] = ParamValue::number(9);
  EXPECT_EQ(edit_kit(library_, kit, bad, false).error().code, "badRequest");
  // Three versions to begin with, then the green accent and the change of case make five. The two
  // refused edits added none.
  EXPECT_EQ(library_.versions(kit).size(), 5u);
}

TEST_F(KitManageTest, DeletesMoveToTheTrash) {
  const std::string kit = made("Harbour").kit;
  follow(kit, "Launch");
  const auto one = delete_kit(library_, kit, false);
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().code, "invalid");
  EXPECT_EQ(one.error().message,
            "Launch is on kit Harbour, so it isn't deleted. They'd keep drawing from their own copies; to delete it "
            "anyway, add --force (force in MCP).");
  // A second follower switches the message to "are" and shows the names in the order they were
  // recorded.
  follow(kit, "Teaser");
  EXPECT_TRUE(delete_kit(library_, kit, false).error().message.starts_with("Launch, Teaser are on kit Harbour,"));
  EXPECT_TRUE(fs::exists(library_.kit_folder(kit)));

  // Occupies the kit's name in the Trash, so the deleted folder has to land beside it with " 2"
  // added.
  fs::create_directories(dir_ / "trash" / kit);
  const auto forced = delete_kit(library_, kit, true);
  ASSERT_TRUE(forced) << forced.error().message;
  EXPECT_EQ(forced->trash_path, (dir_ / "trash" / (kit + " 2")).string());
  EXPECT_FALSE(fs::exists(library_.kit_folder(kit)));
  // Finding kit.json here, with the library folder gone, shows the contents were moved and nothing
  // merged into the folder already there.
  EXPECT_TRUE(fs::exists(dir_ / "trash" / (kit + " 2") / "kit.json"));
  EXPECT_EQ(forced->readable_text(), "Moved kit Harbour (" + kit + ") to the Trash: " + forced->trash_path +
                                         ".\n  Launch, Teaser keep drawing from their own copies of it.");
  // The forced delete had two projects, so a copy cut down to one checks the singular "keeps".
  KitDeleteResult single = *forced;
  single.projects = {"Launch"};
  EXPECT_TRUE(single.readable_text().ends_with("\n  Launch keeps drawing from their own copies of it."));

  made("Dock");
  // No project follows Dock, so it goes without force, and the text has no second line. Deleting
  // it again fails at the name lookup.
  const auto deleted = delete_kit(library_, "Dock", false);
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_TRUE(deleted->projects.empty());
  EXPECT_EQ(deleted->readable_text().find('\n'), std::string::npos);
  EXPECT_EQ(delete_kit(library_, "Dock", false).error().code, "notFound");
}

}  // namespace
}  // namespace corvelin::kits
