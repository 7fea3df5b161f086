// The analysis subsystem driven as the application drives it: real media made with the ffmpeg command line,
// probed as a scan probes them, one facade per project folder with the real scheduler, jobs and cache. Only the
// speech engine is a stand-in, plugged in where the transcript job gets its engine, and the matting network is a
// generated graph with the network's real names, installed through a store whose digest the test computes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>

#include <fmt/format.h>

#include "core/hash/sha256.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/analysis_needs.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/matte/testing/rvm_graphs.h"
#include "media/analysis/media_analysis.h"
#include "media/analysis/transcript_job.h"
#include "media/io/probe/scanner_probe.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/testing/job_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/speech/transcript_engine.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using S = MediaAnalysisResultState;

// Both words end before 0.9 seconds, so they fit inside the one-second camera clip as well as the
// two-second sound. The test later compares the engine name and the second word of the stored
// transcript with these values.
const Transcript kHeard{"en-US",
                        "test-speech",
                        {TranscriptWord{"hello", Time::from_seconds(0.1), Time::from_seconds(0.4), 0.9, std::nullopt},
                         TranscriptWord{"world", Time::from_seconds(0.5), Time::from_seconds(0.9), 0.8, std::nullopt}}};

// Hears the same two words in any file.
class FixedSpeech final : public TranscriptEngine {
 public:
  std::string id() const override { return kHeard.engine; }
  Result<Transcript, MediaError> transcribe(const fs::path&, std::string_view locale, JobContext&,
                                            std::optional<TimeRange>) override {
    // The constant is copied and only its language replaced, so the transcript carries whatever
    // locale the job passed in, while words and engine name stay comparable with the constant.
    Transcript heard = kHeard;
    heard.language = std::string(locale);
    return heard;
  }
};

// The real jobs, except that transcripts come from the stand-in engine; counts every job it runs.
AnalysisJobRunner runner(std::shared_ptr<std::atomic<int>> runs) {
  // The counter is captured as a shared pointer by value, so it stays alive as long as the runner
  // does, even if a job is still running when the test body ends.
  return [runs](AnalysisKind kind, const fs::path& source, const MediaItem& item, const AnalysisSettings& settings,
                const fs::path& folder, JobContext& context, std::optional<TimeRange> range,
                const ParakeetModels& models, const RVMModelStore& store) -> Result<void, MediaError> {
    // Counted before the kind is looked at, so a job that fails or is cancelled later counts too.
    // The counter is atomic because jobs may overlap on the scheduler's threads.
    ++*runs;
    if (kind != AnalysisKind::transcript)
      return AnalysisJobs::run(kind, source, item, settings, folder, context, range, models, store);
    // The engine source ignores the requested engine kind and the models, so no speech model has
    // to be installed. The rest of the transcript job still runs as real code through run_with.
    const TranscriptJob::EngineSource engines =
        [](TranscriptEngineKind, const ParakeetModels&) -> Result<std::unique_ptr<TranscriptEngine>, MediaError> {
      return std::make_unique<FixedSpeech>();
    };
    return TranscriptJob::run_with(engines, source, settings, folder, context, range, models);
  };
}

// Runs through the shell and succeeds only on exit status zero. With -nostdin the command can't
// wait for input, and -y overwrites an existing file instead of asking. Callers put paths in
// single quotes, so a path must not contain one.
bool ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

class AnalysisEndToEndTest : public ::testing::Test {
 protected:
  // The order matters: media files must exist before they are probed, and the probed ids must
  // exist before the timeline refers to them.
  void SetUp() override {
    // One second at 10 frames a second: a bright square crossing a dark picture, over a 440 Hz tone.
    ASSERT_TRUE(
        ffmpeg(fmt::format("-f lavfi -i color=c=0x202020:s=64x48:r=10:d=1 -f lavfi -i color=c=white:s=12x12:r=10:d=1 "
                           "-f lavfi -i sine=frequency=440:duration=1:sample_rate=48000 "
                           "-filter_complex \"[0][1]overlay=x='t*48':y=18:shortest=1[v]\" -map \"[v]\" -map 2 "
                           "-c:v libx264 -pix_fmt yuv420p -bf 0 -c:a aac -shortest '{}'",
                           (scratch / "camera.mov").string())));
    ASSERT_TRUE(
        ffmpeg(fmt::format("-f lavfi -i color=c=red:s=40x30 -frames:v 1 '{}'", (scratch / "still.png").string())));
    ASSERT_TRUE(ffmpeg(fmt::format("-f lavfi -i sine=frequency=220:duration=2:sample_rate=48000 -c:a pcm_s16le '{}'",
                                   (scratch / "sound.wav").string())));

    // The build tree's runtime, loaded once for the process before any job looks for one.
    ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
    const testing::RVMGraph graph;
    // The folder has to exist before the graph is written into it.
    fs::create_directories(scratch / "models");
    ASSERT_TRUE(graph.write(scratch / "models" / "rvm.onnx"));
    // The digest is computed from the same bytes the graph wrote, so the store's expected digest
    // and the installed file agree without a constant to maintain.
    store = RVMModelStore::make(scratch / "models", "rvm.onnx", "", sha256_hex(graph.bytes()));

    camera = probe("camera.mov", "med_camera", MediaRole::camera);
    still = probe("still.png", "med_still", MediaRole::image);
    sound = probe("sound.wav", "med_sound", MediaRole::music);

    Clip cut = test_timeline::media_clip("c_camera", 0, 1, camera.id);
    // A clip's video part is optional, and the cut-out is stored inside it, so it is created when
    // the helper left it empty.
    if (!cut.video) cut.video.emplace();
    Cutout cutout;
    cutout.mode = CutoutMode::person;
    cutout.enabled = true;
    // This enabled person cut-out sits on the camera clip alone, and the camera is the only item
    // for which the test expects a matte.
    cut.video->cutout = cutout;
    project = test_timeline::timeline(
        {test_timeline::video("v1", "Camera", RippleMode::cut, {cut}),
         test_timeline::audio("a1", "Music", RippleMode::cut, {test_timeline::media_clip("c_sound", 0, 2, sound.id)})});
    // The still is listed as media but placed on no track; the test nevertheless expects
    // thumbnails for it.
    project.media = {camera, still, sound};
  }

  MediaItem probe(const std::string& name, std::string id, MediaRole role) {
    auto probed = av::scanner_probe::probe_with_role(scratch / name, folder, std::move(id), role);
    // A failed probe is recorded without stopping, since ASSERT can't be used in a function that
    // returns a value. The caller then gets an empty item.
    EXPECT_TRUE(probed) << name << ": " << (probed ? "" : probed.error().text());
    return probed ? *probed : MediaItem{};
  }

  // A facade over the project folder as a session opens it, with small mattes to keep the run short.
  std::shared_ptr<MediaAnalysis> facade(std::shared_ptr<std::atomic<int>> runs) {
    AnalysisSettings settings;
    settings.matte_width = 64;
    settings.matte_height = 48;
    auto made = MediaAnalysis::with_settings(folder, settings, AnalysisCache::kStandardLimit,
                                             {runner(std::move(runs)), nullptr});
    // The store is set before the facade is handed out, so it is in place before any caller can
    // request a matte.
    made->set_rvm_store(store);
    return made;
  }

  const MediaItem& item_of(const AnalysisNeedsNeed& need) const {
    for (const MediaItem& item : project.media)
      if (item.id == need.media_id) return item;
    // An unknown id fails the test, but a reference must still be returned, so the camera stands
    // in.
    ADD_FAILURE() << need.media_id;
    return camera;
  }

  S state_of(const MediaAnalysis& analysis, const AnalysisNeedsNeed& need) const {
    // The need's own settings are derived from the facade's, so the state is asked for under the
    // settings that need calls for.
    return analysis.state(need.kind, item_of(need), AnalysisNeedsNeed::settings(need, analysis.settings()));
  }

  // The needs' states once no job is waiting or running.
  std::vector<std::pair<std::string, S>> settled(const MediaAnalysis& analysis) const {
    // Reads the needs member, which the test must fill first: with no needs the condition holds at
    // once and the returned list is empty, so a loop over it would check nothing.
    EXPECT_TRUE(testing::eventually([&] {
      return std::none_of(needs.begin(), needs.end(), [&](const AnalysisNeedsNeed& need) {
        const S state = state_of(analysis, need);
        // Only queued and running count as unsettled. A need that was never requested is not
        // waited for, so request_needed has to come before this.
        return state.is<S::Queued>() || state.is<S::Running>();
      });
    }));
    std::vector<std::pair<std::string, S>> states;
    for (const AnalysisNeedsNeed& need : needs)
      states.emplace_back(need.media_id + " " + std::string(word_of(need.kind)), state_of(analysis, need));
    return states;
  }

  testing_support::ScratchFolder scratch{"analysis-end-to-end"};
  // Built from the scratch path, so it must stay declared after scratch: members are initialised
  // in declaration order.
  project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(scratch.path());
  RVMModelStore store;
  MediaItem camera;
  MediaItem still;
  MediaItem sound;
  Project project;
  std::vector<AnalysisNeedsNeed> needs;
};

TEST_F(AnalysisEndToEndTest, ASmallProjectIsAnalysedOnceAndAgainWhenAFileChanges) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<MediaAnalysis> analysis = facade(runs);
  needs = AnalysisNeeds::needs(project, analysis->settings());
  std::set<std::string> asked;
  for (const AnalysisNeedsNeed& need : needs) asked.insert(need.media_id + " " + std::string(word_of(need.kind)));
  // Nine entries: five for the camera, one for the still, three for the sound. Being a set, the
  // comparison ignores the order in which needs are listed.
  EXPECT_EQ(asked, (std::set<std::string>{"med_camera thumbnails", "med_camera waveform", "med_camera loudness",
                                          "med_camera transcript", "med_camera matte", "med_still thumbnails",
                                          "med_sound waveform", "med_sound loudness", "med_sound transcript"}));

  analysis->request_needed(project);
  for (const auto& [name, state] : settled(*analysis)) EXPECT_EQ(state, S{S::Ready{}}) << name;
  // Read after settled has returned; earlier, jobs still waiting would be missing from the count.
  const int first_runs = runs->load();
  // One run for each need, so a job started twice or retried would make the count too high.
  EXPECT_EQ(first_runs, static_cast<int>(needs.size()));

  // The results read back.
  for (const MediaItem* item : {&camera, &still}) {
    const std::optional<AnalysisThumbnails> strip = analysis->thumbnails(*item);
    ASSERT_TRUE(strip) << item->id;
    // Without this check an empty strip would pass, because the loop below would have nothing to
    // look at.
    ASSERT_FALSE(strip->strip.files.empty()) << item->id;
    for (const std::string& file : strip->strip.files) EXPECT_TRUE(fs::is_regular_file(strip->folder / file)) << file;
  }
  const std::optional<WaveformPeaks> peaks = analysis->waveform(sound);
  ASSERT_TRUE(peaks);
  // Peaks divided by peaks per second gives the seconds covered: at 100 a second, 200 peaks make
  // 2.0, and the tolerance below accepts roughly 195 to 205.
  const double covered = static_cast<double>(peaks->peaks.size()) / static_cast<double>(peaks->samples_per_second);
  EXPECT_NEAR(covered, 2.0, 0.05);
  // An eighth of full scale is 0.125, so 0.1 leaves room for small losses yet fails on silence.
  EXPECT_GT(*std::max_element(peaks->peaks.begin(), peaks->peaks.end()), 0.1f)
      << "the tone is at an eighth of full scale";
  for (const MediaItem* item : {&camera, &sound}) {
    const std::optional<Loudness> loudness = analysis->loudness(*item);
    ASSERT_TRUE(loudness) << item->id;
    // Silence would measure as minus infinity, which the check below zero alone would let through.
    EXPECT_TRUE(std::isfinite(loudness->integratedLUFS)) << item->id;
    EXPECT_LT(loudness->integratedLUFS, 0) << item->id;
  }
  const std::optional<Transcript> heard = analysis->raw_transcript(camera);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->engine, kHeard.engine);
  // Stops the test on a wrong count, since the next check indexes the second word.
  ASSERT_EQ(heard->words.size(), 2u);
  EXPECT_EQ(heard->words[1].text, "world");

  const std::optional<fs::path> matte = analysis->matte_url_mode(camera, CutoutMode::person);
  ASSERT_TRUE(matte);
  // The fallback record is looked for in the folder holding the matte, and finding none shows the
  // generated graph was used.
  EXPECT_FALSE(MatteFallback::read(matte->parent_path())) << "made by the model, not the built-in cut-out";
  const auto matte_frames = testing::centre_levels(*matte);
  EXPECT_EQ(matte_frames.size(), testing::centre_levels(folder.folder() / "camera.mov").size());
  // One second at 10 frames a second gives 10. The fixed number catches the case where matte and
  // source are both miscounted alike.
  EXPECT_EQ(matte_frames.size(), 10u);

  // A second facade on the same folder finds everything and starts nothing.
  auto second_runs = std::make_shared<std::atomic<int>>(0);
  // It gets its own counter, so jobs of the first facade can't blur the count of zero expected
  // here.
  std::shared_ptr<MediaAnalysis> again = facade(second_runs);
  again->request_needed(project);
  for (const auto& [name, state] : settled(*again)) EXPECT_EQ(state, S{S::Ready{}}) << name;
  EXPECT_TRUE(again->jobs().empty());
  EXPECT_EQ(second_runs->load(), 0);

  // A file touched and probed again, as the media refresh does, has new keys and nothing made for them yet.
  const auto old_key = again->cache_key(AnalysisKind::loudness, sound);
  // Only the date moves; bytes and size stay the same, so the new keys can't come from different
  // content.
  fs::last_write_time(scratch / "sound.wav", fs::last_write_time(scratch / "sound.wav") + std::chrono::seconds(5));
  // Kept apart from the old item, which still holds the earlier probe's facts and is needed for
  // comparison below.
  const MediaItem touched = probe("sound.wav", "med_sound", MediaRole::music);
  for (AnalysisKind kind : {AnalysisKind::waveform, AnalysisKind::loudness}) {
    SCOPED_TRACE(word_of(kind));
    const auto key = again->cache_key(kind, touched);
    // Without a key, the inequality below would hold trivially against the old item's key.
    ASSERT_TRUE(key);
    EXPECT_NE(key, again->cache_key(kind, sound));
    EXPECT_EQ(again->state(kind, touched), S{S::NotStarted{}});
  }
  // The old key was taken before the file was touched, so this also compares across the change
  // itself.
  EXPECT_NE(again->cache_key(AnalysisKind::loudness, touched), old_key);
  EXPECT_EQ(again->state(AnalysisKind::thumbnails, camera), S{S::Ready{}}) << "the untouched file keeps its results";
}

}  // namespace
}  // namespace corvelin
