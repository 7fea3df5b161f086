/*
 * Runs media import and relinking against real files under the fixture's folder and checks the
 * results, the project and what is left on disk. One fixture saves a project, opens a session
 * whose probe reads small text files as media, and calls the two operations directly; a second
 * adds items whose files are missing, and a third serves the project over HTTP. Concurrent edits
 * are made through the before_apply hook, so the retry counts are exact and need no threads.
 * Helpers that reopen the project close the session first, so one test can go through several
 * projects.
 */
#include "api/ops/media_intake_ops.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/service/call_context.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/text_probe_jobs.h"
#include "api/transport/http_client.h"
#include "core/commands/command_args.h"
#include "core/json/json_value.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "record/session/testing/scoped_env.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using media_intake_ops::IntakeOptions;

// The text is what the probe reads: "video 4" passes for four seconds of video, while "garbage"
// fails as no media file. Missing parent folders are made first, since an ofstream won't create
// them.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every name below the folder, relative to it, sorted: what an import left on disk.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overload a folder that doesn't exist gives the end iterator, hence an
  // empty list; the refusal cases rely on that when assets was never made. Hidden files are listed
  // too.
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class MediaIntakeOpsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Lies beside the project's folder, not in it, so files written here have to be copied on
    // import.
    outside_ = dir_ / "outside";
    Project project = Project::standard("Intake");
    project.id = "prj_intake01";
    open_with_text_probe(project);
  }

  // Saves the project at revision 1 and opens it with a fresh text probe. The old session is
  // closed first because the same file is written again and reopened, which lets a test call this
  // more than once. A failed assertion leaves just this helper, not the test that called it.
  void open_with_text_probe(const Project& project) {
    close();
    fs::create_directories(dir_ / "proj");
    file_ = dir_ / "proj" / "p.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    jobs_ = std::make_shared<testing_support::TextProbeJobs>();
    auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs_);
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    service_ = EngineService::create(session_, true);
  }

  fs::path project_dir() const { return dir_ / "proj"; }
  fs::path assets() const { return project_dir() / "assets"; }

  Result<ImportMediaResult, ServiceError> import(ImportMediaRequest request, const IntakeOptions& options = {}) {
    return media_intake_ops::import_media(*service_, request, CallContext::create("bot"), options);
  }
  Result<RelinkResult, ServiceError> relink(RelinkRequest request, const IntakeOptions& options = {}) {
    return media_intake_ops::relink(*service_, request, CallContext::create("bot"), options);
  }
  // An edit by someone else, between the operation's snapshot and its apply.
  void edit_elsewhere() {
    // The counter gives each edit a new name, so repeated edits are real changes. The batch names
    // no expected revision.
    JSONObject patch;
    patch.set("name", JSONValue("Renamed " + std::to_string(++renames_)));
    ApplyRequest other;
    other.commands.emplace_back(UpdateProjectArgs{JSONValue(std::move(patch))});
    ASSERT_TRUE(apply_ops::apply(*service_, other, "user").has_value());
  }

  fs::path outside_;
  std::shared_ptr<testing_support::TextProbeJobs> jobs_;
  int renames_ = 0;
};

TEST_F(MediaIntakeOpsTest, CopiesOutsideFilesIntoRoleFoldersUnderFreeNames) {
  write(outside_ / "a" / "Clip.MOV", "video 4");
  write(outside_ / "b" / "Clip.MOV", "video 6");
  write(outside_ / "Look.cube", "LUT");
  // On disk but not in the project: a free name has to be looked for in the folder, not just among
  // the project's items.
  write(assets() / "broll" / "Taken.mov", "video 1");
  write(outside_ / "Taken.mov", "video 2");

  auto result = import({.files = {(outside_ / "a" / "Clip.MOV").string(), (outside_ / "b" / "Clip.MOV").string(),
                                  (outside_ / "Taken.mov").string(), (outside_ / "Look.cube").string()}});
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_EQ(result->files.size(), 4u);
  const std::vector<std::string> paths{result->files[0].path, result->files[1].path, result->files[2].path,
                                       result->files[3].path};
  // The two Clip.MOV files come from different folders in one request, so the second takes "Clip
  // 2.MOV"; Taken.mov meets the file already on disk and becomes "Taken 2.mov". The extension
  // keeps its case.
  EXPECT_EQ(paths, (std::vector<std::string>{"assets/broll/Clip.MOV", "assets/broll/Clip 2.MOV",
                                             "assets/broll/Taken 2.mov", "assets/lut/Look.cube"}));
  for (const ImportedFile& f : result->files) EXPECT_TRUE(f.copied) << f.path;
  EXPECT_TRUE(result->files[3].lut);
  EXPECT_FALSE(result->files[3].mediaID);
  EXPECT_EQ(result->files[0].role, MediaRole::broll);
  // The sources stay; no hidden copy is left.
  EXPECT_TRUE(fs::exists(outside_ / "a" / "Clip.MOV"));
  EXPECT_EQ(tree(assets()), (std::vector<std::string>{"broll/Clip 2.MOV", "broll/Clip.MOV", "broll/Taken 2.mov",
                                                      "broll/Taken.mov", "lut/Look.cube"}));
  ASSERT_TRUE(result->applied);
  EXPECT_EQ(result->applied->label, "Import Media");
  EXPECT_EQ(project().media.size(), 3u);
  EXPECT_EQ(result->revision, revision());
}

// A LUT yields no commands, so the import returns before apply: a success with the old revision,
// no applied batch, and the copy kept.
TEST_F(MediaIntakeOpsTest, LutAloneMakesNoBatchButKeepsItsCopy) {
  write(outside_ / "Warm.cube", "LUT");
  const std::int64_t before = revision();
  auto result = import({.files = {(outside_ / "Warm.cube").string()}});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->applied);
  EXPECT_EQ(result->revision, before);
  EXPECT_TRUE(fs::exists(assets() / "lut" / "Warm.cube"));
}

TEST_F(MediaIntakeOpsTest, FilesInsideTheProjectAreUsedWhereTheyLie) {
  write(project_dir() / "rec" / "take.mov", "video 3");
  // A relative path is taken from the project's folder. Listing the file twice gives two reports
  // but one item, so the plan must not add an item for each listed file.
  auto first = import({.files = {"rec/take.mov", "rec/take.mov"}});
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_EQ(first->files.size(), 2u);
  EXPECT_FALSE(first->files[0].copied);
  EXPECT_EQ(first->files[0].path, "rec/take.mov");
  EXPECT_EQ(first->files[0].mediaID, first->files[1].mediaID);  // one item for the file listed twice
  EXPECT_EQ(project().media.size(), 1u);
  EXPECT_FALSE(fs::exists(assets()));

  // Imported again: the project's item stands for it and nothing is applied.
  auto again = import({.files = {(project_dir() / "rec" / "take.mov").string()}});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->files[0].mediaID, first->files[0].mediaID);
  EXPECT_FALSE(again->applied);
}

TEST_F(MediaIntakeOpsTest, SharedLibraryFilesAreNotCopied) {
  const fs::path library = dir_ / "Library";
  write(library / "Music" / "Song.m4a", "audio 30");
  auto result = import({.files = {(library / "Music" / "Song.m4a").string()}}, {.shared_library = library});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->files[0].copied);
  EXPECT_EQ(result->files[0].path, (library / "Music" / "Song.m4a").string());
  EXPECT_EQ(result->files[0].role, MediaRole::music);
}

// Runs each refusal against the same project in turn, so a copy or a revision left behind by one
// case would also show in those after it.
TEST_F(MediaIntakeOpsTest, RefusalsLeaveTheProjectAndTheAssetsAlone) {
  write(outside_ / "one.mov", "video 2");
  write(outside_ / "two.wav", "audio 2");
  write(outside_ / "broken.mov", "garbage");
  write(outside_ / "notes.txt", "text");
  write(outside_ / "README", "text");
  const std::string lists =
      "It takes video (.m4v, .mov, .mp4), sound (.aif, .aiff, .caf, .m4a, .mp3, .wav), pictures (.gif, .heic, "
      ".jpeg, .jpg, .png, .webp) and .cube LUTs.";
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> track;
    std::string code;
    std::string message;
  };
  const std::string o = outside_.string();
  // The outside folder itself is also passed as a file and gets the same answer as a missing one.
  // Cases with one.mov first check that a good file ahead of a bad one isn't kept.
  const std::vector<Case> cases = {
      {{}, std::nullopt, "badRequest", "No files to import."},
      {{o + "/one.mov"}, "trk_nothere", "notFound", "No track with ID trk_nothere. nimbrello timeline lists them."},
      {{o + "/one.mov", o + "/gone.mov"}, std::nullopt, "notFound", "No file at " + o + "/gone.mov."},
      {{o + "/one.mov", o + "/notes.txt"},
       std::nullopt,
       "badRequest",
       "notes.txt isn't a file the engine reads. " + lists},
      {{o + "/README"}, std::nullopt, "badRequest", "README isn't a file the engine reads. " + lists},
      {{o}, std::nullopt, "notFound", "No file at " + o + "."},
      // The third of three fails its probe: the copies of the first two go too.
      {{o + "/one.mov", o + "/two.wav", o + "/broken.mov"},
       std::nullopt,
       "badRequest",
       "broken.mov couldn't be read as media: not a media file"},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    auto result = import({.files = c.files, .trackID = c.track});
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(revision(), before);
    // The listing includes hidden names, so a staged copy left in assets would fail this, not just
    // a finished one.
    EXPECT_EQ(tree(assets()), std::vector<std::string>{}) << c.message;
  }
}

TEST_F(MediaIntakeOpsTest, UnreadableFileIsRefusedByItsPermissions) {
  // Root isn't held back by permission bits, so the file would be readable and the refusal would
  // not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write(outside_ / "locked.mov", "video 1");
  fs::permissions(outside_ / "locked.mov", fs::perms::none);
  auto result = import({.files = {(outside_ / "locked.mov").string()}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, (outside_ / "locked.mov").string() + " can't be read (its permissions).");
}

TEST_F(MediaIntakeOpsTest, PlacesEachGroupEndToEndAndReportsItsClips) {
  write(outside_ / "a.mov", "video 4");
  write(outside_ / "b.mov", "video 6");
  write(outside_ / "c.mov", "video 2");
  auto result =
      import({.files = {(outside_ / "a.mov").string(), (outside_ / "b.mov").string(), (outside_ / "c.mov").string()},
              .role = MediaRole::broll,
              .at = Time::from_seconds(10)});
  ASSERT_TRUE(result.has_value()) << result.error().message;
  const Project after = project();
  std::vector<double> starts;
  for (const ImportedFile& f : result->files) {
    ASSERT_TRUE(f.clipIDs);
    ASSERT_EQ(f.clipIDs->size(), 1u) << f.source;
    starts.push_back(after.clip(f.clipIDs->front())->start.seconds());
  }
  // Placement starts at the requested 10 s, and each clip begins where the one before it ends: the
  // first lasts 4 s, so the second starts at 14, and 6 s later the third starts at 20.
  EXPECT_EQ(starts, (std::vector<double>{10, 14, 20}));
}

TEST_F(MediaIntakeOpsTest, ConcurrentEditsAreRetriedFiveTimesInAll) {
  struct Case {
    int concurrent_edits;
    bool expected_revision;
    bool applied;
    int attempts;
  };
  // With 4 edits, attempts 1 to 4 are stale and the fifth goes through; with 5, the fifth is stale
  // too and its error is returned. The last case names an expected revision, so a single edit ends
  // it after one attempt.
  for (const Case c : {Case{4, false, true, 5}, Case{5, false, false, 5}, Case{1, true, false, 1}}) {
    // Each case gets its own file name, such as "edits 4 false.mov", so the copy kept by the first
    // can't force a numbered name or satisfy a later check.
    const fs::path source = outside_ / fmt::format("edits {} {}.mov", c.concurrent_edits, c.expected_revision);
    write(source, "video 4");
    const std::string file = source.string();
    int attempts = 0;
    IntakeOptions options;
    options.before_apply = [&] {
      // The hook runs once per attempt, so it both counts the attempts and edits just ahead of the
      // first few.
      if (++attempts <= c.concurrent_edits) edit_elsewhere();
    };
    ImportMediaRequest request{.files = {file}};
    if (c.expected_revision) request.expectedRevision = revision();
    // The cases share one project and the first adds an item that stays, so later counts are
    // compared with this one rather than with zero.
    const std::size_t media_before = project().media.size();
    auto result = import(request, options);
    EXPECT_EQ(result.has_value(), c.applied) << c.concurrent_edits;
    EXPECT_EQ(attempts, c.attempts);
    if (c.applied) {
      EXPECT_EQ(project().media.size(), media_before + 1);
    } else {
      EXPECT_EQ(result.error().code, "staleRevision");
      EXPECT_EQ(project().media.size(), media_before);
    }
    // A refused batch takes its copies with it.
    EXPECT_EQ(fs::exists(assets() / "broll" / source.filename()), c.applied);
  }
}

// --- relink

class RelinkOpsTest : public MediaIntakeOpsTest {
 protected:
  // A project whose items name files that are not there; clips on the B-roll track use the first twice.
  void open_with_items(std::vector<MediaItem> items) {
    // Needs at least one item, as both clips refer to media[0]. They sit end to end, from 0 to 1 s
    // and from 1 to 2 s, with fixed IDs.
    Project project = Project::standard("Relink");
    project.media = std::move(items);
    Track& broll = project.videoTracks[2];
    broll.clips.push_back(Clip::create(ClipContent::media(project.media[0].id), Time(), Time::from_seconds(1)));
    broll.clips.back().id = "clp_one";
    broll.clips.push_back(
        Clip::create(ClipContent::media(project.media[0].id), Time::from_seconds(1), Time::from_seconds(1)));
    broll.clips.back().id = "clp_two";
    open_with_text_probe(project);
  }
  // Writes no file, so the item counts as missing unless a test puts one at its path. It gets no
  // fingerprint here and is then matched by name.
  static MediaItem item(std::string id, std::string path) {
    MediaItem m = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::broll);
    m.hasVideo = true;
    return m;
  }
  // A logo once at "gfx/logo.mov", fingerprinted, whose file is now in the library's Graphics folder.
  static MediaItem moved_into(const fs::path& library) {
    write(library / "Graphics" / "logo.mov", "video 7");
    MediaItem logo = item("med_logo", "gfx/logo.mov");
    // The fingerprint is taken from the file in the library, so the item matches that content and
    // not just the name. A helper that returns a value can't use ASSERT, hence EXPECT and the
    // guard before print is read.
    auto print = fingerprint::Fingerprint::compute(library / "Graphics" / "logo.mov");
    EXPECT_TRUE(print.has_value());
    if (print) logo.fingerprint = print->text();
    return logo;
  }
};

TEST_F(RelinkOpsTest, RelinksByNameAndReportsWhatStaysMissing) {
  // Three outcomes at once: Intro.MOV has one candidate, whose name differs just in case;
  // twice.mov has two and is left ambiguous; gone.mov has none.
  open_with_items(
      {item("med_intro", "old/Intro.MOV"), item("med_twice", "old/twice.mov"), item("med_gone", "old/gone.mov")});
  write(outside_ / "moved" / "intro.mov", "video 1");
  write(outside_ / "moved" / "x" / "twice.mov", "video 1");
  write(outside_ / "moved" / "y" / "twice.mov", "video 2");

  auto dry = relink({.search = std::vector<std::string>{(outside_ / "moved").string()}, .dryRun = true});
  ASSERT_TRUE(dry.has_value()) << dry.error().message;
  EXPECT_FALSE(dry->applied);
  EXPECT_EQ(dry->revision, revision());
  EXPECT_EQ(dry->searched, (std::vector<std::string>{project_dir().string(), (outside_ / "moved").string()}));
  ASSERT_EQ(dry->relinked.size(), 1u);
  EXPECT_EQ(dry->relinked[0],
            (RelinkedMedia{"med_intro", "old/Intro.MOV", (outside_ / "moved" / "intro.mov").string()}));
  EXPECT_EQ(dry->missing, (std::vector<StillMissing>{{"med_twice", "old/twice.mov", 0, true},
                                                     {"med_gone", "old/gone.mov", 0, false}}));
  // The dry run reports the match but leaves the item's path alone; the same request without
  // dryRun then applies it.
  EXPECT_EQ(project().media[0].path, "old/Intro.MOV");

  auto applied = relink({.search = std::vector<std::string>{(outside_ / "moved").string()}});
  ASSERT_TRUE(applied.has_value());
  ASSERT_TRUE(applied->applied);
  EXPECT_EQ(applied->applied->label, "Relink 1 missing file");
  EXPECT_EQ(applied->revision, revision());
  EXPECT_EQ(project().media[0].path, (outside_ / "moved" / "intro.mov").string());
}

TEST_F(RelinkOpsTest, CountsClipsAndLabelsByNumber) {
  open_with_items({item("med_a", "a.mov"), item("med_b", "b.mov")});
  auto none = relink({});
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->missing, (std::vector<StillMissing>{{"med_a", "a.mov", 2, false}, {"med_b", "b.mov", 0, false}}));
  EXPECT_EQ(none->searched, std::vector<std::string>{project_dir().string()});

  // The search goes down into subfolders, so files under found are reached from the project's
  // folder with no search path in the request.
  write(project_dir() / "found" / "a.mov", "video 1");
  write(project_dir() / "found" / "b.mov", "video 1");
  auto two = relink({});
  ASSERT_TRUE(two.has_value());
  ASSERT_TRUE(two->applied);
  EXPECT_EQ(two->applied->label, "Relink 2 missing files");
  EXPECT_EQ(project().media[0].path, "found/a.mov");  // inside the project: stored relative

  // Reopening puts med_a back at the missing a.mov, while found/a.mov is still on disk to be
  // matched again.
  open_with_items({item("med_a", "a.mov")});
  auto labelled = relink({.label = "Found it"});
  ASSERT_TRUE(labelled.has_value());
  EXPECT_EQ(labelled->applied->label, "Found it");
}

TEST_F(RelinkOpsTest, SearchFolderThatIsNoFolderIsRefusedFirst) {
  open_with_items({item("med_a", "a.mov")});
  write(outside_ / "file.txt", "x");
  for (const fs::path& bad : {outside_ / "file.txt", outside_ / "nothing"}) {
    auto result = relink({.search = std::vector<std::string>{bad.string()}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "notFound");
    EXPECT_EQ(result.error().message, "There's no folder at " + bad.string() + " to search.");
  }
}

TEST_F(RelinkOpsTest, FingerprintedItemFallsBackToTheSharedLibrary) {
  const fs::path library = dir_ / "Library";
  open_with_items({moved_into(library)});
  // A match by name alone would pick this one, since the project's folder is searched first. Its
  // content gives another fingerprint, so it is turned down and the search goes on to the library.
  write(project_dir() / "other" / "logo.mov", "video 8");  // same name and size, other content

  auto result = relink({}, {.shared_library = library});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->searched, (std::vector<std::string>{project_dir().string(), library.string()}));
  ASSERT_EQ(result->relinked.size(), 1u);
  EXPECT_EQ(result->relinked[0].to, (library / "Graphics" / "logo.mov").string());
}

// Both operations, as the engine runs them, find this machine's shared library (here where SV_ENGINE_LIBRARY
// puts it) as each call arrives: its files are used where they lie, and it is searched last for fingerprinted
// media.
TEST_F(RelinkOpsTest, TheEnginesOperationsFindTheSharedLibrary) {
  const fs::path library = dir_ / "Library";
  write(library / "Music" / "Song.m4a", "audio 30");
  open_with_items({moved_into(library)});
  // Set after the session was opened, so a location read at opening would miss it. The variable
  // has to stay set through both calls, as each looks the library up again.
  const record::session::ScopedEnv shared_library("SV_ENGINE_LIBRARY", library.c_str());

  const auto imported = parse(
      reply(ServiceOperation::importMedia, R"({"files":[")" + (library / "Music" / "Song.m4a").string() + R"("]})"));
  ASSERT_TRUE(imported.has_value());
  // The helper gives JSON text, so a boolean reads as false without quotes and a string has to be
  // compared with its quotes.
  EXPECT_EQ(testing_support::json_at(*imported, "files.0.copied"), "false");
  EXPECT_EQ(project().media.back().path, (library / "Music" / "Song.m4a").string());
  const auto relinked = parse(reply(ServiceOperation::relink, "{}"));
  ASSERT_TRUE(relinked.has_value());
  EXPECT_EQ(testing_support::json_at(*relinked, "relinked.0.to"),
            "\"" + (library / "Graphics" / "logo.mov").string() + "\"");
  EXPECT_EQ(project().media[0].path, (library / "Graphics" / "logo.mov").string());
}

TEST_F(RelinkOpsTest, ConcurrentEditIsRetriedAndRemovedItemsAreLeftOut) {
  open_with_items({item("med_a", "a.mov"), item("med_b", "b.mov")});
  write(project_dir() / "found" / "a.mov", "video 1");
  int attempts = 0;
  auto retried = relink({}, {.before_apply = [&] {
                          // Attempts 1 and 2 are made stale and the third is applied. These edits
                          // change the project's name, not its media, so the match survives each
                          // retry.
                          if (++attempts < 3) edit_elsewhere();
                        }});
  ASSERT_TRUE(retried.has_value()) << retried.error().message;
  EXPECT_EQ(attempts, 3);
  EXPECT_TRUE(retried->applied);

  // The matched item's path changes meanwhile: the retry leaves the match out, so nothing is applied,
  // while the search's match is still reported.
  open_with_items({item("med_a", "a.mov")});
  // This hook runs once: its edit makes the first batch stale, and the second pass finds
  // moved/a.mov instead of a.mov, has no match left and returns before the hook would be called
  // again.
  auto left_out = relink({}, {.before_apply = [&] {
                           JSONObject patch;
                           patch.set("path", JSONValue("moved/a.mov"));
                           ApplyRequest other;
                           other.commands.emplace_back(UpdateMediaArgs{"med_a", JSONValue(std::move(patch))});
                           ASSERT_TRUE(apply_ops::apply(*service_, other, "user").has_value());
                         }});
  ASSERT_TRUE(left_out.has_value()) << left_out.error().message;
  EXPECT_FALSE(left_out->applied);
  EXPECT_EQ(left_out->relinked.size(), 1u);
  EXPECT_EQ(left_out->revision, revision());
  EXPECT_EQ(project().media[0].path, "moved/a.mov");
}

// --- over the engine's loopback API

class MediaIntakeOverHttpTest : public MediaIntakeOpsTest {
 protected:
  // The base set-up opens the project as the cli owner; here it is closed and opened again as the
  // app to be served. Port 0 leaves the choice of port to the system, so the real one is read
  // back, with the token, from the session's lock file.
  void SetUp() override {
    MediaIntakeOpsTest::SetUp();
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, jobs_);
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    auto started = EngineAPIHost::start(session_, 0);
    ASSERT_TRUE(started.has_value()) << started.error().message;
    host_ = std::move(*started);
    const auto lock = read_lock(file_);
    ASSERT_TRUE(lock && lock->port && lock->token);
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  // The host is stopped before the base tears down the session it serves. host_ is still null if
  // set-up failed before starting it, and tear-down runs even then.
  void TearDown() override {
    if (host_) host_->stop(0.5);
    host_.reset();
    MediaIntakeOpsTest::TearDown();
  }
  Json post(std::string_view operation, std::string_view body) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, 30);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    if (!answer) return Json();
    auto parsed = parse(*answer);
    EXPECT_TRUE(parsed.has_value()) << *answer;
    return parsed ? *parsed : Json();
  }
  std::vector<std::string> media_paths() {
    std::vector<std::string> out;
    for (const MediaItem& m : session_->coordinator()->snapshot().project->media) out.push_back(m.path);
    return out;
  }

  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

TEST_F(MediaIntakeOverHttpTest, ImportMoveRelinkAndUndoEach) {
  using testing_support::json_at;
  write(outside_ / "a.mov", "video 4");
  write(outside_ / "b.mov", "video 2");
  const Json imported = post("importMedia", R"({"files":[")" + (outside_ / "a.mov").string() + R"(",")" +
                                                (outside_ / "b.mov").string() + R"("]})");
  EXPECT_EQ(json_at(imported, "files.0.path"), R"("assets/broll/a.mov")");
  EXPECT_EQ(json_at(imported, "files.1.copied"), "true");
  EXPECT_EQ(json_at(imported, "applied.label"), R"("Import Media")");
  EXPECT_EQ(media_paths(), (std::vector<std::string>{"assets/broll/a.mov", "assets/broll/b.mov"}));

  const fs::path moved = dir_ / "moved";
  fs::create_directories(moved);
  // Moving the file without telling the engine is what makes its item missing; the project still
  // names the old path.
  fs::rename(assets() / "broll" / "a.mov", moved / "a.mov");
  const Json relinked = post("relink", R"({"search":[")" + moved.string() + R"("]})");
  EXPECT_EQ(json_at(relinked, "relinked.0.to"), "\"" + (moved / "a.mov").string() + "\"");
  EXPECT_EQ(json_at(relinked, "missing"), "[]");
  EXPECT_EQ(json_at(relinked, "applied.label"), R"("Relink 1 missing file")");
  EXPECT_EQ(media_paths(), (std::vector<std::string>{(moved / "a.mov").string(), "assets/broll/b.mov"}));

  // Import and relink were one batch each, so the first undo takes back the relink and the second
  // the whole import, both items at once.
  post("undo", "{}");
  EXPECT_EQ(media_paths(), (std::vector<std::string>{"assets/broll/a.mov", "assets/broll/b.mov"}));
  post("undo", "{}");
  EXPECT_EQ(media_paths(), std::vector<std::string>{});
  // Undo changes the project, never the files: both stay where they are.
  EXPECT_TRUE(fs::exists(moved / "a.mov"));
  EXPECT_TRUE(fs::exists(assets() / "broll" / "b.mov"));
}

}  // namespace
}  // namespace corvelin
