/*
 * Exercises saving, loading, upgrading and backing up project files against a real folder, and the
 * pure name and path rules without one. The disk tests mostly save through save or save_keeping,
 * read the bytes back and compare them with what encode gives for a known revision, so the
 * revision number tells which save a file or backup came from. Tests about backup timing hand in
 * times counted from t0, which makes the expected names exact. The later tests put the same calls
 * under stress: threads, killed processes, symbolic links, odd paths and files above the size
 * limit.
 */
#include "core/project_store/project_file.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/read_whole_file.h"
#include "core/files/testing/process_limits.h"
#include "core/model/text_styles.h"
#include "core/project_store/project_journal.h"
#include "core/testing/quiet_fork.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Tests run with TZ=UTC: the stamp in a backup's name is the UTC time.
Date unix(double seconds) { return Date{seconds - Date::unix_offset}; }
constexpr double t0 = 1'741'338'300;  // 2025-03-07 09.05.00

// A failed read gives a marker text instead of throwing, so the comparison that follows fails and
// shows it.
std::string read_text(const fs::path& p) { return read_whole_file(p).value_or("<unreadable>"); }

// Keeps the order it is given, so comparing its result with a list also tests that backups come
// oldest first.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.filename().native());
  return out;
}

// Gives each test a folder of its own, named by process id and test name, so that test processes
// running side by side do not share files. SetUp clears the folder as well as TearDown, because a
// run that was killed leaves its folder behind and the system may hand out the same process id
// again.
class ProjectFileDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("corvelin-project-file-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// A project with one text clip, one second long, whose style equals LegacyTextStyles::defaults().
// That is the style migrate clears below schema 2, so the same project with another schema number
// shows on which side of the limit it falls.
Project text_project(std::int64_t schema) {
  Project p = Project::create("Talk");
  p.schemaVersion = schema;
  Track track;
  track.id = "trk_text0001";
  track.name = "Text";
  TextContent text;
  text.text = "Hello";
  text.style = LegacyTextStyles::defaults();
  track.clips.push_back(Clip::create(ClipContent::text(text), Time{0}, Time{Time::per_second}));
  p.videoTracks.push_back(track);
  return p;
}

// Throws when the track, the clip or the text content is missing, which ends the test as a
// failure. The reference points into the project, so the project must outlive it.
const TextContent& first_text(const Project& p) {
  return std::get<TextContent>(p.videoTracks.at(0).clips.at(0).content.value);
}

// Equality after loading also shows that the upgrade step inside load changes nothing in a freshly
// made project. The text checks pin the layout on disk: a space on both sides of the colon,
// two-space indentation and the project ahead of the revision.
TEST_F(ProjectFileDisk, SavedTextLoadsBackEqual) {
  const Project project = Project::create("Talk");
  const fs::path path = dir_ / "Talk.vantle";
  ASSERT_TRUE(ProjectFile::save(project, 42, path).has_value());

  const std::string text = read_text(path);
  EXPECT_EQ(text, ProjectFile::encode(project, 42));
  EXPECT_TRUE(text.starts_with("{\n  \"project\" : {")) << text.substr(0, 40);
  EXPECT_LT(text.find("\"project\""), text.find("\"revision\" : 42"));

  auto loaded = ProjectFile::load(path);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->first, project);
  EXPECT_EQ(loaded->second, 42);
}

TEST_F(ProjectFileDisk, LoadFailuresAreOneLineOfText) {
  // The first row holds only a schema number, one above newest_schema_version, and still gets the
  // message about a newer version rather than one about its other, absent keys. Its text is
  // migrate's error with "Invalid edit: " in front. In the bad-project row the key is put before
  // the reason, so the reader learns where decoding stopped.
  const struct {
    const char* name;
    const char* text;
    const char* error;  // nullptr: any non-empty line
  } cases[] = {
      {"newer", R"({"project":{"schemaVersion":9},"revision":1})",
       "Invalid edit: This project was saved by a newer version of the engine (schema 9)."},
      {"array", "[1]", "expected an object"},
      {"no-revision", R"({"project":{}})", nullptr},
      {"bad-project", R"({"project":[],"revision":1})", "project: expected an object"},
      {"truncated", R"({"project":{"name":"T)", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / (std::string(c.name) + ".vantle");
    std::ofstream(path) << c.text;
    auto loaded = ProjectFile::load(path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_FALSE(loaded.error().empty());
    EXPECT_EQ(loaded.error().find('\n'), std::string::npos);
    if (c.error != nullptr) {
      EXPECT_EQ(loaded.error(), c.error);
    }
  }
  // Uses the file the loop left in the folder: the project there is an empty object, yet the error
  // must name the revision. The line after it covers a path with no file at all.
  EXPECT_TRUE(ProjectFile::load(dir_ / "no-revision.vantle").error().starts_with("revision"));
  EXPECT_FALSE(ProjectFile::load(dir_ / "missing.vantle").has_value());
}

TEST(ProjectFile, MigrateUpgradesOldDocuments) {
  // Schema 1 lies below the limit of 2, so the default style is cleared and the number goes from 1
  // to 8.
  auto old = ProjectFile::migrate(text_project(1), 8);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->schemaVersion, 8);
  EXPECT_TRUE(first_text(*old).style.is_empty());

  // From schema 2 on the styles are the author's own and stay.
  auto seven = ProjectFile::migrate(text_project(7), 8);
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(seven->schemaVersion, 8);
  EXPECT_EQ(first_text(*seven).style, LegacyTextStyles::defaults());

  // 9 is above the accepted 8, so the document is refused rather than lowered to 8.
  auto newer = ProjectFile::migrate(text_project(9), 8);
  ASSERT_FALSE(newer.has_value());
  EXPECT_EQ(newer.error(), EditError::invalid("This project was saved by a newer version of the engine (schema 9)."));
}

// A preset recorded in the file is adopted or dropped as the project loads; the key never survives.
TEST_F(ProjectFileDisk, LoadingSettlesTheRecordedScenePreset) {
  // The rows cover the ways out: adopted when the project has no look, dropped because a canvas
  // look is there, dropped because the id is unknown. The first row also records the id with a
  // capital letter and expects it to be found.
  const struct {
    const char* name;
    const char* recorded;
    bool has_canvas;
    bool adopted;
  } cases[] = {
      {"no look yet", "Bubble", false, true},
      {"a canvas look already", "bubble", true, false},
      {"an unknown id", "nope", false, false},
  };
  for (const auto& c : cases) {
    Project project = Project::create("Talk");
    project.metadata["look.scenePreset"] = c.recorded;
    if (c.has_canvas) {
      // A padding set by hand stands for a look the user chose; the comparison at the end of the
      // loop fails if the preset overwrites any of it.
      project.look = ProjectLook{};
      project.look->canvas = CanvasStyle{};
      project.look->canvas->padding = 0.1;
    }
    const fs::path path = dir_ / "Talk.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, path).has_value()) << c.name;
    auto loaded = ProjectFile::load(path);
    ASSERT_TRUE(loaded.has_value()) << c.name;
    const Project& p = loaded->first;
    EXPECT_FALSE(p.metadata.contains("look.scenePreset")) << c.name;
    // A circular camera shape is the trace that the adopted preset leaves in the look. Each step
    // is tested first because look and camera are both optional, and in the unknown-id row the
    // look is absent.
    const bool circle = p.look && p.look->camera && p.look->camera->shape == LayoutShape::circle;
    EXPECT_EQ(circle, c.adopted) << c.name;
    if (!c.adopted) {
      EXPECT_EQ(p.look, project.look) << c.name;
    }
  }
}

// is_backup and backup_date are asked about the same names and must agree: a date comes back
// exactly when the name counts as a backup. If they drifted apart, thinning could meet a backup it
// cannot date.
TEST(ProjectFile, BackupNamesTable) {
  const struct {
    const char* name;
    bool backup;
    double unix_seconds;  // the date when a backup
  } cases[] = {
      {"Talk 2025-03-07 09.05.00.vantle", true, t0},
      {"Talk 2024-05-01 10.22.33.vantle", true, 1'714'558'953},
      {"Talk 2025-13-01 00.00.00.vantle", true, 1'767'225'600},  // only the shape is tested; month 13 rolls over
      {"Talk  2025-03-07 09.05.00.vantle", false, 0},            // two spaces
      {"Talk 2025-3-07 09.05.00.vantle", false, 0},              // one-digit month
      {"Talk 2025-03-07 09.05.00.VANTLE", false, 0},             // other letter case
      {"Talk 2 2025-03-07 09.05.00.vantle", false, 0},           // another project's backup
      {"talk 2025-03-07 09.05.00.vantle", false, 0},
      {"Talk.vantle", false, 0},
      {"Talk 2025-03-07 09.05.00.vantle.tmp", false, 0},
      {"Talk 2025-03-07 09:05:00.vantle", false, 0},
      {"Talk 2025-03-07T09.05.00.vantle", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProjectFile::is_backup(c.name, "Talk", "vantle"), c.backup);
    const std::optional<Date> date = ProjectFile::backup_date(c.name, "Talk", "vantle");
    ASSERT_EQ(date.has_value(), c.backup);
    if (date) {
      EXPECT_EQ(*date, unix(c.unix_seconds));
    }
  }
  // The name must hold more than the stem and extension, even when they could overlap.
  EXPECT_FALSE(ProjectFile::is_backup(" .", "", ""));

  // None of these paths need exist, since only the names are looked at. The two survivors stay in
  // the order given, 2024 before 2023, which shows that filtering does not sort; the last two
  // entries check names that have no ordinary stem.
  std::vector<fs::path> paths = {"/b/Film 2024-05-01 10.22.33.vantle",
                                 "/b/Film.vantle",
                                 "/b/Film 2024-05-01 10.22.33.vantle.tmp",
                                 "/b/film 2024-05-01 10.22.33.vantle",
                                 "/b/Film 2023-01-01 00.00.00.vantle",
                                 "/b/..",
                                 "/"};
  ProjectFile::filter_backups(paths, "Film", "vantle");
  EXPECT_EQ(paths, (std::vector<fs::path>{"/b/Film 2024-05-01 10.22.33.vantle", "/b/Film 2023-01-01 00.00.00.vantle"}));
}

TEST(ProjectFile, SidecarPathsNeverTouchTheDisk) {
  // The rows pin the edge cases of the path rules. Only the last dot splits off the extension, so
  // My.Talk stays whole; a missing or empty extension becomes vantle; a folder inside a package
  // uses .state; a bare relative name gains no leading "./"; a stem that is not valid UTF-8
  // becomes empty, leaving a file called .journal.jsonl.
  const struct {
    const char* project;
    const char* journal;
    const char* review;
    const char* extension;
  } cases[] = {
      {"/p/My.Talk.vantle", "/p/.vantle/My.Talk.journal.jsonl", "/p/.vantle/My.Talk.review.json", "vantle"},
      {"/p/Demo", "/p/.vantle/Demo.journal.jsonl", "/p/.vantle/Demo.review.json", "vantle"},
      {"/x/P.Scrivala/engine/timeline.json", "/x/P.Scrivala/engine/.state/timeline.journal.jsonl",
       "/x/P.Scrivala/engine/.state/timeline.review.json", "json"},
      {"Talk.vantle", ".vantle/Talk.journal.jsonl", ".vantle/Talk.review.json", "vantle"},
      {"/p/Talk.", "/p/.vantle/Talk.journal.jsonl", "/p/.vantle/Talk.review.json", "vantle"},
      {"/p/caf\xE9.vantle", "/p/.vantle/.journal.jsonl", "/p/.vantle/.review.json", "vantle"},
      {"/", "./.vantle/.journal.jsonl", "./.vantle/.review.json", "vantle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    // Comparing the native text checks the exact spelling; comparing paths would let a doubled
    // separator through.
    EXPECT_EQ(ProjectFile::journal_url(c.project).native(), c.journal);
    EXPECT_EQ(ProjectFile::review_url(c.project).native(), c.review);
    EXPECT_EQ(ProjectFile::backup_extension(c.project), c.extension);
  }
  EXPECT_EQ(ProjectFile::support_folder("/p/Talk.vantle").native(), "/p/.vantle");
  EXPECT_EQ(ProjectFile::history_url("/p/Talk.vantle").native(), "/p/.vantle/Talk.history.jsonl");
  EXPECT_EQ(ProjectFile::undo_history_url("/p/Talk.vantle").native(), "/p/.vantle/Talk.undo.json");
}

TEST_F(ProjectFileDisk, BackupsKeepTheirSpacingAndHoldThePreviousText) {
  const fs::path path = dir_ / "Talk.vantle";
  const Project project = Project::create("Talk");
  const fs::path backups = dir_ / ".vantle" / "backups";

  // There is no file yet, so there is nothing to copy and not even the state folder is made. A
  // backup holds the file as it was before the save, so the second save, though it writes revision
  // 2, stores revision 1.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 1, path, std::nullopt, unix(t0)).has_value());
  EXPECT_FALSE(fs::exists(dir_ / ".vantle"));

  ASSERT_TRUE(ProjectFile::save_keeping(project, 2, path, std::nullopt, unix(t0)).has_value());
  ASSERT_EQ(names(ProjectFile::backups(path)), (std::vector<std::string>{"Talk 2025-03-07 09.05.00.vantle"}));
  EXPECT_EQ(read_text(backups / "Talk 2025-03-07 09.05.00.vantle"), ProjectFile::encode(project, 1));
  EXPECT_EQ(read_text(path), ProjectFile::encode(project, 2));

  // Within a minute of the newest backup's name: no copy, nothing deleted; the file is still replaced.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 3, path, std::nullopt, unix(t0 + 59)).has_value());
  EXPECT_EQ(ProjectFile::backups(path).size(), 1u);
  EXPECT_EQ(read_text(path), ProjectFile::encode(project, 3));

  // 61 seconds after the newest name is past the spacing of 60, so a copy is made, named 09.06.01.
  // It holds revision 3, what the file held just before; revision 2 was replaced during the quiet
  // minute and is in no backup.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 4, path, std::nullopt, unix(t0 + 61)).has_value());
  EXPECT_EQ(names(ProjectFile::backups(path)),
            (std::vector<std::string>{"Talk 2025-03-07 09.05.00.vantle", "Talk 2025-03-07 09.06.01.vantle"}));
  EXPECT_EQ(read_text(backups / "Talk 2025-03-07 09.06.01.vantle"), ProjectFile::encode(project, 3));

  // The standard rule thins: a backup of 40 days ago goes, a foreign file stays.
  std::ofstream(backups / "Talk 2025-01-20 09.00.00.vantle") << "old";
  std::ofstream(backups / "notes.txt") << "mine";
  // This save comes 139 seconds after the newest backup, so it adds one named 09.08.20. With the
  // January file thinned out, three remain: 09.05.00, 09.06.01 and 09.08.20. The text file is not
  // counted, as its name is not a backup name.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 5, path, std::nullopt, unix(t0 + 200)).has_value());
  EXPECT_FALSE(fs::exists(backups / "Talk 2025-01-20 09.00.00.vantle"));
  EXPECT_TRUE(fs::exists(backups / "notes.txt"));
  EXPECT_EQ(ProjectFile::backups(path).size(), 3u);
}

TEST_F(ProjectFileDisk, ACountKeepsTheNewestAndIgnoresSpacing) {
  const fs::path path = dir_ / "Demo";
  const Project project = Project::create("Demo");
  // The save for 0 finds no file, and those for 1, 2 and 3 each copy the one before under their
  // own second. With a count of 2 the copy named 09.05.01 goes, and 09.05.03 holds revision 2.
  // Saves one second apart would make no copies under the standard rule.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ProjectFile::save_keeping(project, i, path, 2, unix(t0 + i)).has_value());
  EXPECT_EQ(names(ProjectFile::backups(path)),
            (std::vector<std::string>{"Demo 2025-03-07 09.05.02.vantle", "Demo 2025-03-07 09.05.03.vantle"}));

  // The same second again: the name is taken and the earlier copy stays as it was.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 9, path, 2, unix(t0 + 3.5)).has_value());
  // Half a second later the stamp is still 09.05.03. Had the copy been overwritten it would hold
  // revision 3, which the file held before this save; it must still hold 2.
  EXPECT_EQ(read_text(dir_ / ".vantle/backups/Demo 2025-03-07 09.05.03.vantle"), ProjectFile::encode(project, 2));
  EXPECT_EQ(ProjectFile::backups(path).size(), 2u);
}

TEST_F(ProjectFileDisk, ProjectsSharingAFolderTouchOnlyTheirOwnBackups) {
  // One stem is the beginning of the other, so a match on the prefix alone would count the backups
  // of "Talk 2" among those of "Talk". With a count of 1 that would delete the other project's
  // only copy.
  const fs::path talk = dir_ / "Talk.vantle";
  const fs::path talk2 = dir_ / "Talk 2.vantle";
  const Project project = Project::create("Talk");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ProjectFile::save_keeping(project, i, talk, 1, unix(t0 + i)).has_value());
    ASSERT_TRUE(ProjectFile::save_keeping(project, i, talk2, 1, unix(t0 + i)).has_value());
  }
  EXPECT_EQ(names(ProjectFile::backups(talk)), (std::vector<std::string>{"Talk 2025-03-07 09.05.02.vantle"}));
  EXPECT_EQ(names(ProjectFile::backups(talk2)), (std::vector<std::string>{"Talk 2 2025-03-07 09.05.02.vantle"}));
}

TEST_F(ProjectFileDisk, AFailedBackupLeavesTheFileUntouched) {
  const fs::path path = dir_ / "Talk.vantle";
  const Project project = Project::create("Talk");
  ASSERT_TRUE(ProjectFile::save(project, 1, path).has_value());
  // The first save had nothing to back up, so this name is still free. A plain file here keeps the
  // backups folder from being created, and the save must then give up before it replaces the
  // project: without a copy of the old text, no new text.
  std::ofstream(dir_ / ".vantle") << "a file where the state folder goes";
  EXPECT_FALSE(ProjectFile::save(project, 2, path).has_value());
  EXPECT_EQ(read_text(path), ProjectFile::encode(project, 1));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary file
}

TEST_F(ProjectFileDisk, SavesFromSeveralThreadsTakeTurns) {
  const fs::path path = dir_ / "Talk.vantle";
  const Project project = Project::create("Talk");
  std::vector<std::thread> threads;
  // Eighty saves of one path compete, with the real clock and a count of 3. The thread number is
  // captured by value because the loop changes it; the rest is captured by reference, so the
  // threads must be joined before the function ends. A failed assertion in a thread leaves only
  // that thread's function.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(ProjectFile::save_keeping(project, t * 100 + i, path, 3).has_value());
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(ProjectFile::load(path).has_value());
  // An upper limit and not an exact number: saves within the same second share one backup name, so
  // a quick run may leave fewer than three.
  EXPECT_LE(ProjectFile::backups(path).size(), 3u);
}

// Searches the whole tree, since temporary files can lie beside the project and in the backups
// folder under the state folder.
std::vector<std::string> temporary_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().native().find(".tmp-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

TEST_F(ProjectFileDisk, AKilledSaverNeverLeavesAnUnreadableFileOrBackup) {
  const fs::path path = dir_ / "Talk.vantle";
  Project project = Project::create("Talk");
  // About 20 KB of padding makes each write longer, which gives the kill a better chance to land
  // in the middle of one.
  for (int i = 0; i < 200; ++i) project.metadata["key" + std::to_string(i)] = std::string(100, 'x');
  ASSERT_TRUE(ProjectFile::save(project, 0, path).has_value());
  for (int round = 0; round < 30; ++round) {
    const pid_t child = testing_support::fork_when_quiet();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A new backup every save (a second apart by the clock handed in), so kills land in backups too.
      for (std::int64_t revision = 1;; ++revision) {
        // Rounds start 100,000 seconds apart, so the names of one round are later than those of
        // the round before and do not collide with them unless a round manages 100,000 saves.
        const Date now = unix(t0 + static_cast<double>(round * 100'000 + revision));
        // _exit leaves without running the test framework's clean-up in the child, which would
        // otherwise remove the folder the parent is still using.
        if (!ProjectFile::save_keeping(project, revision, path, 3, now).has_value()) ::_exit(1);
      }
    }
    // The wait goes from 5 to 32 milliseconds in steps of 3 and repeats each tenth round, so the
    // kills fall at different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 3 * (round % 10)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own";
    auto loaded = ProjectFile::load(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    // The project is the same in every save, so it can be compared whichever save the kill cut
    // off; the revision cannot be foretold and is not checked.
    EXPECT_EQ(loaded->first, project);
    for (const fs::path& backup : ProjectFile::backups(path)) {
      auto old = ProjectFile::load(backup);
      ASSERT_TRUE(old.has_value()) << backup << ": " << old.error();
    }
    // Opening removed what the killed saver left; the next save leaves nothing either.
    EXPECT_EQ(temporary_files(dir_), std::vector<std::string>{});
  }
  ASSERT_TRUE(ProjectFile::save(project, 1, path).has_value());
  EXPECT_EQ(temporary_files(dir_), std::vector<std::string>{});
}

// What a folder prepared by someone else can do to a save, an open, a journal and a clean-out: each
// hostile case fails or goes on safely, and nothing outside the project changes.
TEST_F(ProjectFileDisk, HostileFoldersChangeNothingOutsideTheProject) {
  // One arrangement of the folder and what must come of it. prepare runs on a saved project whose
  // state folder has been removed, saves tells whether the next save must succeed, and check,
  // which may be empty, runs after that save. What lies outside is compared by the loop for each
  // case.
  struct Case {
    std::string name;
    std::function<void(const fs::path& project, const fs::path& outside)> prepare;
    bool saves;
    std::function<void(const fs::path& project, const fs::path& outside)> check;
  };
  const auto state = [](const fs::path& project) { return ProjectFile::support_folder(project); };
  // When stat fails the zeroed struct gives mode 0, which no expectation here accepts. The mask
  // drops the file type and keeps the permission bits.
  const auto mode_of = [](const fs::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 07777;
  };
  const std::vector<Case> cases = {
      {"journal link",
       [&](const fs::path& project, const fs::path& outside) {
         fs::create_directories(state(project));
         // The plain text goes first, so the file outside becomes a real journal with one readable
         // entry. Without such an entry, reading through the link would also give nothing and the
         // test would prove nothing.
         fs::remove(outside / "victim.txt");
         ProjectJournal::create(outside / "victim.txt").append_snapshot(Project::create("Theirs"), 5, "reload");
         fs::create_symlink(outside / "victim.txt", ProjectFile::journal_url(project));
       },
       true,
       [&](const fs::path& project, const fs::path& outside) {
         const ProjectJournal journal = ProjectJournal::for_project(project, [](std::string_view) {});
         // Opened by its own path the journal does give its entry, so the zero on the next line
         // comes from the link being refused and not from an unreadable file.
         EXPECT_EQ(ProjectJournal::create(outside / "victim.txt").entries_after(-1).size(), 1u);
         EXPECT_EQ(journal.entries_after(-1).size(), 0u) << "read through the link";
         journal.append_snapshot(Project::create("Talk"), 9, "reload");
         EXPECT_TRUE(journal.last_write_failed());
         ProjectFile::forget_history(project);
         // Emptying the journal opens it without following links, so the link is neither followed
         // nor removed.
         EXPECT_TRUE(fs::is_symlink(ProjectFile::journal_url(project)));
       }},
      {"history and review links",
       [&](const fs::path& project, const fs::path& outside) {
         fs::create_directories(state(project));
         fs::create_symlink(outside / "victim.txt", ProjectFile::history_url(project));
         fs::create_symlink(outside / "victim.txt", ProjectFile::review_url(project));
       },
       true,
       [&](const fs::path& project, const fs::path&) {
         ProjectFile::forget_history(project);
         // Unlike the journal, this record is deleted, and deleting a link takes the link and not
         // its target. symlink_status looks at the link itself; a plain exists would also report a
         // dangling link as gone.
         EXPECT_FALSE(fs::exists(fs::symlink_status(ProjectFile::history_url(project))));
       }},
      {"backups folder link",
       [&](const fs::path& project, const fs::path& outside) {
         fs::create_directories(state(project));
         // Gives the outside folder 400 files that carry this project's own backup names, from
         // 00.00.00 to 00.06.39 on a day in 2020. If thinning went through the link it would take
         // them for old backups and delete them.
         for (int i = 0; i < 400; ++i) {
           std::ofstream(outside / fmt::format("Talk 2020-01-01 00.{:02}.{:02}.vantle", i / 60, i % 60)) << "keep";
         }
         fs::create_directory_symlink(outside, state(project) / "backups");
       },
       false,
       {}},
      {"state folder link",
       [&](const fs::path& project, const fs::path& outside) { fs::create_directory_symlink(outside, state(project)); },
       false,
       [&](const fs::path& project, const fs::path&) {
         // No expectation is needed here: if either call wrote or deleted through the linked
         // folder, the loop's comparison of the outside folder would show it.
         ProjectFile::forget_history(project);
         ProjectJournal::for_project(project, [](std::string_view) {}).append_snapshot(Project::create("T"), 3, "r");
       }},
      {"private project", [&](const fs::path& project, const fs::path&) { fs::permissions(project, fs::perms(0600)); },
       true,
       [&](const fs::path& project, const fs::path&) {
         EXPECT_EQ(mode_of(project), 0600u);
         for (const fs::path& backup : ProjectFile::backups(project)) EXPECT_EQ(mode_of(backup), 0600u);
         // A new journal would otherwise be created with 0666 less the process mask; for_project
         // takes the bits from the project file instead.
         ProjectJournal::for_project(project).append_snapshot(Project::create("Talk"), 3, "reload");
         EXPECT_EQ(mode_of(ProjectFile::journal_url(project)), 0600u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / "case";
    fs::remove_all(root);
    const fs::path outside = root / "outside";
    const fs::path project = root / "mine" / "Talk.vantle";
    fs::create_directories(outside);
    fs::create_directories(project.parent_path());
    std::ofstream(outside / "victim.txt") << "not yours";
    // This save has no earlier file to copy. The one after prepare does, so it has to go into the
    // state folder and meets whatever prepare put there.
    ASSERT_TRUE(ProjectFile::save(Project::create("Talk"), 1, project).has_value());
    fs::remove_all(state(project));
    c.prepare(project, outside);
    // Taken after prepare, because prepare may itself change the outside folder. Comparing the two
    // maps finds added, removed and altered files alike.
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& e : fs::directory_iterator(outside)) before[e.path()] = read_text(e.path());

    Result<void, IoError> saved = ProjectFile::save(Project::create("Talk"), 2, project);
    EXPECT_EQ(saved.has_value(), c.saves);
    if (!saved) {
      // The reason must name the link, so that a save failing for some unrelated cause does not
      // pass.
      EXPECT_NE(saved.error().message.find("symbolic link"), std::string::npos) << saved.error().message;
    }
    if (c.check) c.check(project, outside);

    std::map<std::string, std::string> after;
    for (const fs::directory_entry& e : fs::directory_iterator(outside)) after[e.path()] = read_text(e.path());
    EXPECT_EQ(after, before);
  }
}

TEST_F(ProjectFileDisk, ALinkAtTheProjectPathStaysALink) {
  const fs::path target = dir_ / "real" / "Talk.vantle";
  const fs::path link = dir_ / "Talk.vantle";
  const Project project = Project::create("Talk");
  fs::create_directories(target.parent_path());
  ASSERT_TRUE(ProjectFile::save(project, 1, target).has_value());
  // The link's text is relative and is resolved from the folder holding the link. A rename onto
  // the link's own name would replace the link with a plain file and leave the target at revision
  // 1.
  fs::create_symlink(fs::path("real") / "Talk.vantle", link);
  ASSERT_TRUE(ProjectFile::save(project, 2, link).has_value());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(target), ProjectFile::encode(project, 2));
  EXPECT_EQ(ProjectFile::backups(link).size(), 1u);  // beside the link, where the project was opened
}

TEST_F(ProjectFileDisk, NulBytesAndOversizedFilesAreRefusedClearly) {
  // System calls take C strings and stop at the NUL, so such a path would reach the disk as plain
  // "Talk"; the check below makes sure no file of that name appears.
  const std::string with_nul = (dir_ / "Talk").native() + std::string(1, '\0') + ".vantle";
  Result<void, IoError> saved = ProjectFile::save(Project::create("Talk"), 1, fs::path(with_nul));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "The project's path contains a NUL byte.");
  EXPECT_FALSE(fs::exists(dir_ / "Talk"));
  EXPECT_FALSE(ProjectFile::load(fs::path(with_nul)).has_value());

  const fs::path huge = dir_ / "Huge.vantle";
  std::ofstream(huge) << "{";
  // One byte past the limit, 268,435,457 bytes, so that the refusal is tested right at the edge.
  fs::resize_file(huge, ProjectFile::max_file_bytes + 1);  // sparse: costs no disk
  auto loaded = ProjectFile::load(huge);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "The project file is larger than 256 MiB.");
  // Nor is it replaced: its backup could only be a cut-short copy.
  saved = ProjectFile::save(Project::create("Huge"), 1, huge);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "The project file is larger than 256 MiB.");
  EXPECT_EQ(fs::file_size(huge), ProjectFile::max_file_bytes + 1);
  EXPECT_TRUE(ProjectFile::backups(huge).empty());
}

// The size is judged on the opened file before a byte is read: a 1 GiB project file is refused within a few
// MiB of memory.
TEST_F(ProjectFileDisk, AHugeProjectFileIsRefusedUnread) {
  const fs::path huge = dir_ / "Huge.vantle";
  std::ofstream(huge) << "{";
  // 1 GiB is four times the limit and far more than the 64 MiB handed to cap_address_space below,
  // so reading the file whole could not succeed there.
  fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: costs no disk
  // The block runs in a child process, so the memory cap ends with it and does not burden later
  // tests. The verdict comes back as the exit code: 0 only when load failed with exactly the size
  // message.
  EXPECT_EXIT(
      {
        cap_address_space(std::size_t{64} << 20);
        const auto loaded = ProjectFile::load(huge);
        std::_Exit(!loaded && loaded.error() == "The project file is larger than 256 MiB." ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvelin
