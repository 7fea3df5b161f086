/*
 * Checks binding to an analysis, the default picture delay, a whole folder scan, camera take notes
 * and the matching of recordings by sound. The fixture gives each test its own directory and can
 * write generated voice bursts as WAV files, with seeds deciding which sounds differ. One test
 * runs a scan from start to end, while others call finish_scan or find_camera_takes directly with
 * items built in memory, so their files needn't exist. The picture delay test also writes the
 * engine's settings file, which the fixture removes afterwards.
 */
#include "api/media_jobs/av_media_jobs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files/fingerprint.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis/engine_settings.h"
#include "media/analysis/media_analysis.h"
#include "media/auphonic/testing/generated_voice.h"

namespace corvelin::media_jobs {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using auphonic::testing::bursts;
using auphonic::testing::delayed;
using auphonic::testing::write_wav;
using media_scanner::ProbedFile;

class AvMediaJobsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's files; clearing the directory below removes leftovers should an id come round again.
    dir_ = fs::temp_directory_path() / ("corvelin-media-jobs-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "project");
    folder_ = project_folder::ProjectFolder::from_project_file(dir_ / "project" / "p.vantle");
  }
  void TearDown() override {
    std::error_code ignored;
    // Saved settings would carry a picture delay into later tests; the error_code form keeps a
    // failed removal from throwing.
    fs::remove(EngineSettings::url(), ignored);
    fs::remove_all(dir_);
  }
  fs::path in_project(const std::string& name) const { return dir_ / "project" / name; }
  // Seeds are used in pairs, seed and seed + 1, so callers pass 1, 3, 5 and 7 to get sounds that
  // share none. A failed ASSERT_TRUE leaves only this helper, not the calling test.
  void sound(const fs::path& file, double seconds, std::uint64_t seed = 1) const {
    ASSERT_TRUE(write_wav(file, bursts(seconds, 48'000, seed, seed + 1)));
  }

  fs::path dir_;
  // A placeholder, as a folder is made from a project file; SetUp replaces it before a test body
  // runs.
  project_folder::ProjectFolder folder_ = project_folder::ProjectFolder::from_project_file("/nowhere/p.vantle");
};

// The unbound half shows that job calls without an analysis return empty values and don't call the
// observer; the bound half compares the new object with the analysis itself.
TEST_F(AvMediaJobsTest, UnboundJobsDoNothingAndBindingReachesTheAnalysis) {
  AvMediaJobs unbound;
  bool called = false;
  EXPECT_TRUE(unbound.jobs().empty());
  EXPECT_EQ(unbound.observe([&](const std::vector<JobStatus>&) { called = true; }), 0u);
  unbound.request_needed(timeline({}));
  unbound.request(AnalysisKind::transcript, MediaItem::with_id("med_x", "x.wav", MediaKind::audio, MediaRole::other),
                  Qos::user_initiated);
  unbound.cancel_all();
  EXPECT_FALSE(called);
  EXPECT_FALSE(unbound.analysis());

  const std::shared_ptr<MediaAnalysis> analysis = MediaAnalysis::create(folder_);
  const std::shared_ptr<seams::MediaJobs> bound = unbound.for_analysis(analysis);
  ASSERT_TRUE(bound);
  // The cast to a reference throws if the seam returned another type, so a wrong type fails the
  // test too.
  EXPECT_EQ(dynamic_cast<AvMediaJobs&>(*bound).analysis(), analysis);
  const std::uint64_t token = bound->observe([](const std::vector<JobStatus>&) {});
  EXPECT_NE(token, 0u);
  bound->remove_observer(token);
  EXPECT_EQ(bound->jobs(), analysis->jobs());
  for (AnalysisKind kind : {AnalysisKind::transcript, AnalysisKind::matte, AnalysisKind::proxy})
    EXPECT_FALSE(
        bound->scheduled_state(kind, MediaItem::with_id("med_x", "x.wav", MediaKind::audio, MediaRole::other)));

  // The process's seam is such an unbound one, which every session binds to its own analysis.
  EXPECT_TRUE(dynamic_cast<AvMediaJobs*>(seams::media_jobs().get()));
}

// New camera videos take the default picture delay, unless something says their timing is already right.
TEST_F(AvMediaJobsTest, NewCameraVideosStartWithTheDefaultPictureDelay) {
  const auto camera = [](std::string id) {
    MediaItem item = MediaItem::with_id(std::move(id), id + ".mov", MediaKind::video, MediaRole::camera);
    item.hasVideo = true;
    item.hasAudio = true;
    return item;
  };
  const auto probed = [](MediaItem item, bool is_new, bool from_camera = false) {
    ProbedFile file;
    // The copy for previous has to be taken before item is moved from in the next line.
    if (!is_new) file.previous = item;
    file.item = std::move(item);
    file.from_camera = from_camera;
    return file;
  };
  MediaItem corrected = camera("med_corrected");
  corrected.pictureDelayCorrected = sec(0.05);
  MediaItem sound = MediaItem::with_id("med_sound", "sound.wav", MediaKind::audio, MediaRole::camera);
  sound.hasAudio = true;
  // Only med_webcam meets all the conditions. The others are each held back by something:
  // med_timecode comes from_camera, med_existing has a previous item, med_sound is audio, and
  // med_corrected already has a correction.
  const std::vector<ProbedFile> files = {probed(camera("med_webcam"), true), probed(camera("med_timecode"), true, true),
                                         probed(camera("med_existing"), false), probed(sound, true),
                                         probed(corrected, true)};
  // Removing the file first lets an empty setting stand for no saved settings at all. Each call
  // builds a new report from the same items, so one round's delays don't reach the next.
  const auto delays_with = [&](std::optional<double> setting) {
    std::error_code ignored;
    fs::remove(EngineSettings::url(), ignored);
    if (setting) {
      EXPECT_TRUE(EngineSettings{*setting}.save(EngineSettings::url()));
    }
    media_scanner::ScanReport report;
    for (const ProbedFile& file : files) report.media.push_back(file.item);
    AvMediaJobs().finish_scan(report, files, folder_);
    std::map<std::string, std::optional<Time>> delays;
    for (const MediaItem& item : report.media) delays[item.id] = item.pictureDelay;
    return delays;
  };
  const auto with_delay = delays_with(0.08);
  // 0.08 seconds at 48,000 samples a second is 3,840 samples, and at 14,700 time units a sample
  // that makes 56,448,000.
  EXPECT_EQ(with_delay.at("med_webcam"), Time{56'448'000});  // 3,840 samples at 48 kHz
  for (const char* id : {"med_timecode", "med_existing", "med_sound", "med_corrected"})
    EXPECT_EQ(with_delay.at(id), std::nullopt) << id;
  // A saved delay of 0 and no settings file have the same outcome: pictureDelay stays unset rather
  // than zero.
  for (std::optional<double> none : {std::optional<double>(0.0), std::optional<double>()}) {
    for (const auto& [id, delay] : delays_with(none)) {
      EXPECT_EQ(delay, std::nullopt) << id;
    }
  }
}

// The files on disk and the project's items cover these cases: kept, new, renamed, unreadable,
// outside the folder, gone, and a Live Photo's clip.
TEST_F(AvMediaJobsTest, ScanSetsFoundFilesAgainstTheProjectsItems) {
  sound(in_project("kept.wav"), 1, 1);
  sound(in_project("new.wav"), 1.5, 3);
  sound(in_project("renamed.wav"), 2, 5);
  std::ofstream(in_project("broken.wav")) << "this is no sound";
  std::ofstream(in_project("photo.mov")) << "a motion clip";
  fs::create_directories(dir_ / "elsewhere");
  sound(dir_ / "elsewhere" / "outside.wav", 1, 7);

  Project project = timeline({});
  MediaItem renamed = MediaItem::with_id("med_r", "old.wav", MediaKind::audio, MediaRole::music);
  // old.wav isn't on disk, so the fingerprint, taken from renamed.wav, is what ties this item to
  // the file.
  renamed.fingerprint = fingerprint::Fingerprint::compute(in_project("renamed.wav"))->text();
  renamed.transcribe = true;  // something the person set
  // photo.jpg is not written to disk, so this item must come out as missing although its clip
  // photo.mov is there.
  MediaItem photo = MediaItem::with_id("med_p", "photo.jpg", MediaKind::image, MediaRole::image);
  photo.livePhotoVideo = "photo.mov";
  project.media = {
      MediaItem::with_id("med_k", "kept.wav", MediaKind::audio, MediaRole::music),
      MediaItem::with_id("med_b", "broken.wav", MediaKind::audio, MediaRole::music),
      MediaItem::with_id("med_o", (dir_ / "elsewhere" / "outside.wav").string(), MediaKind::audio, MediaRole::music),
      MediaItem::with_id("med_g", "gone.wav", MediaKind::audio, MediaRole::music),
      renamed,
      photo};

  AvMediaJobs jobs;
  const media_scanner::ScanReport report = *jobs.scan_report(folder_, project);
  std::map<std::string, const MediaItem*> by_path;
  for (const MediaItem& item : report.media) by_path[item.path] = &item;
  ASSERT_TRUE(by_path.contains("kept.wav"));
  EXPECT_EQ(by_path["kept.wav"]->id, "med_k");  // the same stored path is the same item
  EXPECT_TRUE(by_path["kept.wav"]->hasAudio);
  EXPECT_TRUE(by_path["kept.wav"]->fingerprint);
  ASSERT_TRUE(by_path.contains("new.wav"));
  EXPECT_TRUE(by_path["new.wav"]->id.starts_with("med_"));
  EXPECT_EQ(by_path["new.wav"]->kind, MediaKind::audio);
  ASSERT_TRUE(by_path.contains("renamed.wav"));
  EXPECT_EQ(by_path["renamed.wav"]->id, "med_r");  // moved: its id and settings stay
  EXPECT_EQ(by_path["renamed.wav"]->transcribe, true);
  EXPECT_EQ(report.relinked, (std::vector<media_scanner::RenamedMedia>{{"med_r", "old.wav", "renamed.wav"}}));
  ASSERT_TRUE(by_path.contains("broken.wav"));
  EXPECT_EQ(*by_path["broken.wav"], project.media[1]);  // unreadable: left as it was
  // photo.mov holds plain text as well, so a count of one also shows that it wasn't reported as
  // unreadable media.
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].path, "broken.wav");
  EXPECT_FALSE(report.skipped[0].reason.empty());
  EXPECT_TRUE(by_path.contains((dir_ / "elsewhere" / "outside.wav").string()));  // outside, but still there
  EXPECT_FALSE(by_path.contains("photo.mov"));                                   // a Live Photo's motion clip
  std::vector<std::string> missing;
  for (const MediaItem& item : report.missing) missing.push_back(item.id);
  EXPECT_EQ(missing, (std::vector<std::string>{"med_g", "med_p"}));
}

// The test writes none of these files, so the result rests on the roles, paths and durations given
// here.
TEST_F(AvMediaJobsTest, CameraTakeNotesListNewCameraFilesAndOtherCamerasAngles) {
  const auto video = [](std::string id, std::string path, MediaRole role) {
    MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, role);
    item.hasVideo = true;
    item.hasAudio = true;
    item.duration = sec(30);
    return item;
  };
  std::vector<MediaItem> media = {video("med_old", "takes/old-camera.mov", MediaRole::camera),
                                  video("med_cam", "takes/talk-camera.mov", MediaRole::camera),
                                  video("med_a", "shoot/A001_C002_0815AB.mov", MediaRole::camera),
                                  video("med_b", "shoot/B001_C002_0815CD.mov", MediaRole::camera)};
  // med_b is made 20 seconds long against med_a's 30, and the shorter of the two is the one
  // expected as an angle.
  media[3].duration = sec(20);
  const CameraTakeNotes notes = find_camera_takes(media, {"med_cam", "med_a", "med_b"}, folder_);
  std::vector<std::string> takes;
  for (const auto& note : notes.camera_takes) takes.push_back(note.id);
  EXPECT_EQ(takes, (std::vector<std::string>{"med_cam", "med_a"}));  // not med_old: it isn't new
  EXPECT_EQ(notes.camera_takes[0].reason, media_scanner::camera_reason_for_path("takes/talk-camera.mov"));
  ASSERT_EQ(notes.angles.size(), 1u);  // the other camera is an angle only
  EXPECT_EQ(notes.angles[0].id, "med_b");
  // Separating the angles also changes the item itself, from camera to broll.
  EXPECT_EQ(media[3].role, MediaRole::broll);
  EXPECT_EQ(media[0].role, MediaRole::camera);
}

TEST_F(AvMediaJobsTest, SoundsLoadOnceAndMatchWithOrWithoutTheLoadedSound) {
  const std::vector<float> voice = bursts(20, 48'000, 11, 12);
  ASSERT_TRUE(write_wav(in_project("mic.wav"), voice));
  // 48,000 * 3 / 2 is 72,000 samples of delay, or 1.5 seconds, the offset expected below; it is
  // positive because the second recording has the sound later.
  ASSERT_TRUE(write_wav(in_project("camera.wav"), delayed(voice, 48'000 * 3 / 2)));
  ASSERT_TRUE(write_wav(in_project("other.wav"), bursts(20, 48'000, 21, 22)));
  std::ofstream(in_project("text.wav")) << "no sound here";

  AvMediaJobs jobs;
  const auto mic = jobs.sound_sync_load(in_project("mic.wav"));
  const auto camera = jobs.sound_sync_load(in_project("camera.wav"));
  ASSERT_TRUE(mic && camera);
  EXPECT_TRUE(mic->loaded);
  const auto match = jobs.sound_sync_match(*mic, *camera);
  ASSERT_TRUE(match) << match.error().message;
  EXPECT_NEAR(match->offset, 1.5, 0.002);
  EXPECT_GT(match->overlapEnd, match->overlapStart);
  EXPECT_GE(match->confidence, 15);
  // Without the loaded sound the file is read again, to the same answer.
  EXPECT_EQ(*jobs.sound_sync_match(*mic, seams::SoundSyncRecording{in_project("camera.wav"), nullptr}), *match);

  // other.wav loads like the rest and fails only at the match, as its seeds make it a different
  // sound, whereas text.wav fails already at loading.
  const auto other = jobs.sound_sync_load(in_project("other.wav"));
  const auto apart = jobs.sound_sync_match(*mic, *other);
  ASSERT_FALSE(apart);
  EXPECT_EQ(apart.error().code, "invalid");
  EXPECT_NE(apart.error().message.find("other.wav"), std::string::npos);
  const auto unreadable = jobs.sound_sync_load(in_project("text.wav"));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "invalid");
}

}  // namespace
}  // namespace corvelin::media_jobs
