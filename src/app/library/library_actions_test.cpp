/*
 * Checks the project actions, mostly against real package folders in a scratch home: a test builds
 * packages with Library, runs an action, then reads project.json and the engine's copy back to see
 * what was stored. The read-back helpers turn an unreadable file into a test failure or a marker
 * text, so a broken package shows up in the results. Refused and failed actions are also checked
 * for what they leave on disk. Several tests are one sequence over a shared library, where later
 * expectations depend on what earlier steps left, so their statements can't be reordered freely.
 */
#include "app/library/library_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/session/session_lock.h"
#include "api/testing/child_lock_holder.h"
#include "core/files/testing/scratch_home.h"
#include "core/files/twin_layout.h"
#include "core/project_store/project_file.h"
#include "format/package/prompter_project.h"

namespace corvelin::app::library {
namespace {

namespace fs = std::filesystem;

// Three parts joined by spaced em dashes: a date with six digits, a title, and eight hex digits.
// Tests that expect the stamp and id to survive a rename rely on this exact shape.
const std::string kStamped = "2024-05-06 143015 \u2014 Take One \u2014 3fa9c2d1";

// Makes the missing parent folders first, since a stream opens no file in a folder that isn't
// there. An existing file is truncated, which is how tests spoil an engine project. The temporary
// stream closes at the end of its statement, so the text is written out before the caller goes on.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A package as the library makes them: project.json with the title and a twin carrying the three
// "sv." keys.
struct Library {
  // Must stay declared before `folder`, whose initializer calls home.root(): members are
  // initialized in declaration order.
  ScratchHome home{"library-actions"};
  fs::path folder = home.root() / "Projects";

  Library() { fs::create_directories(folder); }

  // Every package gets the same fixed id, so a test can compare against the literal to tell a kept
  // identity from a new one. With `twin` false only project.json is written.
  fs::path package(const std::string& base, const std::string& title, bool twin = true) const {
    const fs::path path = folder / (base + ".scrivala");
    format::PrompterProjectMetadata metadata{.id = *format::Uuid::parse("11111111-2222-4333-8444-555555555555"),
                                             .title = title};
    EXPECT_TRUE(format::PrompterProjectStore::write(metadata, path));
    if (twin) {
      Project project = Project::standard(title);
      // Replaces whatever metadata the standard project came with. The title, package and id
      // values agree with project.json and the folder name at the start, so a later mismatch comes
      // from the action under test.
      project.metadata = {{"sv.title", title},
                          {"sv.package", path.filename().string()},
                          {"sv.projectID", metadata.id.text()},
                          {"sv.importer", "6"}};
      fs::create_directories(path / "engine");
      EXPECT_TRUE(ProjectFile::save(project, 3, TwinLayout::project_url_in_package(path)));
    }
    return path;
  }
};

// A failed load is recorded as a test failure with the loader's error and yields an empty project,
// so the result is never dereferenced without a value.
Project engine_copy(const fs::path& package) {
  auto loaded = ProjectFile::load(TwinLayout::project_url_in_package(package));
  EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
  return loaded ? loaded->first : Project{};
}

// The marker differs from the titles the tests expect, so a project.json that can't be read fails
// the comparison.
std::string stored_title(const fs::path& package) {
  const auto metadata = format::PrompterProjectStore::load_metadata(package);
  return metadata ? metadata->title : "<unreadable>";
}

// Trimming comes before the other rules: " \t\n " counts as empty, not as holding a tab, and so do
// the no-break and em spaces. The accented case is 121 bytes but 120 characters, so it passes. The
// NUL case gives its length, 10, because a plain literal would stop at "nul". A byte that is not
// UTF-8 is no problem.
TEST(LibraryActions, NameRules) {
  const std::string longest(120, 'a');
  const struct {
    std::string name;
    std::optional<std::string> problem;
  } cases[] = {
      {"  Launch Talk  ", std::nullopt},
      {"A/B: C", std::nullopt},  // the folder name is cleaned, the title keeps them
      {" \t\n ", "A project needs a name."},
      {"\u00a0\u2003", "A project needs a name."},
      {".hidden", "A name can't start with a full stop."},
      {"..", "A name can't start with a full stop."},
      {"  .trimmed first", "A name can't start with a full stop."},
      {longest, std::nullopt},
      {longest + "a", "That name is too long: 120 characters at most."},
      {"\xc3\xa9" + std::string(119, 'e'), std::nullopt},  // characters, not bytes
      {"one\ttwo", "A name can't hold a line break or a tab."},
      {"one\u0085two", "A name can't hold a line break or a tab."},
      {"one\x7ftwo", "A name can't hold a line break or a tab."},
      {std::string("nul\0inside", 10), "A name can't hold a line break or a tab."},
      {"bad \xff bytes", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(name_problem(c.name), c.problem) << c.name;
}

TEST(LibraryActions, RenamedFolderKeepsASessionNamesStampAndId) {
  const struct {
    std::string current, title, expected;
  } cases[] = {
      {kStamped, "Launch", "2024-05-06 143015 \u2014 Launch \u2014 3fa9c2d1"},
      {kStamped, "A/B", "2024-05-06 143015 \u2014 A-B \u2014 3fa9c2d1"},
      {"Old Talk", "New: Talk", "New- Talk"},
      {"2024-05-06 143015 \u2014 Talk", "Launch", "Launch"},                  // two parts only
      {"2024-05-06 143015 \u2014 Talk \u2014 3fa9c2dZ", "Launch", "Launch"},  // not an id
      {"2024-05-06 14301 \u2014 Talk \u2014 3fa9c2d1", "Launch", "Launch"},   // not a stamp
      {"2024-05-06 143015 \u2014 A \u2014 B \u2014 3FA9C2D1", "C", "2024-05-06 143015 \u2014 C \u2014 3FA9C2D1"},
  };
  for (const auto& c : cases) EXPECT_EQ(renamed_folder(c.current, c.title), c.expected) << c.current;
}

TEST(LibraryActions, RenameWritesBothTitlesThenMovesTheFolder) {
  Library library;
  const fs::path talk = library.package(kStamped, "Take One");
  auto renamed = rename_project(talk, "  Launch  ");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->filename(), "2024-05-06 143015 \u2014 Launch \u2014 3fa9c2d1.scrivala");
  EXPECT_FALSE(fs::exists(talk));
  EXPECT_EQ(stored_title(*renamed), "Launch");
  const Project project = engine_copy(*renamed);
  EXPECT_EQ(project.name, "Launch");
  EXPECT_EQ(project.metadata.at("sv.title"), "Launch");
  EXPECT_EQ(project.metadata.at("sv.package"), renamed->filename().string());
  EXPECT_EQ(project.metadata.at("sv.projectID"), "11111111-2222-4333-8444-555555555555");
  EXPECT_FALSE(project.metadata.contains("sv.other"));
}

TEST(LibraryActions, RenameCases) {
  Library library;
  const fs::path talk = library.package("talk", "talk");
  library.package("Other", "Second Take");
  write_text(library.folder / "Busy.scrivala", "a plain file takes the name too");

  // Only the case changes: the folder follows, the project does not clash with itself.
  auto cased = rename_project(talk, "Talk");
  // Stops the test here on failure, since the steps below all work on the renamed path.
  ASSERT_TRUE(cased) << cased.error();
  EXPECT_EQ(cased->filename(), "Talk.scrivala");
  EXPECT_EQ(stored_title(*cased), "Talk");

  const struct {
    std::string name, error;
  } refusals[] = {
      {"second TAKE", "There's already a project called \"second TAKE\" here."},  // another title, any case
      {"busy", "There's already a project called \"busy\" here."},                // a file of that name
      {"", "A project needs a name."},
  };
  // "second TAKE" clashes with a title whose folder is called Other, and "busy" with a file name
  // that no title matches, so titles and file names are both looked at. The stored title is read
  // after each refusal because the same package serves the next one.
  for (const auto& r : refusals) {
    auto refused = rename_project(*cased, r.name);
    ASSERT_FALSE(refused) << r.name;
    EXPECT_EQ(refused.error(), r.error);
    EXPECT_EQ(stored_title(*cased), "Talk") << "nothing written for " << r.name;
  }

  // Title and folder name part here: the title keeps the colon, the folder gets a hyphen in its
  // place.
  auto colon = rename_project(*cased, "A:B");
  ASSERT_TRUE(colon) << colon.error();
  EXPECT_EQ(colon->filename(), "A-B.scrivala");
  EXPECT_EQ(stored_title(*colon), "A:B");

  auto gone = rename_project(library.folder / "Missing.scrivala", "Anything");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), (library.folder / "Missing.scrivala").string() + " isn't a project any more.");
}

// Either half of a package is enough for a rename: first project.json without an engine project,
// then an engine project without project.json.
TEST(LibraryActions, RenameWithoutProjectJsonOrTwin) {
  Library library;
  const fs::path bare = library.package("Bare", "Bare", false);
  auto renamed = rename_project(bare, "Plain");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(stored_title(*renamed), "Plain");

  const fs::path twin_only = library.package("Twin", "Twin");
  fs::remove(twin_only / "project.json");
  auto moved = rename_project(twin_only, "Engine Only");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(engine_copy(*moved).name, "Engine Only");
  EXPECT_EQ(title_of(*moved), "Engine Only") << "no project.json: the folder's name";
}

TEST(LibraryActions, ARenameThatFailsPutsTheFirstWriteBackAndKeepsTheFolder) {
  Library library;
  const fs::path talk = library.package("Talk", "Talk");
  // Leaves project.json valid and spoils only the engine's copy, so the rename fails on that side
  // and project.json must still read "Talk" afterwards.
  write_text(TwinLayout::project_url_in_package(talk), "{ not a project");
  auto refused = rename_project(talk, "Launch");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(fs::exists(talk));
  EXPECT_FALSE(fs::exists(library.folder / "Launch.scrivala"));
  EXPECT_EQ(stored_title(talk), "Talk");
}

TEST(LibraryActions, AProjectHeldByAnotherProcessIsRefused) {
  Library library;
  const fs::path talk = library.package("Talk", "Talk");
  EXPECT_EQ(held_elsewhere(talk), std::nullopt);
  // The holder has to be a child process, because a lock held by this process would not count as
  // held elsewhere.
  auto holder = test_lock_holder::hold_in_child(TwinLayout::project_url_in_package(talk), SessionOwner::app);
  ASSERT_TRUE(holder.holding);
  const std::string expected =
      "Talk is open in another app (process " + std::to_string(holder.pid) + "). Close it there first.";
  EXPECT_EQ(held_elsewhere(talk), expected);
  auto refused = rename_project(talk, "Launch");
  // Released before the assertions, since a failing ASSERT returns from the test at once.
  holder.release();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), expected);
  EXPECT_EQ(stored_title(talk), "Talk");
}

// The folders are called A and B, so only their titles can take a name. "TALK COPY" rules out
// "Talk copy", "Talk copy 2" rules out the next, and 3 is the first free number.
TEST(LibraryActions, CopyTitlesCountOnPastTakenOnesInAnyCase) {
  Library library;
  EXPECT_EQ(copy_title(library.folder, "Talk"), "Talk copy");
  library.package("A", "TALK COPY");
  library.package("B", "Talk copy 2");
  EXPECT_EQ(copy_title(library.folder, "Talk"), "Talk copy 3");
}

TEST(LibraryActions, DuplicateCopiesEverythingWithNewIdentityAndNoLock) {
  Library library;
  const fs::path talk = library.package(kStamped, "Take One");
  write_text(talk / "recordings" / "rec-001" / "camera.mov", "movie bytes");
  fs::create_symlink("recordings/rec-001/camera.mov", talk / "latest.mov");
  fs::create_symlink("/etc/hostname", talk / "outside");
  // Claimed by this process, so the duplicate is not refused, yet a lock file is there in the
  // source for the copy to leave out.
  auto lock = claim_lock(TwinLayout::project_url_in_package(talk), SessionOwner::app);
  ASSERT_TRUE(lock);

  auto copy = duplicate(talk);
  ASSERT_TRUE(copy) << copy.error();
  const std::string name = copy->filename().string();
  EXPECT_TRUE(name.starts_with("2024-05-06 143015 \u2014 Take One copy \u2014 ")) << name;
  EXPECT_NE(name, "2024-05-06 143015 \u2014 Take One copy \u2014 3fa9c2d1.scrivala") << "a new short id";

  std::ifstream movie(*copy / "recordings" / "rec-001" / "camera.mov");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(movie), {}), "movie bytes");
  EXPECT_TRUE(fs::is_symlink(*copy / "latest.mov"));
  // Compares the link's stored target, so the result doesn't depend on whether that file exists on
  // the machine.
  EXPECT_EQ(fs::read_symlink(*copy / "outside"), "/etc/hostname") << "a link stays a link";
  EXPECT_FALSE(fs::exists(lock_url(TwinLayout::project_url_in_package(*copy))));
  EXPECT_TRUE(fs::exists(lock_url(TwinLayout::project_url_in_package(talk)))) << "the original keeps its lock";

  const auto metadata = format::PrompterProjectStore::load_metadata(*copy);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->title, "Take One copy");
  EXPECT_NE(metadata->id.text(), "11111111-2222-4333-8444-555555555555");
  // The engine project gets an id of its own, separate from the package id, which must match
  // between project.json and sv.projectID.
  const Project original = engine_copy(talk), copied = engine_copy(*copy);
  EXPECT_NE(copied.id, original.id);
  EXPECT_EQ(copied.metadata.at("sv.projectID"), metadata->id.text());
  EXPECT_EQ(copied.metadata.at("sv.package"), name);
  EXPECT_EQ(original.name, "Take One");
  lock->release();
}

TEST(LibraryActions, DuplicateNumbersPlainNamesAndLeavesNothingWhenItFails) {
  Library library;
  const fs::path talk = library.package("Talk", "Talk");
  auto first = duplicate(talk);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filename(), "Talk copy.scrivala");
  // A near miss that must not count as taken: the first copy holds "Talk copy", so the next
  // candidate is "Talk copy 2", which this longer name leaves free.
  fs::create_directories(library.folder / "Talk copy 2 2.scrivala");
  auto second = duplicate(talk);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->filename(), "Talk copy 2.scrivala");
  EXPECT_EQ(stored_title(*second), "Talk copy 2");

  write_text(TwinLayout::project_url_in_package(talk), "{ not a project");
  // Counting the entries catches a leftover under whatever name it was given. The count after the
  // failure needs a fresh iterator, because a directory iterator can be walked only once.
  const auto before = std::distance(fs::directory_iterator(library.folder), fs::directory_iterator());
  auto failed = duplicate(talk);
  ASSERT_FALSE(failed);
  EXPECT_EQ(std::distance(fs::directory_iterator(library.folder), fs::directory_iterator()), before)
      << "the half-made copy is removed";
}

// The strips pile up from step to step, each new one outranking the last. The pictures are empty
// files, so the choice rests on names and on the source path in entry.json. At the end the
// camera's only picture beats the screen's second one: the kind of recording counts before the
// picture's position.
TEST(LibraryActions, PosterPrefersCameraThenScreenAndTheSecondPicture) {
  Library library;
  const fs::path talk = library.package("Talk", "Talk");
  const fs::path strips = talk / "engine" / ".state" / "cache" / "thumbnails";
  EXPECT_EQ(thumbnail(talk), std::nullopt) << "no cache folder";
  write_text(strips / "a" / "entry.json", R"({"source": "/p/other/x.mov"})");
  write_text(strips / "a" / "t00000.jpg", "");
  EXPECT_EQ(thumbnail(talk), strips / "a" / "t00000.jpg");
  write_text(strips / "b" / "entry.json", R"({"source": "/p/screen/x.mov"})");
  write_text(strips / "b" / "t00000.jpg", "");
  write_text(strips / "b" / "t00001.jpg", "");
  EXPECT_EQ(thumbnail(talk), strips / "b" / "t00001.jpg");
  write_text(strips / "c" / "entry.json", R"({"source": "/p/camera/x.mov"})");
  EXPECT_EQ(thumbnail(talk), strips / "b" / "t00001.jpg") << "a camera entry without pictures is skipped";
  write_text(strips / "c" / "t00000.jpg", "");
  EXPECT_EQ(thumbnail(talk), strips / "c" / "t00000.jpg");
}

}  // namespace
}  // namespace corvelin::app::library
