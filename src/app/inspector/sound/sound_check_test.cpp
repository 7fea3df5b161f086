/*
 * Runs check over a small project whose analysis results are held in memory, so each voice render
 * state, loudness and denoise report is set by hand. A test fills the maps of the fake source
 * first, then calls read, which builds the project, gives it a project folder in the test's
 * temporary directory and returns the finished SoundCheck. The tests cover which clip and which
 * voice model decide a recording's stage, when work counts as busy, and how reports become notes.
 * The fake source lives as long as the fixture, so one test can change a state and read again to
 * see the next stage.
 */
#include "app/inspector/sound/sound_check.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/deep_filter/deep_filter_model.h"

namespace corvelin::app::inspector::sound::sound_check_test {
namespace {

using namespace test_timeline;

// Voice render states by media id and voice model, loudness and reports by media id.
class Analysis final : public seams::EmptyAnalysisSource {
 public:
  std::map<std::pair<std::string, VoiceModel>, MediaAnalysisResultState> states;  // Queued when unset
  std::map<std::string, Loudness> loudnesses;
  std::map<std::string, DenoiseReport> denoised;

  // A need that names no voice model is looked up as VoiceModel::voice, so plain voice isolation
  // and the denoise models have separate entries for one recording. A pair that was not set
  // answers Queued rather than Unavailable: work still to come, not a failure.
  MediaAnalysisResultState state(const AnalysisNeedsNeed& need, const MediaItem& item) override {
    const VoiceModel model = need.voice_model.value_or(VoiceModel::voice);
    const auto found = states.find({item.id, model});
    return found == states.end() ? MediaAnalysisResultState{MediaAnalysisResultState::Queued{}} : found->second;
  }
  // No entry means not measured yet, which is what check counts in unmeasured for a normalised
  // clip.
  std::optional<Loudness> loudness(const MediaItem& item) override {
    const auto found = loudnesses.find(item.id);
    return found == loudnesses.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<DenoiseReport> denoise_report(const MediaItem& item) override {
    const auto found = denoised.find(item.id);
    return found == denoised.end() ? std::nullopt : std::optional(found->second);
  }
};

// The steps keep the order they are listed in. That matters to the de-reverb test, where a denoise
// after the de-reverb changes which render is waited for.
VoiceChain chain(std::initializer_list<VoiceStepKind> kinds) {
  VoiceChain c;
  for (VoiceStepKind kind : kinds) c.steps.push_back(VoiceStep{kind, true, {}, {}});
  return c;
}

// An unset `own` leaves the clip to follow its track's chain, while an empty VoiceChain{} is a
// chain of its own with no steps and so keeps the track's chain off the clip. The tests lean on
// that difference.
Clip with_audio(Clip clip, double isolation, std::optional<VoiceChain> own = std::nullopt,
                std::optional<double> normalise = std::nullopt) {
  clip.audio = AudioProperties{};
  clip.audio->voiceIsolation = isolation;
  clip.audio->voiceChain = std::move(own);
  clip.audio->normalizeTo = normalise;
  return clip;
}

const MediaAnalysisResultState kReady{MediaAnalysisResultState::Ready{}};
const MediaAnalysisResultState kRunning{MediaAnalysisResultState::Running{0.5}};
const MediaAnalysisResultState kNoFile{MediaAnalysisResultState::Unavailable{}};

class SoundCheckRead : public ::testing::Test {
 protected:
  // The folder has the same name for each test, so it is removed again in TearDown; files left
  // behind could otherwise show up in the next test's check.
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / "sound_check_read";
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Puts the clips on a single "mic" track and sets that track's chain after the timeline is
  // built. A chain left out clears the track's chain.
  SoundCheck read(std::vector<Clip> clips, std::optional<VoiceChain> track_chain = std::nullopt) {
    Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, std::move(clips))});
    p.audioTracks[0].voiceChain = std::move(track_chain);
    // The media list is replaced by exactly med_a, med_b and med_c, so a clip that names any other
    // id, such as med_gone, has no media item. The paths end in a.wav, b.wav and c.wav, the file
    // names the notes are expected to show.
    p.media.clear();
    for (const char* id : {"a", "b", "c"})
      p.media.push_back(MediaItem::with_id(std::string("med_") + id, std::string("/takes/") + id + ".wav",
                                           MediaKind::audio, MediaRole::other));
    return check(p, analysis, project_folder::ProjectFolder::create(dir));
  }

  std::filesystem::path dir;
  Analysis analysis;
};

// Clip 1 follows the track's denoise, so med_a is judged by deepFilterNet3, which is ready. Had
// clip 2 decided, its empty chain with isolation 0.5 would have asked for VoiceModel::voice, which
// is unset here and so queued. med_b takes that second route and finds its file unavailable.
TEST_F(SoundCheckRead, VoiceStagesAndTheFirstClipDecides) {
  analysis.states[{"med_a", VoiceModel::deepFilterNet3}] = kReady;
  analysis.states[{"med_b", VoiceModel::voice}] = kNoFile;
  const SoundCheck c =
      read({with_audio(media_clip("1", 0, 1, "med_a"), 0),
            // the same recording with isolation only: the first clip's chain decided
            with_audio(media_clip("2", 1, 1, "med_a"), 0.5, VoiceChain{}),
            with_audio(media_clip("3", 2, 1, "med_b"), 0.5, VoiceChain{}),
            with_audio(media_clip("4", 3, 1, "med_c"), 0, VoiceChain{}), media_clip("5", 4, 1, "med_gone")},
           chain({VoiceStepKind::denoise}));
  // med_c is absent because its clip has an empty chain and isolation 0, so it calls for no
  // render; med_gone is absent because it has no media item.
  EXPECT_EQ(c.voices, (std::map<std::string, VoiceStage>{{"med_a", VoiceStage::ready()},
                                                         {"med_b", VoiceStage::failed("the file can't be read")}}));
  EXPECT_TRUE(c.dereverbs.empty());
  // A failed render is finished work as far as busy is concerned; a pending one would make this
  // true.
  EXPECT_FALSE(c.busy());
  // A denoise runs, so the check says so when this computer has no denoiser's model, and how to install it.
  EXPECT_EQ(c.denoiser_missing, deep_filter::DeepFilterModel::folder()
                                    ? std::nullopt
                                    : std::optional(deep_filter::DeepFilterModel::missing_note()));
}

// With a denoise after the de-reverb, the voice that is heard comes from the combined render. The
// two single renders are both ready from the start, so only wpeDeepFilterNet3 can hold the stage
// at pending, and each later read changes that one state.
TEST_F(SoundCheckRead, DereverbWaitsForTheCombinedRender) {
  analysis.states[{"med_a", VoiceModel::wpe}] = kReady;
  analysis.states[{"med_a", VoiceModel::wpeDeepFilterNet3}] = kRunning;
  analysis.states[{"med_a", VoiceModel::deepFilterNet3}] = kReady;
  const std::optional<VoiceChain> both = chain({VoiceStepKind::deReverb, VoiceStepKind::denoise});
  EXPECT_EQ(read({media_clip("1", 0, 1, "med_a")}, both).dereverbs.at("med_a"), VoiceStage::pending());
  analysis.states[{"med_a", VoiceModel::wpeDeepFilterNet3}] =
      MediaAnalysisResultState{MediaAnalysisResultState::Failed{"out of memory"}};
  // The reason given by the failed analysis is carried into the stage's text unchanged.
  EXPECT_EQ(read({media_clip("1", 0, 1, "med_a")}, both).dereverbs.at("med_a"), VoiceStage::failed("out of memory"));
  analysis.states[{"med_a", VoiceModel::wpeDeepFilterNet3}] = kReady;
  EXPECT_EQ(read({media_clip("1", 0, 1, "med_a")}, both).dereverbs.at("med_a"), VoiceStage::ready());
  // Without denoise after it the de-reverbed render alone decides.
  analysis.states[{"med_a", VoiceModel::wpeDeepFilterNet3}] = kRunning;
  // The combined render is set back to running before this read, so a ready stage shows that it
  // was not consulted.
  const SoundCheck alone = read({media_clip("1", 0, 1, "med_a")}, chain({VoiceStepKind::deReverb}));
  EXPECT_EQ(alone.dereverbs.at("med_a"), VoiceStage::ready());
  EXPECT_EQ(alone.denoiser_missing, std::nullopt) << "no denoise, nothing to say of its model";
}

// Two normalised recordings, of which only med_a has a loudness, give one measured and one
// unmeasured entry.
TEST_F(SoundCheckRead, LoudnessNotesAndUploads) {
  analysis.loudnesses["med_a"] = Loudness{-23, -3, 5};
  DenoiseReport kept;
  kept.voice_kept_db = -1.24;
  kept.auto_amount = 1;
  // This report has no voice_kept_db set, which is the case where the note says that no voice was
  // found instead of giving a figure.
  DenoiseReport none;
  none.auto_amount = 0.4;
  analysis.denoised = {{"med_a", kept}, {"med_b", none}};
  const SoundCheck c = read({with_audio(media_clip("1", 0, 1, "med_a"), 0, std::nullopt, -20.0),
                             with_audio(media_clip("2", 1, 1, "med_b"), 0, std::nullopt, -20.0)},
                            chain({VoiceStepKind::denoise}));
  // The first number of Loudness, -23, is the integrated value that check keeps; the other two do
  // not appear in the map.
  EXPECT_EQ(c.measured, (std::map<std::string, double>{{"med_a", -23.0}}));
  EXPECT_EQ(c.unmeasured, 1u);
  EXPECT_TRUE(c.busy()) << "a normalised file without its loudness";
  // The kept voice of -1.24 dB is shown to one decimal, with the minus sign U+2212 rather than a
  // hyphen. An automatic amount of 1 reads as "full" and 0.4 as "gentle".
  EXPECT_EQ(c.denoise_notes.at("med_a"),
            (std::pair<std::string, std::string>("a.wav", "full (full strength keeps \u22121.2 dB of the voice)")));
  EXPECT_EQ(c.denoise_notes.at("med_b").second, "gentle (no voice found over the floor)");
  EXPECT_FALSE(c.allowed) << "no consent in the project's Auphonic folder";
  EXPECT_TRUE(c.auphonic.empty());
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::sound_check_test
