/*
 * Checks which voice files are sent, what each waits for and which jobs are started, using a small
 * project in a temporary folder. The tests move a target along by changing what state reads: the
 * consent and the saved jobs in the project folder, and the process's key store. The scheduler is
 * real in the last test, while the service address points to a local port that refuses
 * connections. Since store and address outlive a test, the fixture puts both back.
 */
#include "api/media_jobs/auphonic_jobs.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "assets/keys/secret_store.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/media_analysis.h"
#include "media/auphonic/auphonic_folder.h"

namespace corvelin::auphonic_jobs {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using auphonic::AuphonicFolder;
using auphonic::AuphonicJob;
using auphonic::AuphonicPhase;
using auphonic::AuphonicPreset;

// A key store with one fixed answer for any name. It notes the names it was asked for, so a test
// can tell how often and under which name the key was read.
class Keys final : public SecretStore {
 public:
  explicit Keys(std::optional<std::string> key) : key_(std::move(key)) {}
  std::optional<std::string> secret(std::string_view name) override {
    asked.push_back(std::string(name));
    return key_;
  }
  SecretWriter* as_writer() override { return nullptr; }
  std::vector<std::string> asked;

 private:
  std::optional<std::string> key_;
};

// A chain with a single auphonic step, whose preset text is passed on unchecked so that tests can
// use the older wording too.
VoiceChain auphonic_chain(std::string preset) {
  VoiceStep step;
  step.type = VoiceStepKind::auphonic;
  step.strength = VoiceStrength::amount(1.0);
  step.params["preset"] = ParamValue::string(std::move(preset));
  return VoiceChain{{step}};
}

// Gives the clip fresh audio properties, replacing any it had, so its own chain takes the place of
// the track's.
Clip own_chain(Clip clip, VoiceChain chain) {
  AudioProperties audio;
  audio.voiceChain = std::move(chain);
  clip.audio = audio;
  return clip;
}

// Only voice.wav exists on disk; other.wav and quiet.mov are known to the project alone. No
// consent, key or saved job is there at the start, so a test adds just what it needs.
class AuphonicJobsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-auphonic-jobs-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The content need not be sound: the file is there to be stamped, and its stamp is compared
    // with the saved job's.
    std::ofstream(dir_ / "voice.wav") << "not really a sound";
    folder_ = project_folder::ProjectFolder::from_project_file(dir_ / "p.vantle");
    // The Mic track sends med_v with the studio voice; a clip of its own asks for the aligned preset; the muted
    // track's clip still counts; a file without sound does not.
    Track mic =
        audio("a1", "Mic", RippleMode::cut,
              {media_clip("m1", 0, 4, "med_v"), own_chain(media_clip("m2", 4, 4, "med_v"), auphonic_chain("aligned"))});
    mic.voiceChain = auphonic_chain("studioVoice");
    Track muted =
        audio("a2", "Old", RippleMode::follow, {media_clip("m3", 0, 4, "med_w"), media_clip("m4", 4, 4, "med_q")});
    muted.muted = true;
    muted.voiceChain = auphonic_chain("without-studio-voice");
    project_ = timeline({mic, muted});
    MediaItem voice = MediaItem::with_id("med_v", "voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    voice.duration = sec(90);
    MediaItem other = MediaItem::with_id("med_w", "other.wav", MediaKind::audio, MediaRole::other);
    other.hasAudio = true;
    other.duration = sec(600);
    // med_q is left without hasAudio, which keeps it out of the targets although its track has a
    // chain.
    project_.media = {voice, other, MediaItem::with_id("med_q", "quiet.mov", MediaKind::video, MediaRole::camera)};
    set_service_address("http://127.0.0.1:9");  // refused at once: nothing leaves the machine
  }
  void TearDown() override {
    // The registry belongs to the process, so a store left behind would hand its key to the next
    // test.
    set_key_store(nullptr);
    set_service_address(std::nullopt);
    fs::remove_all(dir_);
  }

  // Reads the state anew on each call, so a test can change the folder or the key store and ask
  // again.
  TargetState state_of(const std::string& id, AuphonicPreset preset = AuphonicPreset::StudioVoice) {
    return state(folder_, project_, {id, preset});
  }
  AuphonicFolder jobs_folder() const { return AuphonicFolder::for_project(dir_); }

  fs::path dir_;
  // This value only fills the member until SetUp puts in the folder of the running test.
  project_folder::ProjectFolder folder_ = project_folder::ProjectFolder::from_project_file("/nowhere/p.vantle");
  Project project_;
};

// m1 takes the track's studio voice, m2 its own aligned preset, and m3 gets aligned from
// "without-studio-voice". m4 drops out for want of sound, which leaves three targets in order of
// id and preset.
TEST_F(AuphonicJobsTest, TargetsAreEveryFileAndPresetTheChainsSendOnce) {
  EXPECT_EQ(targets(project_), (std::vector<AuphonicTarget>{{"med_v", AuphonicPreset::StudioVoice},
                                                            {"med_v", AuphonicPreset::Aligned},
                                                            {"med_w", AuphonicPreset::Aligned}}));
  EXPECT_EQ(job_id({"med_v", AuphonicPreset::StudioVoice}), "auphonic:med_v:studioVoice");

  const std::vector<UploadPlanFile> plan = upload_plan(project_, targets(project_));
  ASSERT_EQ(plan.size(), 2u);  // med_v is uploaded once for both presets
  EXPECT_EQ(plan[0].media_id, "med_v");
  EXPECT_DOUBLE_EQ(plan[0].seconds, 90);
  // 90 s is raised to 180 s, and 180 / 3600 gives 0.05, while the seconds field keeps the true 90.
  EXPECT_DOUBLE_EQ(plan[0].credits, 0.05);  // three minutes at least
  EXPECT_DOUBLE_EQ(plan[1].seconds, 600);
  EXPECT_NEAR(plan[1].credits, 0.1667, 1e-4);
  EXPECT_TRUE(upload_plan(project_, {{"med_gone", AuphonicPreset::StudioVoice}}).empty());
}

// Clears the obstacles one at a time, in the order in which state reports them.
TEST_F(AuphonicJobsTest, ConsentThenAKeyThenTheJob) {
  EXPECT_EQ(state_of("med_v").kind, TargetState::Kind::Consent);
  EXPECT_EQ(state_of("med_v").describe(), "waiting for your OK to upload");
  ASSERT_TRUE(jobs_folder().allow("person"));
  EXPECT_EQ(state_of("med_v").kind, TargetState::Kind::Key);
  EXPECT_EQ(state_of("med_v").describe(), "waiting for an Auphonic key (Settings)");

  auto blank = std::make_shared<Keys>("   ");
  set_key_store(blank);
  EXPECT_FALSE(key());
  EXPECT_FALSE(client());
  EXPECT_EQ(state_of("med_v").kind, TargetState::Kind::Key);
  // One question each from key, client and the state after them. The state asks only because
  // consent was given before; without it the answer would come earlier.
  EXPECT_EQ(blank->asked, (std::vector<std::string>{"nimbrello-auphonic", "nimbrello-auphonic", "nimbrello-auphonic"}));

  set_key_store(std::make_shared<Keys>(" key-123 "));
  EXPECT_EQ(key(), " key-123 ");  // kept as stored
  const TargetState ready = state_of("med_v");
  EXPECT_EQ(ready.kind, TargetState::Kind::Job);
  // The kind says that the job may run, not that one exists: nothing has been saved, hence the
  // empty job and "starting".
  EXPECT_FALSE(ready.job);
  EXPECT_EQ(ready.describe(), "starting");
}

// One saved job is followed through three situations: matching its file, left behind by a replaced
// file, and finished with neither key nor consent.
TEST_F(AuphonicJobsTest, SavedJobsCountOnlyForTheFileTheyWereMadeFrom) {
  ASSERT_TRUE(jobs_folder().allow("person"));
  set_key_store(std::make_shared<Keys>("key"));
  AuphonicJob job = AuphonicJob::create("med_v", "voice.wav", AuphonicPreset::StudioVoice,
                                        auphonic::source_stamp(dir_ / "voice.wav"));
  job.phase = AuphonicPhase::Started;
  ASSERT_TRUE(jobs_folder().save(job));
  EXPECT_EQ(state_of("med_v").describe(), "on Auphonic");

  // Replaced on disk: the old job no longer counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The new text has another length and is written later, so the file differs from the stamped one
  // in both size and time.
  std::ofstream(dir_ / "voice.wav") << "another recording, longer than the first";
  const TargetState replaced = state_of("med_v");
  EXPECT_EQ(replaced.kind, TargetState::Kind::Job);
  // The job is still saved in the folder; state merely leaves it out because its stamp no longer
  // fits.
  EXPECT_FALSE(replaced.job);

  // A finished job stays visible when the key and the consent are gone.
  job.source_stamp = auphonic::source_stamp(dir_ / "voice.wav");
  job.phase = AuphonicPhase::Failed;
  job.error = "Couldn't reach Auphonic: refused";
  ASSERT_TRUE(jobs_folder().save(job));
  set_key_store(nullptr);
  // Withdraws the consent by deleting its file, so that the failed job below can be shown to need
  // neither consent nor key.
  fs::remove(dir_ / "auphonic" / "consent.json");
  ASSERT_FALSE(jobs_folder().consent());
  const TargetState ended = state_of("med_v");
  EXPECT_EQ(ended.kind, TargetState::Kind::Job);
  EXPECT_EQ(ended.describe(), "failed: Couldn't reach Auphonic: refused");
  // The aligned preset has no saved job of its own, so the same media file falls through to the
  // consent check.
  EXPECT_EQ(state_of("med_v", AuphonicPreset::Aligned).kind, TargetState::Kind::Consent);
}

// Goes through no consent, no key and both present, then waits for the started jobs to end.
TEST_F(AuphonicJobsTest, EnsureStartsOnlyWhatMayRunUnderItsJobID) {
  // The cache's sweep runs here rather than on a thread of its own, so it is over before the folder goes.
  MediaAnalysisSeams seams;
  seams.start_thread = [](std::function<void()> work) -> Result<void, std::string> {
    // Runs the work before returning, so the constructor's caller finds it finished.
    work();
    return {};
  };
  const std::shared_ptr<MediaAnalysis> analysis =
      MediaAnalysis::with_settings(folder_, AnalysisSettings{}, AnalysisCache::kStandardLimit, seams);
  // Collects ids rather than counting jobs, because a job that fails quickly may be there more
  // than once after the second ensure.
  const auto started = [&] {
    std::set<std::string> ids;  // a job that already ended may be started again under its id
    for (const JobStatus& status : analysis->jobs()) ids.insert(status.id);
    return ids;
  };
  ensure(analysis, project_);
  EXPECT_TRUE(started().empty());  // no consent
  ASSERT_TRUE(jobs_folder().allow("person"));
  ensure(analysis, project_);
  EXPECT_TRUE(started().empty());  // no key

  // med_w's file is not there, but its job may still start; the aligned med_v job has ended already.
  AuphonicJob done =
      AuphonicJob::create("med_v", "voice.wav", AuphonicPreset::Aligned, auphonic::source_stamp(dir_ / "voice.wav"));
  // A Done job with the current stamp is final, so ensure must leave the aligned med_v target
  // alone.
  done.phase = AuphonicPhase::Done;
  ASSERT_TRUE(jobs_folder().save(done));
  set_key_store(std::make_shared<Keys>("key"));
  ensure(analysis, project_);
  ensure(analysis, project_);  // joins what is there
  // Two of the three targets remain: med_v with the studio voice, and med_w, for which no job has
  // been saved.
  EXPECT_EQ(started(), (std::set<std::string>{"auphonic:med_v:studioVoice", "auphonic:med_w:aligned"}));
  for (const JobStatus& status : analysis->jobs()) EXPECT_EQ(status.kind, AnalysisKind::isolatedVoice);
  // Cancelling only asks the jobs to stop; they may still be using the folder when this returns,
  // so the wait below is needed.
  analysis->cancel_all();
  // The jobs run on threads nobody joins: the test waits for them to end before its folder and key store go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Queued jobs count as not ended, since they could still begin after the folder is gone.
  const auto ended = [&] {
    for (const JobStatus& status : analysis->jobs())
      if (status.state == JobState::queued || status.state == JobState::running) return false;
    return true;
  };
  while (!ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop also ends at the 60 second deadline, so this check tells a real end from a job that
  // hangs.
  EXPECT_TRUE(ended());
}

}  // namespace
}  // namespace corvelin::auphonic_jobs
