/*
 * Exercises whole archive and consolidate runs on real folders, and the copying step by itself on
 * hand-made plans. A run test writes the source files and any sibling projects, saves and opens
 * the main project, then runs the archiver with an applier that feeds its path edits into the same
 * live session. The checks then compare three things: the returned result, the files on disk, and
 * the projects as reloaded or still open. Races and damaged copies come from hooks that fire at
 * fixed points of the copying or just before an edit is applied. Writes that must really fail run
 * in a child process, so the limits and mounts they need stay out of the test process.
 */
#include "api/archive/project_archiver.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/archive/testing/archive_files.h"
#include "api/ops/apply_ops.h"
#include "api/service/call_context.h"
#include "api/session/session_lock.h"
#include "api/testing/child_lock_holder.h"
#include "api/testing/engine_fixture.h"
#include "core/commands/command_args.h"
#include "core/hash/sha256.h"
#include "core/json/json_value.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using archive_testing::read_file;
using archive_testing::write_file;
using test_timeline::media_clip;
using test_timeline::sec;

// A fonts locator that knows no installed font.
class NoFonts final : public FontLocating {
 public:
  // Answers Missing for every name, so a plan's font results don't depend on which fonts the
  // machine has.
  FontLookup locate(const std::string&) override { return {FontLookup::Missing{}}; }
  FaceList faces(const fs::path&) override { return {}; }
};

// The path is handed on as the test wrote it, absolute or relative, and no file has to exist
// behind it: a test can use this for a missing source as well.
MediaItem item(std::string id, std::string path) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::camera);
  m.hasVideo = true;
  m.duration = sec(60);
  return m;
}

// The file reference of a LUT sits in the "path" parameter of an effect, not in a media item. The
// same helper serves both places that hold one: the look of a media item and the effects of a
// clip.
Effect lut(std::string id, std::string path) {
  Effect effect;
  effect.id = std::move(id);
  effect.type = "lut";
  effect.params["path"] = ParamValue::string(std::move(path));
  return effect;
}

Track video_track(std::string id, std::vector<Clip> clips) {
  return test_timeline::video(std::move(id), "Screen", RippleMode::cut, std::move(clips));
}

// Every file below the folder, the state folder left out, with its bytes: what a person sees of a project.
std::map<std::string, std::string> visible_tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  // With the error-code form, a folder that can't be opened gives the end iterator at once, so the
  // answer is an empty map and not an exception.
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    // Leaving out the entry alone would not be enough: without disabling the pending recursion,
    // the next increment would go down into the state folder and list its files.
    if (it->path().filename() == ".vantle") {
      it.disable_recursion_pending();
      continue;
    }
    // Only files are recorded, so an empty folder left behind doesn't show in a comparison of two
    // trees. A link to a file counts as a file and is read through, while a link to a folder is
    // not entered.
    if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = read_file(it->path());
  }
  return out;
}

// Gives each run test a project folder, a folder of outside sources and a destination, all side by
// side under one temporary folder. Being siblings matters: a relative path such as
// "../outside/a.mov" in a project file resolves to the same file as the absolute one.
class ProjectArchiverTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The base fixture's session is closed here, because each test first writes its own project
    // file and opens a session on that one through open_project.
    close();
    folder_ = dir_ / "Demo";
    outside_ = dir_ / "outside";
    dest_ = dir_ / "dest";
    fs::create_directories(folder_);
    fs::create_directories(dest_);
  }

  Project base_project() {
    Project project = Project::create("Demo");
    // A fixed id lets the manifest check compare against a known value. Tests that add a sibling
    // project mostly override it.
    project.id = "prj_demo";
    return project;
  }
  // The old session is closed first, then the file is written, then the session is reopened on it.
  // Sibling projects and sources that a run should see can be written before or after, as long as
  // they are there when the run starts.
  void open_project(const Project& project) {
    close();
    file_ = folder_ / "Demo.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    reopen();
  }

  // Tests keep a local variable called project, which hides the fixture's method of that name;
  // this second name stays reachable and reads the state of the open session.
  Project live() { return EngineFixture::project(); }

  // The destination alone picks the mode: with one the run archives into a new folder, without one
  // it consolidates into the project's own folder.
  ArchiveOptions options(bool archive = true) {
    ArchiveOptions o;
    o.author = "agent:bot";
    if (archive) o.destination = dest_;
    o.fonts = std::make_shared<NoFonts>();
    return o;
  }
  // Stands in for the service that owns the edits: the batch goes through apply_ops against the
  // open session, so revisions and refusals are real ones. An error is passed back unchanged,
  // which lets the archiver recognise a stale revision and build its edit again.
  EditApplier applier() {
    return [this](const EditBatch& batch) -> Result<std::int64_t, ServiceError> {
      // Runs after the archiver has built its batch and before the batch is applied, which is
      // exactly the gap in which somebody else's edit makes it stale.
      if (before_apply_) before_apply_();
      auto applied = apply_ops::apply(*service_, ApplyRequest::from_batch(batch, false), "agent:bot");
      if (!applied) return unexpected(std::move(applied.error()));
      // Set only after a successful apply, so a label that stays empty tells a test that no edit
      // went through.
      last_label_ = applied->label;
      return applied->revision;
    };
  }
  // Builds a new archiver for every call, but hands each one a copy of control_. Copies share one
  // stop state, so a stop asked for on control_ also holds for later runs until control_ is
  // replaced.
  Result<ArchiveResult, ServiceError> run(ArchiveOptions o, ArchiverSeams seams = {}, ArchiveObserver observer = {}) {
    ProjectArchiver archiver(std::move(o), session_, control_, applier(), std::move(observer), std::move(seams));
    return archiver.run();
  }

  const ArchivedFile* collected(const ArchiveResult& result, std::string_view original_name) {
    for (const ArchivedFile& f : result.collected)
      if (fs::path(f.original).filename() == original_name) return &f;
    return nullptr;
  }

  fs::path folder_;
  fs::path outside_;
  fs::path dest_;
  ArchiveControl control_;
  std::function<void()> before_apply_;
  std::string last_label_;
};

// --- planning

TEST_F(ProjectArchiverTest, PlansEveryFileTheProjectsOfTheFolderUse) {
  // The two files share the parent name "Clips" and differ only in the case of their own names.
  // Both would land at media/Clips/intro.mov on a volume that ignores case, so the second must get
  // a number: "Intro 2.mov".
  write_file(outside_ / "a" / "Clips" / "intro.mov", "intro a");
  write_file(outside_ / "b" / "Clips" / "Intro.mov", "intro b!");
  write_file(outside_ / "stills" / "IMG_1.HEIC", "still");
  write_file(outside_ / "stills" / "IMG_1.MOV", "motion");
  write_file(outside_ / "takes" / "Take 3-CAMERA.mov", "camera");
  // No project mentions this file. It comes along because its name matches the base of the take's
  // video: "Take 3-CAMERA.mov" gives "Take 3", and "Take 3.take.json" lies beside it.
  write_file(outside_ / "takes" / "Take 3.take.json", "{}");
  write_file(outside_ / "luts" / "Warm.cube", "LUT");
  write_file(outside_ / "linked.mov", "linked");
  write_file(folder_ / "media" / "in.mov", "inside");
  write_file(folder_ / "media" / "rel.mov", "relative");
  // This file is inside the project folder, but in a subfolder that the folder copy leaves out. As
  // a project uses it, it has to be collected like an outside file, and it ends up at
  // media/pkg/clip.mov.
  write_file(folder_ / "node_modules" / "pkg" / "clip.mov", "package");
  // The link is inside the folder while its content is outside, so it counts as an outside file
  // and is gathered under the name of the link.
  fs::create_symlink(outside_ / "linked.mov", folder_ / "linked.mov");

  Project project = base_project();
  project.media = {item("med_a", (outside_ / "a" / "Clips" / "intro.mov").string()),
                   item("med_b", (outside_ / "b" / "Clips" / "Intro.mov").string()),
                   item("med_s", (outside_ / "stills" / "IMG_1.HEIC").string()),
                   item("med_t", (outside_ / "takes" / "Take 3-CAMERA.mov").string()),
                   item("med_i", (folder_ / "media" / "in.mov").string()),
                   item("med_r", "media/rel.mov"),
                   item("med_n", "node_modules/pkg/clip.mov"),
                   item("med_l", "linked.mov"),
                   item("med_m", (outside_ / "none.mov").string())};
  // One media item can bring several files: this motion clip is a reference of its own, reported
  // as "med_s motion clip" next to the still.
  project.media[2].livePhotoVideo = (outside_ / "stills" / "IMG_1.MOV").string();
  project.media[0].look = {lut("fx_look", (outside_ / "luts" / "Warm.cube").string())};
  std::vector<Clip> texts;
  // Six clips use the same unknown font, one more than the report names, so the expected entry
  // below can show both the shortened list and the full count.
  for (int i = 0; i < 6; ++i) {
    Clip clip = test_timeline::text_clip("txt_" + std::to_string(i), i, 1);
    std::get<TextContent>(clip.content.value).style.font = "Nope Sans";
    texts.push_back(std::move(clip));
  }
  project.videoTracks.push_back(
      video_track("trk_v", {media_clip("c1", 0, 2, "med_a"), media_clip("c2", 2, 2, "med_a")}));
  project.videoTracks.push_back(test_timeline::video("trk_t", "Titles", RippleMode::cut, std::move(texts)));
  // Another project beside it uses the first file under a relative path.
  Project other = base_project();
  other.id = "prj_other";
  // Read from the project folder, this is the same file as the absolute path of med_a. The plan
  // must join the two into one entry with both users, not copy the file twice.
  other.media = {item("med_o", "../outside/a/Clips/intro.mov")};
  ASSERT_TRUE(ProjectFile::save(other, 3, folder_ / "Other.vantle").has_value());
  open_project(project);

  ArchiveOptions o = options();
  o.dry_run = true;
  auto result = run(o);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(result->dryRun);
  EXPECT_EQ(result->mode, ArchiveMode::archive);
  EXPECT_EQ(result->folder, (dest_ / "Demo").string());
  EXPECT_FALSE(result->manifest);
  EXPECT_FALSE(result->revision);
  EXPECT_TRUE(result->otherProjects.empty());
  EXPECT_FALSE(fs::exists(dest_ / "Demo"));  // a dry run makes nothing

  struct Expected {
    std::string path;
    ArchivedKind kind;
    std::vector<std::string> used_by;
  };
  // The order is part of the check, as the entries are compared by index. What a media item uses
  // follows that item: the look's LUT comes right after intro.mov and before med_b's file. The two
  // files under media/ inside the folder don't appear, because they travel with the folder.
  const std::vector<Expected> expected = {
      {"media/Clips/intro.mov", ArchivedKind::media, {"med_a", "med_o"}},
      {"assets/lut/Warm.cube", ArchivedKind::lut, {"med_a look"}},
      {"media/Clips/Intro 2.mov", ArchivedKind::media, {"med_b"}},
      {"media/stills/IMG_1.HEIC", ArchivedKind::media, {"med_s"}},
      {"media/stills/IMG_1.MOV", ArchivedKind::media, {"med_s motion clip"}},
      {"media/takes/Take 3-CAMERA.mov", ArchivedKind::media, {"med_t"}},
      {"media/takes/Take 3.take.json", ArchivedKind::sidecar, {"med_t"}},
      {"media/pkg/clip.mov", ArchivedKind::media, {"med_n"}},
      {"media/Demo/linked.mov", ArchivedKind::media, {"med_l"}},  // placed by the link's folder
  };
  ASSERT_EQ(result->collected.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ArchivedFile& f = result->collected[i];
    EXPECT_EQ(f.path, expected[i].path) << i;
    EXPECT_EQ(f.kind, expected[i].kind) << f.path;
    EXPECT_EQ(f.usedBy, expected[i].used_by) << f.path;
    EXPECT_EQ(f.outcome, ArchivedFileOutcome::planned) << f.path;
  }
  // The link's record goes: the file behind it came in after all.
  for (const LeftOut& left : result->leftOut) EXPECT_NE(left.path, "linked.mov");
  // Only the skipped folder remains as left out. Its one used file was collected, but the rest of
  // it still stays behind.
  ASSERT_EQ(result->leftOut.size(), 1u);
  EXPECT_EQ(result->leftOut[0].path, "node_modules");

  ASSERT_EQ(result->missing.size(), 2u);
  EXPECT_EQ(result->missing[0], (MissingFile{(outside_ / "none.mov").string(), ArchivedKind::media, {"med_m"}, 0}));
  // The font is used by six clips: the first five are named and the last field carries the full
  // count of 6.
  EXPECT_EQ(result->missing[1],
            (MissingFile{"Nope Sans", ArchivedKind::font, {"txt_0", "txt_1", "txt_2", "txt_3", "txt_4"}, 6}));
  EXPECT_EQ(result->fonts, (std::vector<ArchivedFont>{{"Nope Sans", ArchivedFontStatus::missing, {}}}));
  // The absolute path inside the folder is made relative; the plain one stays.
  EXPECT_EQ(result->madeRelative, 1);
  // The folder's own files travel, the session's own files don't.
  ASSERT_FALSE(result->folderParts.empty());
  // Two files and 14 bytes: "inside" is 6 and "relative" is 8.
  EXPECT_EQ(result->folderParts[0], (FolderPart{"media/", 2, 14}));
  // Project files go as rewritten copies, not as they are.
  EXPECT_TRUE(std::none_of(result->folderParts.begin(), result->folderParts.end(), [](const FolderPart& p) {
    // The link's file is already among the collected ones, so listing it here as well would count
    // it twice in the totals.
    return p.path == "Demo.vantle" || p.path == "Other.vantle" || p.path == "linked.mov";
  }));
  // Even a dry run fills in the totals: the files that travel with the folder plus the nine
  // collected ones.
  EXPECT_EQ(result->copiedFiles, result->folderFiles + static_cast<std::int64_t>(expected.size()));
}

// --- execution

TEST_F(ProjectArchiverTest, ArchivesIntoAFolderOfItsOwnAndPointsTheCopiesThere) {
  write_file(outside_ / "Clips" / "intro.mov", std::string(300'000, 'i'));
  write_file(outside_ / "luts" / "Cool.cube", "LUT");
  write_file(folder_ / "media" / "rel.mov", "relative");
  Project project = base_project();
  project.media = {item("med_a", (outside_ / "Clips" / "intro.mov").string()), item("med_r", "media/rel.mov")};
  Clip graded = media_clip("c1", 0, 2, "med_a");
  graded.video = VideoProperties{};
  graded.video->effects = {lut("fx_1", (outside_ / "luts" / "Cool.cube").string())};
  project.videoTracks.push_back(video_track("trk_v", {graded}));
  // A lock keeps people from editing the track, but the LUT path on its clip must still be
  // rewritten in the copy, and the track must still be locked afterwards.
  project.videoTracks.back().locked = true;
  Project other = base_project();
  other.id = "prj_other";
  other.media = {item("med_o", (outside_ / "Clips" / "intro.mov").string())};
  ASSERT_TRUE(ProjectFile::save(other, 4, folder_ / "Other.vantle").has_value());
  open_project(project);
  // Taken before the run, to prove byte for byte that archiving elsewhere leaves the source
  // project file alone.
  const std::string project_bytes = read_file(file_);

  auto result = run(options());
  ASSERT_TRUE(result.has_value()) << result.error().message;
  const fs::path archive = dest_ / "Demo";
  EXPECT_EQ(result->manifest, (archive / "archive.json").string());
  // One path was rewritten in the sibling, and the empty last field means there was no reason to
  // leave it as it was.
  EXPECT_EQ(result->otherProjects, (std::vector<OtherProjectFile>{{"Other.vantle", 1, std::nullopt}}));
  for (const ArchivedFile& f : result->collected) {
    // Either outcome is accepted, so the test doesn't depend on which way of copying the volume
    // under the temporary folder allows.
    EXPECT_TRUE(f.outcome == ArchivedFileOutcome::copied || f.outcome == ArchivedFileOutcome::cloned) << f.path;
    EXPECT_EQ(sha256_hex(read_file(archive / f.path)), sha256_hex(read_file(f.original))) << f.path;
    EXPECT_EQ(f.sha256, sha256_hex(read_file(f.original)));
  }
  EXPECT_EQ(read_file(archive / "media" / "rel.mov"), "relative");

  // The archived projects point at their copies; the originals are as they were.
  auto copy = ProjectFile::load(archive / "Demo.vantle");
  ASSERT_TRUE(copy.has_value()) << copy.error();
  EXPECT_EQ(copy->first.media[0].path, "media/Clips/intro.mov");
  EXPECT_EQ(copy->first.media[1].path, "media/rel.mov");
  EXPECT_EQ(*copy->first.videoTracks[0].clips[0].video->effects[0].params.at("path").as_string(),
            "assets/lut/Cool.cube");
  EXPECT_TRUE(copy->first.videoTracks[0].locked);
  EXPECT_EQ(ProjectFile::load(archive / "Other.vantle")->first.media[0].path, "media/Clips/intro.mov");
  EXPECT_EQ(read_file(file_), project_bytes);
  // The open session must keep the outside path too: with a destination, only the project copies
  // in the archive are pointed at the gathered files.
  EXPECT_EQ(live().media[0].path, (outside_ / "Clips" / "intro.mov").string());

  auto manifest = ArchiveManifest::load(archive);
  // Two questions in one: the outer result says whether reading went well, the inner optional
  // whether the folder holds a manifest at all.
  ASSERT_TRUE(manifest.has_value() && manifest->has_value());
  const ArchiveManifest& m = **manifest;
  ASSERT_EQ(m.runs.size(), 1u);
  EXPECT_TRUE(m.runs[0].complete);
  EXPECT_EQ(m.runs[0].copiedFiles, result->copiedFiles);
  EXPECT_EQ(m.project, (ArchiveManifestProjectInfo{"prj_demo", "Demo", "Demo.vantle"}));
  // The file was recorded as media/Clips/intro.mov, so finding it under another case shows that
  // manifest lookups ignore case.
  EXPECT_TRUE(m.entry("media/clips/INTRO.mov"));

  // A second run into the same destination reuses the folder and every unchanged file.
  auto again = run(options());
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(again->folder, archive.string());
  for (const ArchivedFile& f : again->collected) EXPECT_EQ(f.outcome, ArchivedFileOutcome::reused) << f.path;
  EXPECT_EQ((*ArchiveManifest::load(archive))->runs.size(), 2u);
}

// The hook receives the hidden temporary copy, before its size and hash are checked, so a test can
// damage the copy and watch the check catch it.
archive_copy::CopyHooks after_copy(std::function<void(const fs::path&)> hook) {
  archive_copy::CopyHooks hooks;
  hooks.after_copy = std::move(hook);
  return hooks;
}
// The hook receives the final destination just before the finished copy is moved there, so a test
// can let another file arrive first.
archive_copy::CopyHooks before_move(std::function<void(const fs::path&)> hook) {
  archive_copy::CopyHooks hooks;
  hooks.before_move = std::move(hook);
  return hooks;
}

// Drives the placer on a plan built by hand, with no project or session. What is under test is
// where each job ends up and what is left on disk when placing fails.
class PlacerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = archive_testing::fresh_folder("placer");
    plan_.target_folder = dir_ / "target";
    plan_.project_folder = project_folder::ProjectFolder::create(dir_ / "project");
    fs::create_directories(plan_.target_folder);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An outside job planned at `planned` whose source holds `bytes`.
  Job& job(const std::string& source_name, std::string planned, std::string_view bytes) {
    write_file(dir_ / "sources" / source_name, bytes);
    plan_.outside_jobs.push_back(Job::create(ArchivedKind::media, dir_ / "sources" / source_name,
                                             (dir_ / "sources" / source_name).string(), std::move(planned),
                                             static_cast<std::int64_t>(bytes.size()), false, Date{1000}));
    return plan_.outside_jobs.back();
  }
  // Follows the order a placer needs. In an archive, place_all does the whole work; when
  // consolidating, the copies stay hidden until all of them are made, and move_staged then gives
  // them their names. If either step fails, discard removes the hidden copies.
  Result<void, ServiceError> place(archive_copy::CopyHooks hooks = {}, ArchiveObserver observer = {}) {
    archive_copy::Placer placer(plan_, control_.flag(), true, std::move(observer), std::move(hooks));
    auto placed = placer.place_all();
    if (placed && !plan_.archive_mode) placed = placer.move_staged();
    if (!placed) placer.discard();
    return placed;
  }
  // Lists the final names, not the planned ones, since the placer may have had to number a file to
  // avoid another one.
  std::vector<std::pair<std::string, ArchivedFileOutcome>> outcomes() const {
    std::vector<std::pair<std::string, ArchivedFileOutcome>> out;
    for (const Job& j : plan_.outside_jobs) out.emplace_back(j.final, j.outcome);
    return out;
  }
  // Searches all subfolders, because a hidden copy lies next to its destination and not in one
  // common place.
  std::vector<std::string> hidden_copies() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(plan_.target_folder))
      if (entry.path().filename().string().ends_with(".vantle-copy")) out.push_back(entry.path().filename().string());
    return out;
  }

  fs::path dir_;
  Plan plan_;
  ArchiveControl control_;
};

TEST_F(PlacerTest, OneNameHoldsOneContent) {
  using O = ArchivedFileOutcome;
  write_file(plan_.target_folder / "media" / "kept.mov", "same");
  write_file(plan_.target_folder / "media" / "other.mov", "different");
  job("1", "media/a.mov", "first");
  job("2", "media/a.mov", "first");   // same content at the same name
  job("3", "media/a.mov", "second");  // other content
  job("4", "media/a.mov", "third");
  job("5", "media/kept.mov", "same");   // already in the target
  job("6", "media/other.mov", "mine");  // the target holds something else there
  // Job 1 takes a.mov and job 2 finds its own content there, so no second file is made. Job 3
  // differs and becomes "a 2.mov"; job 4 differs from both and becomes "a 3.mov". Jobs 5 and 6
  // meet files that were there before the run: equal content is reused, different content is kept
  // and the new file is numbered.
  ASSERT_TRUE(place().has_value());
  EXPECT_EQ(outcomes(), (std::vector<std::pair<std::string, O>>{{"media/a.mov", O::copied},
                                                                {"media/a.mov", O::reused},
                                                                {"media/a 2.mov", O::copied},
                                                                {"media/a 3.mov", O::copied},
                                                                {"media/kept.mov", O::reused},
                                                                {"media/other 2.mov", O::copied}}));
  EXPECT_EQ(read_file(plan_.target_folder / "media" / "a 3.mov"), "third");
  EXPECT_EQ(read_file(plan_.target_folder / "media" / "other.mov"), "different");
  EXPECT_EQ(plan_.outside_jobs[0].sha256, sha256_hex("first"));
  EXPECT_TRUE(hidden_copies().empty());
}

TEST_F(PlacerTest, TheManifestVouchesForAFileWithoutReadingIt) {
  // Same size, other bytes: only the manifest's word (hash, size and date) makes it the wanted file.
  write_file(plan_.target_folder / "media" / "a.mov", "XXXXX");
  file_copier::keep_date(plan_.target_folder / "media" / "a.mov", Date{5000.25});
  ArchiveManifest manifest;
  // The entry claims that the 5 bytes hash like "first", though the file holds "XXXXX". Size and
  // date agree with the file on disk, and the name differs only in case, so the entry applies.
  manifest.files.push_back({"media/A.mov", "/x", ArchivedKind::media, 5, sha256_hex("first"), Date{5000.25}, Date{}});
  plan_.target_manifest = manifest;
  job("1", "media/a.mov", "first");
  ASSERT_TRUE(place().has_value());
  // Reused is the right answer only if the bytes weren't read: a look at the content would have
  // shown the mismatch.
  EXPECT_EQ(plan_.outside_jobs[0].outcome, ArchivedFileOutcome::reused);

  // Without the manifest the file is read, and it isn't the one wanted.
  plan_.outside_jobs.clear();
  plan_.target_manifest.reset();
  job("1", "media/a.mov", "first");
  ASSERT_TRUE(place().has_value());
  EXPECT_EQ(plan_.outside_jobs[0].final, "media/a 2.mov");
}

TEST_F(PlacerTest, ALeftoverHiddenCopyIsTakenOnlyWhenItMatches) {
  // The hidden name is a dot, the file's name and ".vantle-copy"; a leftover is considered only
  // for the job whose destination gives that same name.
  write_file(plan_.target_folder / "media" / ".a.mov.vantle-copy", "first");
  file_copier::keep_date(plan_.target_folder / "media" / ".a.mov.vantle-copy", Date{777});
  // "stale" and "fresh" are both 5 bytes long, so the size can't tell them apart and the content
  // has to decide.
  write_file(plan_.target_folder / "media" / ".b.mov.vantle-copy", "stale");
  job("1", "media/a.mov", "first");
  job("2", "media/b.mov", "fresh");
  ASSERT_TRUE(place().has_value());
  // The outcome is copied and not reused, although the bytes were already there: the file reached
  // its visible name in this run.
  EXPECT_EQ(plan_.outside_jobs[0].outcome, ArchivedFileOutcome::copied);
  // The leftover became the copy: its own date stayed.
  EXPECT_EQ(file_copier::file_info(plan_.target_folder / "media" / "a.mov")->modified.seconds, 777);
  EXPECT_EQ(read_file(plan_.target_folder / "media" / "b.mov"), "fresh");
  EXPECT_TRUE(hidden_copies().empty());
}

TEST_F(PlacerTest, ACopyThatComesOutWrongIsThrownAwayAndStopsTheRun) {
  job("1", "media/a.mov", "0123456789");
  // Cuts the copy from 10 bytes to 9, which the size check finds before any hash is needed.
  auto shortened = place(after_copy([](const fs::path& temporary) { fs::resize_file(temporary, 9); }));
  ASSERT_FALSE(shortened.has_value());
  EXPECT_EQ(shortened.error().code, "internalError");
  EXPECT_EQ(shortened.error().message, "The copy of " + (dir_ / "sources" / "1").string() +
                                           " came out a different size, so it was thrown away and the archive "
                                           "stopped. Nothing in the project changed; try again.");
  EXPECT_TRUE(hidden_copies().empty());
  EXPECT_FALSE(fs::exists(plan_.target_folder / "media" / "a.mov"));

  // Only the last digit changes and the length stays 10, so the size check passes and the SHA-256
  // comparison has to catch it. The same job is placed again, which also shows that a failed run
  // leaves it fit for another try.
  auto altered = place(after_copy([](const fs::path& temporary) { write_file(temporary, "0123456780"); }));
  ASSERT_FALSE(altered.has_value());
  EXPECT_EQ(altered.error().message,
            "The copy of " + (dir_ / "sources" / "1").string() +
                " didn't match the original (its SHA-256 differs), so it was thrown away and the archive stopped. "
                "Nothing in the project changed; try again.");
  EXPECT_TRUE(hidden_copies().empty());
}

TEST_F(PlacerTest, AFileArrivingAtTheNameBeforeTheMoveIsNeverReplaced) {
  // Both modes are covered because their moves happen at different times: when consolidating, they
  // come in a second step after all the copies.
  for (bool archive_mode : {true, false}) {
    SCOPED_TRACE(archive_mode ? "archive" : "consolidate");
    // The first round left files under the same names, which would change the outcome of the
    // second. The placer makes the folders it needs again.
    fs::remove_all(plan_.target_folder);
    plan_.outside_jobs.clear();
    plan_.archive_mode = archive_mode;
    job("1", "media/a.mov", "mine");
    job("2", "media/b.mov", "same");
    // Another file turns up at each name at the last moment. At a.mov it differs, so the copy
    // moves on to "a 2.mov"; at b.mov it is equal, so the name is kept and the hidden copy goes.
    // The existence test keeps the hook from writing over a file that is already there.
    const auto arrive = [&](const fs::path& destination) {
      if (destination.filename() == "a.mov" && !fs::exists(destination)) write_file(destination, "theirs");
      if (destination.filename() == "b.mov" && !fs::exists(destination)) write_file(destination, "same");
    };
    ASSERT_TRUE(place(before_move(arrive)).has_value());
    EXPECT_EQ(read_file(plan_.target_folder / "media" / "a.mov"), "theirs");
    EXPECT_EQ(read_file(plan_.target_folder / "media" / "a 2.mov"), "mine");
    EXPECT_EQ(plan_.outside_jobs[0].final, "media/a 2.mov");
    EXPECT_EQ(plan_.outside_jobs[1].final, "media/b.mov");
    EXPECT_TRUE(hidden_copies().empty());
  }
}

TEST_F(PlacerTest, AStopDuringACopyLeavesNothingVisible) {
  plan_.archive_mode = false;
  job("1", "media/a.mov", "first");
  job("2", "media/b.mov", "second");
  // A copy of the control stops the placer too, since the flag handed to the placer belongs to the
  // same shared state.
  ArchiveControl control = control_;
  auto stopped = place({}, [control](const ArchiveProgress& p) {
    // The message names the source file, and the sources are called "1" and "2". The stop
    // therefore comes when the second copy begins, with the first one finished but still hidden.
    if (p.message == "Copying 2") control.stop();
  });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), archive_cancelled());
  // The first copy was made and kept hidden; the failure took it away again.
  EXPECT_TRUE(hidden_copies().empty());
  EXPECT_FALSE(fs::exists(plan_.target_folder / "media" / "a.mov"));
}

// --- consolidating and rewriting

TEST_F(ProjectArchiverTest, ConsolidatesAndPointsThisAndTheOtherProjectsAtTheCopies) {
  write_file(outside_ / "Clips" / "intro.mov", "intro");
  write_file(outside_ / "luts" / "Warm.cube", "LUT");
  Project project = base_project();
  project.media = {item("med_a", (outside_ / "Clips" / "intro.mov").string())};
  Clip graded = media_clip("c1", 0, 2, "med_a");
  graded.video = VideoProperties{};
  graded.video->effects = {lut("fx_1", (outside_ / "luts" / "Warm.cube").string())};
  project.videoTracks.push_back(video_track("trk_v", {graded}));
  project.videoTracks.back().locked = true;
  // Other project files, visited capitals first; a hidden one and another extension are no projects.
  for (const char* name : {"a.vantle", "B.vantle", ".Old.vantle", "Notes.VANTLE"}) {
    Project other = base_project();
    other.id = std::string("prj_") + name[0];
    other.media = {item("med_o", (outside_ / "Clips" / "intro.mov").string())};
    ASSERT_TRUE(ProjectFile::save(other, 2, folder_ / name).has_value());
  }
  // Uses nothing from outside, so it needs no rewrite and must not turn up among the changed
  // projects.
  Project unrelated = base_project();
  ASSERT_TRUE(ProjectFile::save(unrelated, 2, folder_ / "c.vantle").has_value());
  // Three names test the rule for leftovers: a leading dot and the ".vantle-copy" ending together
  // mark one. The first two have both and are removed; "x.vantle-copy" lacks the dot and could be
  // anyone's file, so it stays.
  write_file(folder_ / "media" / "Clips" / ".A.mov.vantle-copy", "left");
  write_file(folder_ / "media" / "Clips" / ".vantle-copy", "left");
  write_file(folder_ / "media" / "Clips" / "x.vantle-copy", "kept");
  open_project(project);
  const std::int64_t before = revision();

  auto result = run(options(false));
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->mode, ArchiveMode::consolidate);
  // The count is of files brought in, the video and the LUT, and not of the paths or projects
  // changed.
  EXPECT_EQ(last_label_, "Bring 2 files into the project folder");
  EXPECT_EQ(result->revision, revision());
  EXPECT_GT(revision(), before);
  EXPECT_EQ(result->otherProjects,
            (std::vector<OtherProjectFile>{{"B.vantle", 1, std::nullopt}, {"a.vantle", 1, std::nullopt}}));
  const Project now = live();
  EXPECT_EQ(now.media[0].path, "media/Clips/intro.mov");
  EXPECT_EQ(*now.videoTracks[0].clips[0].video->effects[0].params.at("path").as_string(), "assets/lut/Warm.cube");
  // The edit got through the ordinary apply path although the track is locked, and it left the
  // lock in place.
  EXPECT_TRUE(now.videoTracks[0].locked);
  EXPECT_EQ(read_file(folder_ / "media" / "Clips" / "intro.mov"), "intro");
  EXPECT_TRUE(fs::exists(outside_ / "Clips" / "intro.mov"));  // sources stay
  EXPECT_EQ(ProjectFile::load(folder_ / "a.vantle")->first.media[0].path, "media/Clips/intro.mov");
  EXPECT_EQ(ProjectFile::load(folder_ / ".Old.vantle")->first.media[0].path,
            (outside_ / "Clips" / "intro.mov").string());
  // Leftover hidden copies go from the folders that received a copy.
  EXPECT_FALSE(fs::exists(folder_ / "media" / "Clips" / ".A.mov.vantle-copy"));
  EXPECT_FALSE(fs::exists(folder_ / "media" / "Clips" / ".vantle-copy"));
  EXPECT_TRUE(fs::exists(folder_ / "media" / "Clips" / "x.vantle-copy"));
  // The saved file holds the edit.
  EXPECT_EQ(ProjectFile::load(file_)->first.media[0].path, "media/Clips/intro.mov");
}

TEST_F(ProjectArchiverTest, PathsInsideTheFolderAreMadeRelativeUnderTheirOwnLabel) {
  write_file(folder_ / "media" / "in.mov", "inside");
  Project project = base_project();
  project.media = {item("med_i", (folder_ / "media" / "in.mov").string())};
  open_project(project);
  ArchiveOptions o = options(false);
  // Nothing lies outside the folder, so no file is copied and the only work is rewriting the
  // stored path, which gets a label of its own.
  auto result = run(o);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->madeRelative, 1);
  EXPECT_EQ(last_label_, "Make paths relative to the project folder");
  EXPECT_EQ(live().media[0].path, "media/in.mov");

  // Nothing left to change: no edit, the revision as it was.
  last_label_.clear();
  const std::int64_t now = revision();
  o.label = "Tidy";
  auto second = run(o);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->revision, now);
  EXPECT_EQ(second->madeRelative, 0);
  EXPECT_EQ(last_label_, "");
}

TEST_F(ProjectArchiverTest, AnEditElsewhereMakesTheRewriteAgainUpToTenTimes) {
  write_file(outside_ / "a.mov", "a");
  Project project = base_project();
  project.media = {item("med_a", (outside_ / "a.mov").string())};
  open_project(project);
  // The limit is ten attempts. With 9 edits in between, attempts 1 to 9 are refused as stale and
  // the tenth goes through; with 10, the tenth is refused as well and the run gives up.
  for (const int edits_between : {9, 10}) {
    SCOPED_TRACE(edits_between);
    int edits = 0;
    // Captures the counter of this round by reference, so it has to be set anew in each round.
    before_apply_ = [&] {
      // The counter also goes up on the call that lets the batch through, so it ends at 10 in both
      // rounds and equals the number of attempts.
      if (edits++ >= edits_between) return;
      JSONObject patch;
      patch.set("name", JSONValue("Renamed " + std::to_string(edits)));
      ApplyRequest other;
      other.commands.emplace_back(UpdateProjectArgs{JSONValue(std::move(patch))});
      // Calls apply_ops directly and not through applier(), which would run this hook again.
      ASSERT_TRUE(apply_ops::apply(*service_, other, "user").has_value());
    };
    ArchiveOptions o = options(false);
    o.label = "Consolidate";
    auto result = run(o);
    if (edits_between == 9) {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ(edits, 10);
      EXPECT_EQ(live().media[0].path, "media/outside/a.mov");
      // The last rename survives next to the new path: each attempt was built on the current
      // project and didn't put back an older one.
      EXPECT_EQ(live().name, "Renamed 9");
      EXPECT_EQ(last_label_, "Consolidate");
      // Back to the outside path for the second round.
      JSONObject patch;
      patch.set("path", JSONValue((outside_ / "a.mov").string()));
      ApplyRequest back;
      back.commands.emplace_back(UpdateMediaArgs{"med_a", JSONValue(std::move(patch))});
      ASSERT_TRUE(apply_ops::apply(*service_, back, "user").has_value());
      // Without this, the second round would find its copy from the first already in place.
      fs::remove(folder_ / "media" / "outside" / "a.mov");
    } else {
      ASSERT_FALSE(result.has_value());
      // The copying had succeeded by then; what fails is the edit, so the project keeps its
      // outside path.
      EXPECT_EQ(result.error().code, "staleRevision");
      EXPECT_EQ(edits, 10);
      EXPECT_EQ(live().media[0].path, (outside_ / "a.mov").string());
    }
  }
}

TEST_F(ProjectArchiverTest, AnotherProjectOpenElsewhereIsReportedAndLeftAlone) {
  write_file(outside_ / "a.mov", "a");
  Project other = base_project();
  other.id = "prj_other";
  other.media = {item("med_o", (outside_ / "a.mov").string())};
  ASSERT_TRUE(ProjectFile::save(other, 2, folder_ / "Other.vantle").has_value());
  const std::string other_bytes = read_file(folder_ / "Other.vantle");
  // Forked before this process opens a session (and starts its threads).
  auto holder = test_lock_holder::hold_in_child(folder_ / "Other.vantle", SessionOwner::app);
  ASSERT_TRUE(holder.holding);
  Project project = base_project();
  project.media = {item("med_a", (outside_ / "a.mov").string())};
  open_project(project);

  auto result = run(options(false));
  // Released only after the run, so the other project's lock was held during the whole of it.
  holder.release();
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // A lock on a sibling doesn't refuse the run. It is listed with 0 changed paths and the reason,
  // while the project being consolidated is still rewritten.
  EXPECT_EQ(result->otherProjects,
            (std::vector<OtherProjectFile>{{"Other.vantle", 0,
                                            "open somewhere else, so it still points outside the folder; archive it "
                                            "from there, or once it's closed"}}));
  EXPECT_EQ(read_file(folder_ / "Other.vantle"), other_bytes);
  EXPECT_EQ(live().media[0].path, "media/outside/a.mov");
}

TEST_F(ProjectArchiverTest, ASiblingThatDoesntParseIsAWarning) {
  write_file(folder_ / "Broken.vantle", "{not json");
  open_project(base_project());
  auto result = run(options(false));
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_EQ(result->warnings.size(), 1u);
  // Only the start is compared, because the rest of the message comes from the reader that failed.
  EXPECT_TRUE(result->warnings[0].starts_with("Broken.vantle couldn't be read, so it's left as it is: "))
      << result->warnings[0];
  EXPECT_EQ(read_file(folder_ / "Broken.vantle"), "{not json");
}

TEST_F(ProjectArchiverTest, RefusalsComeBeforeAnythingIsCopied) {
  write_file(outside_ / "a.mov", std::string(4000, 'a'));
  Project project = base_project();
  project.media = {item("med_a", (outside_ / "a.mov").string())};
  open_project(project);

  // The stop is set before the run starts, so the run has to notice it before it makes the
  // destination folder.
  control_.stop();
  auto stopped = run(options());
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), archive_cancelled());
  EXPECT_FALSE(fs::exists(dest_ / "Demo"));
  // A stop stays set, so the next run needs a new control or it would be cancelled too.
  control_ = ArchiveControl();

  // Valid JSON, but not a manifest. The run must refuse it and not treat the folder as having
  // none, which would write over a file it doesn't understand.
  write_file(folder_ / "archive.json", "[]");
  auto bad_manifest = run(options(false));
  ASSERT_FALSE(bad_manifest.has_value());
  EXPECT_EQ(bad_manifest.error().code, "invalid");
  fs::remove(folder_ / "archive.json");
  EXPECT_FALSE(fs::exists(folder_ / "media"));
  EXPECT_EQ(live().media[0].path, (outside_ / "a.mov").string());
}

// A folder of the project that is a symbolic link would take the copies somewhere else: the run is refused,
// naming the link, and nothing is written through it (a file already inside through it is not copied again).
TEST_F(ProjectArchiverTest, AFolderThatIsALinkRefusesTheRunBeforeAnyCopy) {
  struct Case {
    const char* linked;  // relative to the project folder
    std::string used;    // what the project uses from outside
    ArchivedKind kind;
  };
  // One case for each top folder that receives copies: media go below media/, LUTs below
  // assets/lut/.
  const Case cases[] = {
      {"media", "intro.mov", ArchivedKind::media},
      {"assets", "Warm.cube", ArchivedKind::lut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linked);
    const fs::path elsewhere = dir_ / ("elsewhere-" + c.used);
    write_file(elsewhere / "behind.mov", "behind the link");
    fs::create_directories((folder_ / c.linked).parent_path());
    fs::create_directory_symlink(elsewhere, folder_ / c.linked);
    write_file(outside_ / c.used, "used");
    Project project = base_project();
    // This file is reached through the link and its path lies inside the folder, so the project
    // has a use for the link besides the file that would be copied through it.
    project.media = {item("med_b", (folder_ / c.linked / "behind.mov").string())};
    if (c.kind == ArchivedKind::media) {
      project.media.push_back(item("med_u", (outside_ / c.used).string()));
    } else {
      Clip graded = media_clip("c1", 0, 2, "med_b");
      graded.video = VideoProperties{};
      graded.video->effects = {lut("fx_1", (outside_ / c.used).string())};
      project.videoTracks.push_back(video_track("trk_v", {graded}));
    }
    open_project(project);
    const std::int64_t before = revision();

    auto refused = run(options(false));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid");
    EXPECT_EQ(refused.error().message,
              (folder_ / c.linked).string() +
                  " is a symbolic link; the project's files are gathered only into folders of its own, so nothing "
                  "was copied.");
    // The folder behind the link holds just what the test put there, so no copy and no hidden
    // temporary file passed through.
    EXPECT_EQ(visible_tree(elsewhere), (std::map<std::string, std::string>{{"behind.mov", "behind the link"}}));
    EXPECT_EQ(revision(), before);
    EXPECT_EQ(live().media, project.media);
    close();
    // Removes the link itself and not the folder behind it. Left in place, the media link would
    // refuse the next case, which is about assets.
    fs::remove(folder_ / c.linked);
  }
}

TEST_F(ProjectArchiverTest, NoRoomOnTheVolumeRefusesTheRunBeforeAnyCopy) {
  // Sources on the target's own volume need no room there: the file must lie on another one.
  const fs::path other_volume = "/dev/shm";
  struct stat shm {
  }, here{};
  // Compares device numbers, since only a source on another volume makes the run need free space;
  // where both are the same, the refusal can't be brought about.
  if (::stat(other_volume.c_str(), &shm) != 0 || ::stat(dir_.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second volume at /dev/shm";
  // The process id keeps test processes running at the same time from sharing one file in this
  // common folder.
  const fs::path source = other_volume / ("corvelin-archive-" + std::to_string(::getpid()) + ".mov");
  write_file(source, std::string(4000, 'a'));
  Project project = base_project();
  project.media = {item("med_a", source.string())};
  open_project(project);
  ArchiverSeams tight;
  // Reports 1000 free bytes against a source of 4000, which the message gives as 4 KB.
  tight.available = [](const fs::path&) { return std::optional<std::uint64_t>(1000); };
  auto full = run(options(false), tight);
  // Removed before the first assertion, as a failed one would end the test and leave the file
  // behind on the shared volume.
  fs::remove(source);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().code, "unavailable");
  EXPECT_TRUE(full.error().message.starts_with("There isn't room: the archive needs 4 KB on ")) << full.error().message;
  EXPECT_FALSE(fs::exists(folder_ / "media"));
}

// --- writes that fail for real, in a child process of their own

// Runs a consolidating archive of a project in a fresh session in a child process, after `prepare`; answers
// what the child wrote back ("ok", "skip: ...", or the refusal and whether the folder was left as it was).
std::string consolidate_in_child(const fs::path& project_file, const std::function<std::string()>& prepare) {
  return archive_testing::in_child([&]() -> std::string {
    // An empty answer means ready. Any other text is a reason to skip and goes back as the child's
    // whole report.
    if (std::string refused = prepare(); !refused.empty()) return refused;
    // Taken after prepare, because prepare may be what mounts the volume and writes the project in
    // the first place.
    const auto before = visible_tree(project_file.parent_path());
    const std::string file_before = read_file(project_file);
    auto session = ProjectSession::open_with(project_file, SessionOwner::cli, seams::media_jobs());
    if (!session) return "no session: " + session.error().message;
    ArchiveOptions options;
    options.fonts = std::make_shared<NoFonts>();
    ArchiverSeams seams;
    // No answer from the probe means the free space is unknown, so the run isn't refused in
    // advance and gets as far as the write that fails.
    seams.available = [](const fs::path&) { return std::optional<std::uint64_t>(); };
    ProjectArchiver archiver(
        options, *session, ArchiveControl(),
        [](const EditBatch&) {
          // Refuses every edit with "invalid". A run that wrongly got past the failed copy would
          // report that code and not the expected internalError.
          return Result<std::int64_t, ServiceError>(unexpected(ServiceError::create(ServiceErrorCode::invalid, "no")));
        },
        {}, seams);
    auto result = archiver.run();
    (void)(*session)->close();
    const bool same = visible_tree(project_file.parent_path()) == before && read_file(project_file) == file_before;
    // A refusal reads like "internalError unchanged: File too large", so one string carries the
    // code, the state of the folder and the message.
    return result ? "archived" : result.error().code + (same ? " unchanged: " : " CHANGED: ") + result.error().message;
  });
}

TEST_F(ProjectArchiverTest, AFileSizeLimitMidCopyLeavesTheProjectAsItWas) {
  write_file(outside_ / "big.mov", std::string(3 << 20, 'b'));
  write_file(outside_ / "small.mov", "small");
  Project project = base_project();
  // The small file comes first, so one copy has already succeeded when the big one fails, and that
  // copy has to be taken away too.
  project.media = {item("med_s", (outside_ / "small.mov").string()), item("med_b", (outside_ / "big.mov").string())};
  file_ = folder_ / "Demo.vantle";
  ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());

  // The limit is 1 MiB and the big file 3 MiB. Going over it normally ends the process with
  // SIGXFSZ; with the signal ignored, the write fails with an error that the copier can report.
  const std::string report = consolidate_in_child(file_, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("skip: no file size limit");
  });
  EXPECT_TRUE(report.starts_with("internalError unchanged: ")) << report;
  EXPECT_NE(report.find("File too large"), std::string::npos) << report;
  // The tree comparison in the child sees files only, so an empty media folder left behind would
  // escape it; this looks for the folder itself.
  EXPECT_FALSE(fs::exists(folder_ / "media"));
}

TEST_F(ProjectArchiverTest, AFullVolumeMidCopyLeavesTheProjectAsItWas) {
  write_file(outside_ / "big.mov", std::string(2 << 20, 'b'));
  write_file(outside_ / "small.mov", "small");
  const fs::path small_volume = dir_ / "small";
  fs::create_directories(small_volume);
  const fs::path outside = outside_;
  const std::string report = consolidate_in_child(small_volume / "Demo" / "Demo.vantle", [&]() -> std::string {
    // Root can make a mount namespace directly. Any other user needs a user namespace along with
    // it, as that gives the right to mount inside.
    if (::unshare(::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return "skip: no mount namespace";
    // Makes all mounts private first, so that the small volume mounted next doesn't spread to the
    // mounts outside the child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skip: mounts not private";
    // The volume holds 1 MiB and the big source is 2 MiB, so the copy runs out of room partway.
    // The mount exists only in the child's namespace and goes away with it.
    if (::mount("none", small_volume.c_str(), "tmpfs", 0, "size=1m") != 0) return "skip: no tmpfs";
    Project project = Project::create("Demo");
    project.id = "prj_demo";
    project.media = {item("med_s", (outside / "small.mov").string()), item("med_b", (outside / "big.mov").string())};
    // The project is written after mounting, in the child, because the mount covers whatever the
    // folder held before.
    fs::create_directories(small_volume / "Demo");
    if (!ProjectFile::save(project, 1, small_volume / "Demo" / "Demo.vantle")) return "skip: no project";
    return {};
  });
  if (report.starts_with("skip: ")) {
    // A developer's machine may lack the needed rights, and the test is then skipped. With CI set,
    // that counts as a failure, so the case can't drop out unnoticed there.
    if (std::getenv("CI")) FAIL() << report;
    GTEST_SKIP() << report << " (user namespaces or tmpfs mounts aren't allowed here)";
  }
  EXPECT_TRUE(report.starts_with("internalError unchanged: ")) << report;
  EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
}

}  // namespace
}  // namespace corvelin
