/*
 * Runs sync requests, written as JSON, against a project saved to disk and opened with scripted
 * media jobs, then checks both the answer and the project it leaves. The fixture writes small
 * placeholder files and a table of match offsets, so lining up depends on file names and no audio
 * is analysed. One scripted jobs object is shared by the sessions a test opens, so its table and
 * its list of loads carry over when the project is reopened. Steps within a test build on each
 * other: later requests see the takes, delays and defaults that earlier ones stored.
 */
#include "api/ops/sync_ops.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"
#include "media/analysis/engine_settings.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Media jobs whose sounds "match" as the test says, by the file's name; a name it does not know doesn't line up.
class ScriptedSync final : public seams::MediaJobs {
 public:
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  void cancel_all() override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder&,
                                      std::string, MediaRole) override {
    // Nothing here needs probing: the fixture fills in each media item by hand, so a probe simply
    // fails.
    return unexpected(MediaError::failed(file.string()));
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder&,
                                                              const Project&) override {
    return media_scanner::ScanReport{};
  }
  bool is_decodable(const std::filesystem::path&) override { return true; }
  Result<seams::SoundSyncRecording, ServiceError> sound_sync_load(const std::filesystem::path& file) override {
    // Recorded before the noise.wav failure below, so a failed load counts too. Tests read this
    // list to check order and repeats.
    loads.push_back(file.filename().string());
    if (file.filename() == "noise.wav")
      return unexpected(ServiceError::create(ServiceErrorCode::invalid, "Can't read the audio of noise.wav"));
    // The recording carries no sound data. That is enough because the matching below looks only at
    // the path.
    return seams::SoundSyncRecording{file, nullptr};
  }
  Result<seams::SoundSyncMatch, ServiceError> sound_sync_match(const seams::SoundSyncRecording&,
                                                               const seams::SoundSyncRecording& file) override {
    // The reference recording is ignored: an offset belongs to the file's name whatever it is
    // lined up with. cam2.mov has no entry, so trying to match it fails.
    auto found = matches.find(file.path.filename().string());
    if (found == matches.end())
      return unexpected(ServiceError::create(ServiceErrorCode::invalid, "They don't line up."));
    return found->second;
  }

  std::map<std::string, seams::SoundSyncMatch> matches;
  std::vector<std::string> loads;
};

MediaItem media(std::string id, std::string path, MediaKind kind, MediaRole role, bool picture, bool sound) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), kind, role);
  item.hasVideo = picture;
  item.hasAudio = sound;
  item.duration = sec(10);
  return item;
}

// The overlap runs from 1 to 1 + overlap, so at(2.0, 4) spans 1 to 5. A positive offset puts the
// file's start before the reference's, a negative one after it.
seams::SoundSyncMatch at(double offset, double overlap = 8, std::optional<double> drift = std::nullopt) {
  return seams::SoundSyncMatch{offset, drift, 1, 1 + overlap, 40};
}

class SyncTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // cam.mov is on the timeline and cam2.mov isn't, so a request without "to" settles on cam.mov
    // even though there are two camera files. The Mic track starts empty, ready for placing.
    Project p = timeline({video("v1", "Camera", RippleMode::cut, {media_clip("c1", 0, 10, "med_cam")}),
                          audio("a1", "Mic", RippleMode::cut)});
    // Roles and kinds are mixed on purpose of coverage: mic.wav and b.mov are both music, but only
    // b.mov has a picture, and still.png has a picture without sound or motion.
    p.media = {media("med_cam", "cam.mov", MediaKind::video, MediaRole::camera, true, true),
               media("med_mic", "mic.wav", MediaKind::audio, MediaRole::music, false, true),
               media("med_fx", "fx.wav", MediaKind::audio, MediaRole::sfx, false, true),
               media("med_b", "b.mov", MediaKind::video, MediaRole::music, true, true),
               media("med_cam2", "cam2.mov", MediaKind::video, MediaRole::camera, true, true),
               media("med_img", "still.png", MediaKind::image, MediaRole::image, true, false),
               media("med_noise", "noise.wav", MediaKind::audio, MediaRole::other, false, true),
               media("med_gone", "gone.wav", MediaKind::audio, MediaRole::other, false, true)};
    // The files only have to exist, so their content doesn't matter. gone.wav is left out to give
    // the missing-file refusal something to find.
    for (const MediaItem& item : p.media)
      if (item.id != "med_gone") std::ofstream(dir_ / item.path) << "sound";
    jobs_->matches = {{"mic.wav", at(-0.5)}, {"b.mov", at(2.0, 4)}, {"fx.wav", at(0.25, 6)}};
    project_ = p;
    reopen_scripted(p);
  }
  void TearDown() override {
    // The default picture delay is saved in the settings file, outside the project, so it is
    // deleted here to keep one test's default from reaching the next. The error code overload
    // reports a failed delete without throwing.
    std::error_code ignored;
    std::filesystem::remove(EngineSettings::url(), ignored);
    EngineFixture::TearDown();
  }
  // The open session is closed before its file is written over, and the service is rebuilt because
  // it belongs to the session. Passing jobs_ again keeps scripted matches that a test changed
  // beforehand.
  void reopen_scripted(const Project& p) {
    close();
    ASSERT_TRUE(ProjectFile::save(p, 1, file_).has_value());
    auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs_);
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    service_ = EngineService::create(session_, true);
  }
  // Uses EXPECT rather than ASSERT because ASSERT can't be used in a function that returns a
  // value. A refused request fails the test and gives back an empty result.
  SyncResult sync(std::string_view body) {
    auto request = JsonCodec<SyncRequest>::read(*parse(body));
    EXPECT_TRUE(request) << body;
    auto result = sync_ops::run(*service_, *request, CallContext::create("bot"));
    EXPECT_TRUE(result) << body << ": " << result.error().message;
    return result ? *result : SyncResult{};
  }
  // The project is copied into now_ so the returned reference outlives the call, but the next call
  // replaces it. Copy what must be kept, and pass only IDs the project has.
  const MediaItem& item(const std::string& id) {
    now_ = project();
    return *now_.media_item(id);
  }

  std::shared_ptr<ScriptedSync> jobs_ = std::make_shared<ScriptedSync>();
  Project project_;
  Project now_;
};

TEST_F(SyncTest, RefusalsNameTheProblemAndChangeNothing) {
  Project two_cameras = project_;
  // With cam2.mov on the timeline as well, preferring a camera that is on it no longer leaves just
  // one.
  two_cameras.videoTracks.at(0).clips.push_back(media_clip("c2", 10, 10, "med_cam2"));
  const struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {R"({"files":["med_mic"],"makeDefault":false})",
       "badRequest: Give either a picture delay or files to line up by sound, not both."},
      {R"({"files":["med_mic"],"to":"nothing"})",
       "notFound: No media with ID or path nothing. `nimbrello media` lists them, and `nimbrello media --refresh` adds "
       "new files in the folder."},
      {R"({"files":["med_mic","cam.mov"],"to":"med_cam"})", "badRequest: cam.mov can't be lined up with itself."},
      {R"({"files":["med_mic","med_img"]})", "badRequest: still.png has no sound to line up by."},
      {R"({"files":["med_gone"]})", "notFound: gone.wav is missing. nimbrello relink finds moved files."},
      {R"({"files":["med_noise"]})",
       "invalid: Couldn't read the sound of noise.wav: Can't read the audio of noise.wav"},
      {R"({"files":["med_mic","med_cam2"],"to":"med_cam","expectedRevision":0})", "staleRevision:"},
      {R"({"delay":1.001})",
       "badRequest: 1.001 s is more than a second. Webcams run about 0.04 to 0.15 s behind their mic; the delay is in "
       "seconds, so 80 ms is 0.08."},
      {R"({"delay":2})",
       "badRequest: 2.0 s is more than a second. Webcams run about 0.04 to 0.15 s behind their mic; the delay is in "
       "seconds, so 80 ms is 0.08."},
      {R"({"delay":0.08,"media":["nope"]})", "notFound: No media with ID nope. nimbrello sync lists the files."},
      {R"({"delay":0.08,"media":["mic.wav"]})", "notFound: No media with ID mic.wav. nimbrello sync lists the files."},
      {R"({"delay":0.08,"media":["med_mic"]})", "badRequest: mic.wav has no moving picture to delay."},
      {R"({"media":["med_cam"]})", "badRequest: Give the delay in seconds too, like nimbrello sync 0.08."},
      {R"({"makeDefault":true})", "badRequest: Give the delay in seconds too, like nimbrello sync 0.08."},
      {R"({"delay":"soon"})", "badRequest:"},
  };
  // "files" and "to" accept a path as well as an ID, while "media" accepts IDs only, hence the
  // refusal of mic.wav there. The stale revision case includes cam2.mov, which has no scripted
  // match, so the revision has to be refused ahead of the match. 1.001 s is 48,048 samples at 48
  // kHz, on the grid, so it is refused for its size alone.
  const std::int64_t before = revision();
  for (const auto& c : cases) {
    const std::string answer = reply(ServiceOperation::sync, c.body);
    // Compares only as much of the answer as the case spells out, so a case can give just the
    // error code and leave the wording open.
    EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected) << c.body;
  }
  EXPECT_EQ(revision(), before);

  reopen_scripted(two_cameras);
  EXPECT_EQ(reply(ServiceOperation::sync, R"({"files":["med_mic"]})"),
            "badRequest: Which camera take? There are several (cam.mov, cam2.mov); name one with --to.");
  Project no_camera = project_;
  for (MediaItem& m : no_camera.media)
    if (m.role == MediaRole::camera) m.role = MediaRole::screen;
  reopen_scripted(no_camera);
  EXPECT_EQ(reply(ServiceOperation::sync, R"({"files":["med_mic"]})"),
            "badRequest: There's no camera take to line them up with. Name the file with --to.");
}

TEST_F(SyncTest, BySoundMovesTheWholeTakeSoNothingStartsBeforeIt) {
  const SyncResult result = sync(R"({"files":["med_mic","med_b"],"place":false})");
  ASSERT_TRUE(result.applied);
  EXPECT_EQ(result.applied->label, "Sync 2 files to cam by sound");
  EXPECT_EQ(*result.reference, "cam.mov");
  EXPECT_TRUE(result.files.empty());
  // A copy, since the item() calls below replace the project it is read from.
  const std::string take = *item("med_cam").takeID;
  EXPECT_TRUE(take.starts_with("take_"));
  // b.mov came out 2 s before the take, so the take moves 2 s later.
  const struct {
    const char* id;
    double offset;
    MediaRole role;
  } expected[] = {
      {"med_cam", 2.0, MediaRole::camera}, {"med_mic", 2.5, MediaRole::other}, {"med_b", 0.0, MediaRole::music}};
  // Against cam.mov at 0, mic.wav starts at 0.5 and b.mov at -2. Adding 2 to all three brings the
  // earliest to 0 and gives 2.5, 0 and 2 for the camera.
  for (const auto& e : expected) {
    EXPECT_EQ(item(e.id).takeID, take) << e.id;
    EXPECT_EQ(item(e.id).takeOffset, sec(e.offset)) << e.id;
    EXPECT_EQ(item(e.id).role, e.role) << e.id;  // sound-only music joins the take; a picture keeps its role
  }
  ASSERT_EQ(result.matches->size(), 2u);
  EXPECT_EQ((*result.matches)[0].takeOffset, sec(2.5));
  EXPECT_EQ((*result.matches)[0].tracks, std::vector<std::string>());  // applied, but not placed anywhere
  // Checked before the next sync, because the list keeps growing over the whole test.
  EXPECT_EQ(jobs_->loads, (std::vector<std::string>{"cam.mov", "mic.wav", "b.mov"}));  // each read once

  // Again: everything is where it should be, so nothing is applied.
  const SyncResult again = sync(R"({"files":["med_mic"],"place":false})");
  // The camera now sits at 2.0 in the take, and 2.0 + 0.5 is the 2.5 mic.wav already has.
  EXPECT_FALSE(again.applied);
  EXPECT_EQ((*again.matches)[0].takeID, take);

  // A dry run reports the batch without tracks and changes nothing.
  const std::int64_t before = revision();
  // fx.wav isn't in the take yet, so there is a real change to report.
  const SyncResult dry = sync(R"({"files":["med_fx"],"dryRun":true,"place":false,"label":"Try"})");
  ASSERT_TRUE(dry.applied);
  EXPECT_TRUE(dry.applied->dryRun);
  EXPECT_EQ(dry.applied->label, "Try");
  EXPECT_EQ(revision(), before);
}

TEST_F(SyncTest, DriftOverHalfAFrameAndFilesAlreadyPlacedGetNotes) {
  const double half = sync_ops::half_frame(30, 1);
  EXPECT_DOUBLE_EQ(half, 1.0 / 60);
  EXPECT_DOUBLE_EQ(sync_ops::half_frame(30000, 1001), 1001.0 / 60000);
  EXPECT_EQ(sync_ops::half_frame(0, 1), 0);
  jobs_->matches["mic.wav"] = at(-0.5, 8, half);
  // The smallest double above half a frame, made negative: the limit is exclusive and drift counts
  // in either direction.
  jobs_->matches["fx.wav"] = at(0.25, 6, -std::nextafter(half, 1.0));
  Project placed = project_;
  placed.audioTracks.at(0).clips.push_back(media_clip("m1", 0, 10, "med_mic"));
  reopen_scripted(placed);
  // mic.wav has a clip on the timeline, but with placing off that earns no note. This request also
  // puts it in the take, which the next one relies on.
  const SyncResult result = sync(R"({"files":["med_mic","med_fx"],"place":false})");
  EXPECT_TRUE((*result.matches)[0].notes.empty());  // exactly half a frame
  EXPECT_EQ(
      (*result.matches)[1].notes,
      (std::vector<std::string>{"It drifts more than half a frame over the overlap, so it's in step at the middle "
                                "and slips towards the ends."}));

  const SyncResult placing = sync(R"({"files":["med_mic"]})");
  // Leaving "place" out means placing is on.
  EXPECT_FALSE(placing.applied);  // in the take already and on the timeline: nothing to do
  EXPECT_EQ((*placing.matches)[0].notes,
            (std::vector<std::string>{"It was on the timeline already, so its clips were left where they were; check "
                                      "they're in step."}));
}

TEST_F(SyncTest, PlacingPutsTheFileBesideTheTakesClips) {
  const SyncResult result = sync(R"({"files":["med_mic"]})");
  ASSERT_TRUE(result.applied);
  EXPECT_EQ(result.applied->label, "Sync mic to cam by sound");
  ASSERT_TRUE((*result.matches)[0].tracks);
  // The file goes on the existing empty track, and tracks are reported by name.
  EXPECT_EQ(*(*result.matches)[0].tracks, (std::vector<std::string>{"Mic"}));
}

TEST_F(SyncTest, PictureDelaysAndTheListing) {
  Project p = project_;
  p.media.push_back(media("med_c2", "A-cam.mov", MediaKind::video, MediaRole::camera, true, true));
  p.media.back().pictureDelay = sec(0.08);
  p.media.push_back(media("med_c3", "corrected.mov", MediaKind::video, MediaRole::camera, true, true));
  p.media.back().pictureDelayCorrected = sec(0.04);
  p.media.push_back(media("med_c4", "Z.mov", MediaKind::video, MediaRole::camera, true, true));
  p.media.push_back(media("med_s", "screen.mov", MediaKind::video, MediaRole::screen, true, false));
  reopen_scripted(p);

  const SyncResult listing = sync(R"({"files":[]})");
  std::vector<std::string> listed;
  for (const SyncFile& file : listing.files) listed.push_back(file.path);
  // Camera files come first, then other videos, each group by path with capitals before small
  // letters. Still images and sound files are left out.
  EXPECT_EQ(listed, (std::vector<std::string>{"A-cam.mov", "Z.mov", "cam.mov", "cam2.mov", "corrected.mov", "b.mov",
                                              "screen.mov"}));
  EXPECT_FALSE(listing.applied);

  const SyncResult every = sync(R"({"delay":0.08})");
  ASSERT_TRUE(every.applied);
  EXPECT_EQ(every.applied->label, "Picture delay 80 ms on 3 files");  // not the corrected one, nor the one at 0.08
  // 56,448,000 ticks is 0.08 s at 705,600,000 ticks a second, so the delay is stored exactly.
  EXPECT_EQ(item("med_c4").pictureDelay, Time{56'448'000});
  EXPECT_FALSE(item("med_c3").pictureDelay);
  EXPECT_FALSE(sync(R"({"delay":0.08})").applied);  // already so

  const SyncResult named = sync(R"({"delay":0.05,"media":["med_c3"]})");
  EXPECT_EQ(named.applied->label, "Picture delay 50 ms on 1 file");
  EXPECT_EQ(item("med_c3").pictureDelay, sec(0.05));  // named, so corrected or not it gets it
  const SyncResult none = sync(R"({"delay":0,"media":["med_c3"]})");
  EXPECT_EQ(none.applied->label, "Picture as recorded on 1 file");
  // A zero delay clears the field instead of storing 0.
  EXPECT_FALSE(item("med_c3").pictureDelay);
  // Both ends of the range are allowed, and each value differs from the one before, so each makes
  // an edit.
  EXPECT_TRUE(sync(R"({"delay":-1,"media":["med_c3"]})").applied);
  EXPECT_TRUE(sync(R"({"delay":1,"media":["med_c3"]})").applied);

  // Only makeDefault true needs a delay; false without one is just a listing.
  EXPECT_EQ(sync(R"({"makeDefault":false})").defaultDelay, Time{});
  const SyncResult defaulted = sync(R"({"delay":0.1,"media":[],"makeDefault":true})");
  // An empty "media" list means no files, unlike leaving it out: the camera files at 0.08 would
  // otherwise have changed to 0.1.
  EXPECT_FALSE(defaulted.applied);
  EXPECT_EQ(defaulted.defaultDelay, sec(0.1));
  EXPECT_EQ(EngineSettings::load_default().camera_picture_delay, 0.1);
  EXPECT_EQ(sync("{}").defaultDelay, sec(0.1));
}

}  // namespace
}  // namespace corvelin
