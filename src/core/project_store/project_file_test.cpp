#include "core/project_store/project_file.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"
#include "core/model/text_styles.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Tests run with TZ=UTC: the stamp in a backup's name is the UTC time.
Date unix(double seconds) { return Date{seconds - Date::unix_offset}; }
constexpr double t0 = 1'741'338'300;  // 2025-03-07 09.05.00

std::string read_text(const fs::path& p) { return read_whole_file(p).value_or("<unreadable>"); }

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.filename().native());
  return out;
}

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

const TextContent& first_text(const Project& p) {
  return std::get<TextContent>(p.videoTracks.at(0).clips.at(0).content.value);
}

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
  EXPECT_TRUE(ProjectFile::load(dir_ / "no-revision.vantle").error().starts_with("revision"));
  EXPECT_FALSE(ProjectFile::load(dir_ / "missing.vantle").has_value());
}

TEST(ProjectFile, MigrateUpgradesOldDocuments) {
  auto old = ProjectFile::migrate(text_project(1), 8);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->schemaVersion, 8);
  EXPECT_TRUE(first_text(*old).style.is_empty());

  // From schema 2 on the styles are the author's own and stay.
  auto seven = ProjectFile::migrate(text_project(7), 8);
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(seven->schemaVersion, 8);
  EXPECT_EQ(first_text(*seven).style, LegacyTextStyles::defaults());

  auto newer = ProjectFile::migrate(text_project(9), 8);
  ASSERT_FALSE(newer.has_value());
  EXPECT_EQ(newer.error(), EditError::invalid("This project was saved by a newer version of the engine (schema 9)."));
}

// A preset recorded in the file is adopted or dropped as the project loads; the key never survives.
TEST_F(ProjectFileDisk, LoadingSettlesTheRecordedScenePreset) {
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
    const bool circle = p.look && p.look->camera && p.look->camera->shape == LayoutShape::circle;
    EXPECT_EQ(circle, c.adopted) << c.name;
    if (!c.adopted) {
      EXPECT_EQ(p.look, project.look) << c.name;
    }
  }
}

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

  ASSERT_TRUE(ProjectFile::save_keeping(project, 4, path, std::nullopt, unix(t0 + 61)).has_value());
  EXPECT_EQ(names(ProjectFile::backups(path)),
            (std::vector<std::string>{"Talk 2025-03-07 09.05.00.vantle", "Talk 2025-03-07 09.06.01.vantle"}));
  EXPECT_EQ(read_text(backups / "Talk 2025-03-07 09.06.01.vantle"), ProjectFile::encode(project, 3));

  // The standard rule thins: a backup of 40 days ago goes, a foreign file stays.
  std::ofstream(backups / "Talk 2025-01-20 09.00.00.vantle") << "old";
  std::ofstream(backups / "notes.txt") << "mine";
  ASSERT_TRUE(ProjectFile::save_keeping(project, 5, path, std::nullopt, unix(t0 + 200)).has_value());
  EXPECT_FALSE(fs::exists(backups / "Talk 2025-01-20 09.00.00.vantle"));
  EXPECT_TRUE(fs::exists(backups / "notes.txt"));
  EXPECT_EQ(ProjectFile::backups(path).size(), 3u);
}

TEST_F(ProjectFileDisk, ACountKeepsTheNewestAndIgnoresSpacing) {
  const fs::path path = dir_ / "Demo";
  const Project project = Project::create("Demo");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ProjectFile::save_keeping(project, i, path, 2, unix(t0 + i)).has_value());
  EXPECT_EQ(names(ProjectFile::backups(path)),
            (std::vector<std::string>{"Demo 2025-03-07 09.05.02.vantle", "Demo 2025-03-07 09.05.03.vantle"}));

  // The same second again: the name is taken and the earlier copy stays as it was.
  ASSERT_TRUE(ProjectFile::save_keeping(project, 9, path, 2, unix(t0 + 3.5)).has_value());
  EXPECT_EQ(read_text(dir_ / ".vantle/backups/Demo 2025-03-07 09.05.03.vantle"), ProjectFile::encode(project, 2));
  EXPECT_EQ(ProjectFile::backups(path).size(), 2u);
}

TEST_F(ProjectFileDisk, ProjectsSharingAFolderTouchOnlyTheirOwnBackups) {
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
  std::ofstream(dir_ / ".vantle") << "a file where the state folder goes";
  EXPECT_FALSE(ProjectFile::save(project, 2, path).has_value());
  EXPECT_EQ(read_text(path), ProjectFile::encode(project, 1));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary file
}

TEST_F(ProjectFileDisk, SavesFromSeveralThreadsTakeTurns) {
  const fs::path path = dir_ / "Talk.vantle";
  const Project project = Project::create("Talk");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(ProjectFile::save_keeping(project, t * 100 + i, path, 3).has_value());
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(ProjectFile::load(path).has_value());
  EXPECT_LE(ProjectFile::backups(path).size(), 3u);
}

TEST_F(ProjectFileDisk, AKilledSaverNeverLeavesAnUnreadableFile) {
  const fs::path path = dir_ / "Talk.vantle";
  Project project = Project::create("Talk");
  for (int i = 0; i < 200; ++i) project.metadata["key" + std::to_string(i)] = std::string(100, 'x');
  ASSERT_TRUE(ProjectFile::save(project, 0, path).has_value());
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::int64_t revision = 1;; ++revision) {
        if (!ProjectFile::save_keeping(project, revision, path, 2).has_value()) ::_exit(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own";
    auto loaded = ProjectFile::load(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(loaded->first, project);
  }
}

}  // namespace
}  // namespace corvelin
