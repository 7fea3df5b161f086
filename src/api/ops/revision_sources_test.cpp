/*
 * Checks how a reference becomes an earlier state of the project and how that state is named. The
 * pure helpers get literal text or hand-built values; the other cases run on the engine of
 * `EngineFixture`, whose project starts at revision 1, and make edits to move it on. Several also
 * write project files or backups that record whatever revision the case needs. Many failures are
 * compared as whole messages, so new wording in the engine has to be repeated here.
 */
#include "api/ops/revision_sources.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "core/history/clip_changes.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// The key needs its quotes, the number is digits without sign or fraction, and a single closing
// brace ends the text apart from white space, so `4}}` gives no revision. The last two numbers lie
// on either side of the int64 limit: the largest value is read, one more gives none instead of
// wrapping round.
TEST(RevisionTails, ReadTheRevisionKeyAtTheEnd) {
  const struct {
    std::string_view tail;
    std::optional<std::int64_t> revision;
  } cases[] = {
      {"{\n  \"project\": {},\n  \"revision\": 12\n}\n", 12},
      {"x\"revision\" : 17\n}", 17},
      {"\"revision\"\t:\n 17 \n}\n\n  ", 17},
      {"\"revision\": -4}", std::nullopt},
      {"\"revision\": 4.5}", std::nullopt},
      {"\"revision\": }", std::nullopt},
      {"\"schema\": 4}", std::nullopt},
      {"revision: 4}", std::nullopt},
      {"\"revision\": 4", std::nullopt},
      {"\"revision\": 4}}", std::nullopt},
      {"\"revision\": 9223372036854775807}", std::int64_t{9223372036854775807}},
      {"\"revision\": 9223372036854775808}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(revision_sources::tail_revision(c.tail), c.revision) << c.tail;
}

// None of these sources has a history, so the expected text follows from `name` and `revision`. A
// name that begins with a revision is cut down to it. Otherwise the text after the last slash
// counts, up to ` (`, and the project file, having no slash, keeps its leading words.
TEST(RevisionShortNames, KeepTheRevisionOrTheFileName) {
  const auto named = [](std::string name, std::optional<std::int64_t> revision) {
    TimelineSource source;
    source.name = std::move(name);
    source.revision = revision;
    return source;
  };
  const struct {
    TimelineSource source;
    std::string_view short_name;
  } cases[] = {
      {named("revision 12", 12), "revision 12"},
      {named("revision 12, from the backup p 2026-01-01 00.00.00.vantle", 12), "revision 12"},
      {named("revision 3", std::nullopt), "revision 3"},
      {named("the backup .vantle/backups/p 2026-01-01 00.00.00.vantle (revision 4)", 4),
       "p 2026-01-01 00.00.00.vantle"},
      {named("the project file Demo.vantle (revision 7)", 7), "the project file Demo.vantle"},
      {named("the export snapshot exports/a (1).mp4.vantle", std::nullopt), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(revision_sources::short_name(c.source), c.short_name) << c.source.name;
}

// Video tracks are listed from the bottom up, so of v1 and v2 the second is on top and gets
// position 0. Audio goes on counting where video ends, A1 at 2 and A2 at 3. The layout track gets
// no entry.
TEST(TrackDisplayOrder, TopVideoTrackFirstThenAudioInOrder) {
  const Project project = timeline({video("v1", "Screen", RippleMode::cut), video("v2", "Camera", RippleMode::cut),
                                    audio("a1", "Mic", RippleMode::cut), audio("a2", "Music", RippleMode::cut),
                                    layout_track("lt", RippleMode::off)});
  const std::map<std::string, int> expected{{"V2 Camera", 0}, {"V1 Screen", 1}, {"A1 Mic", 2}, {"A2 Music", 3}};
  EXPECT_EQ(revision_sources::track_display_order(project), expected);
}

class RevisionSourcesTest : public EngineFixture {
 protected:
  // Both texts are pasted into the JSON as they are, so quotes in a label would have to come
  // escaped. A failed ASSERT leaves only this helper; the test that called it runs on.
  void apply(std::string_view label, std::string_view command) {
    const std::string body = "{\"label\":\"" + std::string(label) + "\",\"commands\":[" + std::string(command) + "]}";
    ASSERT_TRUE(call(ServiceOperation::apply, body).has_value()) << reply(ServiceOperation::apply, body);
  }
  // Two edits after the opening revision 1: "a" renamed (2), "b" removed (3).
  void two_edits() {
    apply("Rename", R"({"updateClip":{"clipID":"a","patch":{"name":"Renamed"}}})");
    apply("Drop", R"({"removeClips":{"clipIDs":["b"]}})");
    ASSERT_EQ(revision(), 3);
  }
  fs::path backups() { return session_->folder().support_folder() / "backups"; }
  // Creates missing folders, so a test can write a backup before the folder exists. The stream is
  // a temporary that closes at the end of the statement, so the file is complete when the next
  // step reads it.
  void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void write_project(const fs::path& path, const Project& project, std::int64_t revision) {
    write(path, ProjectFile::encode(project, revision));
  }
  // A success comes back as `ok: ` and the source's name, so a lookup that should have failed
  // shows up as a readable mismatch.
  std::string error_of(std::string_view reference) {
    auto source = revision_sources::timeline_source(*service_, reference);
    return source ? "ok: " + source->name : source.error().code + ": " + source.error().message;
  }
  std::string tail(std::string_view state) {
    return std::string(" Give a revision, a project file (a backup in ") + std::string(state) +
           "/backups) or an export the engine made.";
  }
};

TEST_F(RevisionSourcesTest, ReadsReferencesAsRevisionsOrPaths) {
  two_edits();
  const struct {
    std::string_view reference;
    std::string_view name;
    std::size_t edits;
  } revisions[] = {{"1", "revision 1", 2},
                   {"r1", "revision 1", 2},
                   {" r2\n", "revision 2", 1},
                   {"+2", "revision 2", 1},
                   {"r3", "revision 3", 0}};
  for (const auto& c : revisions) {
    auto source = revision_sources::timeline_source(*service_, c.reference);
    ASSERT_TRUE(source.has_value()) << c.reference << ": " << source.error().message;
    EXPECT_EQ(source->name, c.name);
    ASSERT_TRUE(source->history && source->chain);
    // With the project at revision 3, revision 1 has two records after it and three states in the
    // chain, its own first. Revision 3 itself has no records and a chain of one.
    EXPECT_EQ(source->history->size(), c.edits);
    EXPECT_EQ(source->chain->size(), c.edits + 1);
    EXPECT_EQ(source->clips, source->chain->front());
    EXPECT_TRUE(source->track_names.empty());
  }
  auto first = revision_sources::timeline_source(*service_, "r1");
  ASSERT_TRUE(first.has_value());
  ASSERT_NE(first->clips.get("b"), nullptr);
  EXPECT_FALSE(first->clips.get("a")->clip.name.has_value());
  EXPECT_EQ(first->history->front().label, "Rename");

  const std::string folder = (dir_ / "").string();
  const struct {
    std::string_view reference;
    std::string expected;
  } failures[] = {
      {"4", "badRequest: Revision 4 is newer than the project, which is at revision 3."},
      {"-1", "badRequest: Revisions start at 0."},
      {"R5", "notFound: There's no file at " + folder + "R5." + tail(".vantle")},
      {"r", "notFound: There's no file at " + folder + "r." + tail(".vantle")},
      {"5s", "notFound: There's no file at " + folder + "5s." + tail(".vantle")},
      {"1.5", "notFound: There's no file at " + folder + "1.5." + tail(".vantle")},
      {"9223372036854775808", "notFound: There's no file at " + folder + "9223372036854775808." + tail(".vantle")},
  };
  // `4` and `-1` read as revisions and are refused as such. A capital R, a bare r, a trailing
  // letter, a fraction or a number one past the int64 limit makes the text a path, hence the
  // message about a missing file.
  for (const auto& c : failures) EXPECT_EQ(error_of(c.reference), c.expected) << c.reference;
  // The empty text is the project's folder: no project file, and no snapshot beside it.
  const std::string empty = error_of("");
  EXPECT_TRUE(empty.starts_with("notFound: ")) << empty;
  EXPECT_TRUE(empty.ends_with(tail(".vantle"))) << empty;

  auto newer = revision_sources::timeline_source(*service_, "9");
  ASSERT_FALSE(newer.has_value());
  // The error carries the project's current revision, not the one that was asked for.
  EXPECT_EQ(newer.error().revision, 3);
}

TEST_F(RevisionSourcesTest, HistoryTooShortListsTheBackupsBelowIt) {
  // Opened at revision 40, one edit: the history reaches back to 40.
  close();
  // Saved while the engine is closed, so that reopening starts the history at the revision in the
  // file.
  Project project = starting_project();
  ASSERT_TRUE(ProjectFile::save(project, 40, file_).has_value());
  reopen();
  apply("Rename", R"({"updateClip":{"clipID":"a","patch":{"name":"Renamed"}}})");
  int second = 0;
  // Nine of these lie below the missing revision 39 and the message lists the nearest eight, so 2
  // drops out; 41 is newer. The counter gives each backup its own file name, in the order of the
  // revisions.
  for (const std::int64_t r : {2, 3, 5, 12, 20, 25, 30, 33, 38, 41}) {
    write_project(backups() / fmt::format("p 2026-01-01 00.00.{:02}.vantle", second++), project, r);
  }
  const std::string expected =
      "notFound: Revision 39 is older than the edit history, which goes back to revision 40 (the engine keeps it in "
      ".vantle/p.history.jsonl from this version on, and older edits weren't recorded). Backups in .vantle/backups "
      "have revisions 3, 5, 12, 20, 25, 30, 33, 38. Compare with one of those, a backup file, or an export's snapshot "
      "instead (every export writes its snapshot, <name>.mp4.vantle, beside it): nimbrello diff --since "
      "\"exports/<name>.mp4\".";
  EXPECT_EQ(error_of("39"), expected);
  auto too_old = revision_sources::timeline_source(*service_, "39");
  ASSERT_FALSE(too_old.has_value());
  EXPECT_EQ(too_old.error().revision, 41);
}

TEST_F(RevisionSourcesTest, HistoryTooShortWithoutOlderBackupsSaysSoInTwoSentences) {
  two_edits();
  EXPECT_EQ(error_of("0"),
            "notFound: Revision 0 is older than the edit history, which goes back to revision 1 (the engine keeps it "
            "in .vantle/p.history.jsonl from this version on, and older edits weren't recorded). Compare with one of "
            "those, a backup file, or an export's snapshot instead (every export writes its snapshot, "
            "<name>.mp4.vantle, beside it): nimbrello diff --since \"exports/<name>.mp4\".");
}

TEST_F(RevisionSourcesTest, FallsBackToTheLastBackupWithTheRevision) {
  two_edits();
  Project first = starting_project();
  first.videoTracks[0].clips[0].name = "first";
  Project last = starting_project();
  last.videoTracks[0].clips[0].name = "last";
  // The later name is written first, so the result depends on the order of names and not of
  // writing. The third file sorts after both but is no project, so it must not be chosen as the
  // last.
  write_project(backups() / "p 2026-01-01 00.00.02.vantle", last, 0);
  write_project(backups() / "p 2026-01-01 00.00.01.vantle", first, 0);
  write(backups() / "p 2026-01-01 00.00.03.vantle", "not a project");

  const auto listed = revision_sources::backup_revisions(*service_);
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0].first.filename(), "p 2026-01-01 00.00.01.vantle");
  EXPECT_EQ(listed[1].first.filename(), "p 2026-01-01 00.00.02.vantle");

  // "-0" is revision 0.
  auto source = revision_sources::timeline_source(*service_, "-0");
  ASSERT_TRUE(source.has_value()) << source.error().message;
  EXPECT_EQ(source->name, "revision 0, from the backup p 2026-01-01 00.00.02.vantle");
  EXPECT_EQ(source->revision, 0);
  EXPECT_EQ(source->clips.get("a")->clip.name, "last");
  EXPECT_FALSE(source->history.has_value());
  EXPECT_EQ(source->track_names.at("v1"), "Screen");
}

TEST_F(RevisionSourcesTest, ReadsFilesAndPlacesThisProjectsOnTheHistory) {
  // Taken at revision 1 and written to files before the edits, so the clips match that revision of
  // the history. The copy under another id has the same clips and number, yet must stay off the
  // history.
  const Project original = project();
  write_project(dir_ / "early.vantle", original, 1);
  Project other = original;
  other.id = "prj_another1";
  write_project(dir_ / "other.vantle", other, 1);
  write_project(backups() / "p 2026-01-01 00.00.00.vantle", original, 1);
  Project snapshot = original;
  snapshot.metadata["export.output"] = "exports/movie.mp4";
  write(dir_ / "movie.mp4", "movie");
  write_project(dir_ / "movie.mp4.vantle", snapshot, 1);
  write(dir_ / "plain.mp4", "movie");
  write(dir_ / "bad.vantle", "{");
  // A FIFO without a writer blocks whoever opens it for reading, so the test would hang if the
  // file type were not checked before the open.
  ASSERT_EQ(::mkfifo((dir_ / "x.json").c_str(), 0600), 0);
  two_edits();

  const struct {
    std::string_view path;
    std::string name;
    std::optional<std::int64_t> revision;
  } sources[] = {
      {"early.vantle", "the project file early.vantle (revision 1)", 1},
      {"other.vantle", "the project file other.vantle", std::nullopt},
      {".vantle/backups/p 2026-01-01 00.00.00.vantle",
       "the backup .vantle/backups/p 2026-01-01 00.00.00.vantle (revision 1)", 1},
      {"movie.mp4", "the export snapshot movie.mp4.vantle", std::nullopt},
  };
  // A history is expected exactly where a revision is, and then with the two edits made since. The
  // movie is read through the snapshot beside it. Clip "b" is in all of them, as they were written
  // before its removal.
  for (const auto& c : sources) {
    auto source = revision_sources::source_at_path(*service_, c.path);
    ASSERT_TRUE(source.has_value()) << c.path << ": " << source.error().message;
    EXPECT_EQ(source->name, c.name);
    EXPECT_EQ(source->revision, c.revision) << c.path;
    EXPECT_EQ(source->history.has_value(), c.revision.has_value()) << c.path;
    EXPECT_EQ(source->history ? source->history->size() : 0u, c.revision ? 2u : 0u) << c.path;
    EXPECT_NE(source->clips.get("b"), nullptr) << c.path;
    EXPECT_EQ(source->track_names.at("v1"), "Screen");
  }
  const std::string folder = dir_.string();
  const struct {
    std::string_view path;
    std::string expected;
  } failures[] = {
      {"plain.mp4",
       "notFound: plain.mp4 has no snapshot beside it (plain.mp4.vantle), which the engine writes with every export." +
           tail(".vantle")},
      {"gone.mp4", "notFound: There's no file at " + folder + "/gone.mp4." + tail(".vantle")},
      {"gone.vantle", "notFound: There's no file at " + folder + "/gone.vantle."},
      {"x.json", "invalid: x.json couldn't be read as a project: it isn't a regular file"},
  };
  for (const auto& c : failures) EXPECT_EQ(error_of(c.path), c.expected) << c.path;
  const std::string bad = error_of("bad.vantle");
  EXPECT_TRUE(bad.starts_with("invalid: bad.vantle couldn't be read as a project: ")) << bad;
  EXPECT_EQ(revision(), 3);
}

}  // namespace
}  // namespace corvelin
