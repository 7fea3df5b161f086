#include "api/ops/loudness_effects.h"

#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The unfiltered catalogue is the reference for the filtered one, which shows that the filter
// narrows the effects and leaves the other tables whole.
TEST(EffectsCatalog, TypeFilterIgnoresCaseAndKeepsTheOtherTables) {
  const auto all = EffectsResult::catalog(std::nullopt);
  ASSERT_TRUE(all.has_value());
  ASSERT_FALSE(all->effects.empty());
  EXPECT_EQ(all->transitions.size(), 8u);
  EXPECT_EQ(all->layouts.size(), 5u);
  EXPECT_EQ(all->animatable.size(), 11u);
  EXPECT_EQ(all->animatable.back(), "audio.effects.<effectID>.<param>");
  EXPECT_FALSE(all->titlePresets.empty());

  const auto one = EffectsResult::catalog("LIMITER");
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->effects.size(), 1u);
  EXPECT_EQ(one->effects[0].type, "limiter");
  EXPECT_EQ(one->transitions, all->transitions);
  EXPECT_EQ(one->layouts, all->layouts);
  EXPECT_EQ(one->animatable, all->animatable);
  EXPECT_EQ(one->titlePresets, all->titlePresets);
  EXPECT_EQ(one->scenePresets, all->scenePresets);

  const auto none = EffectsResult::catalog("reverb");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().code, "notFound");
  std::string types;
  // The list of known types is built from the catalogue itself, in its own order, so adding an
  // effect doesn't break the expected message.
  for (const EffectDefinition& d : all->effects) types += (types.empty() ? "" : ", ") + d.type;
  EXPECT_EQ(none.error().message, "No effect called \"reverb\". Known effects: " + types + ".");
}

TEST(EffectsCatalog, PresetInfoLeavesOutAMissingPack) {
  // Keys come out in alphabetical order, so "pack" lands between "name" and "summary". An empty
  // optional writes no key at all, not a null.
  EXPECT_EQ(to_compact(to_json(PresetInfo{"a", "A", "Short", std::nullopt})),
            R"({"id":"a","name":"A","summary":"Short"})");
  EXPECT_EQ(to_compact(to_json(PresetInfo{"a", "A", "Short", "Studio"})),
            R"({"id":"a","name":"A","pack":"Studio","summary":"Short"})");
  EXPECT_EQ(to_compact(to_json(TransitionInfo{"cutSlide", 0.57})), R"({"defaultDuration":0.57,"type":"cutSlide"})");
}

// Loudness by media id and loudness jobs as the test sets them.
class LoudnessSource : public seams::EmptyAnalysisSource {
 public:
  std::optional<Loudness> loudness(const MediaItem& item) override {
    // An id with no entry gives nullopt, which the report has to show as unmeasured and not as a
    // loudness of 0.
    const auto found = measured.find(item.id);
    if (found == measured.end()) return std::nullopt;
    return found->second;
  }
  std::vector<JobStatus> jobs() override { return job_list; }

  // Public so that a test can change the answers after the service has been created with this
  // source.
  std::map<std::string, Loudness> measured;
  std::vector<JobStatus> job_list;
};

Effect limiter(std::string id, double ceiling, bool enabled = true) {
  return Effect{std::move(id), "limiter", enabled, {{"ceiling", ParamValue::number(ceiling)}}};
}

Clip sounding(Clip clip, AudioProperties audio) {
  clip.audio = std::move(audio);
  return clip;
}

class LoudnessMediaTest : public EngineFixture {
 protected:
  static Project levels_project() {
    AudioProperties levelled;
    levelled.normalizeTo = -14;
    levelled.gainDB = 2;
    AudioProperties limited;
    // Two of the four limiters count: fx3 is disabled and fx4 gets a keyframe below. The lowest
    // ceiling left is -2, from fx2, so taking the first one (-1), the disabled one (-6) or the
    // keyframed one (-9) would show in c3's line.
    limited.effects = {limiter("fx1", -1), limiter("fx2", -2), limiter("fx3", -6, false), limiter("fx4", -9)};
    Clip keyed = sounding(media_clip("c3", 10, 5, "med_quiet"), limited);
    // The keyframe holds the same -9 as the plain parameter, so it is the presence of keyframes,
    // not their value, that rules the limiter out.
    keyed.keyframes["audio.effects.fx4.ceiling"] = {Keyframe{sec(0), ParamValue::number(-9)}};
    Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("v", 0, 10, "med_voice")}),
                                audio("a1", "Mic", RippleMode::cut,
                                      {sounding(media_clip("c1", 0, 5, "med_voice"), levelled),
                                       sounding(media_clip("c2", 5, 5, "med_quiet"), levelled), keyed}),
                                audio("a2", "Music", RippleMode::off, {media_clip("c4", 0, 5, "med_voice")})});
    project.audioTracks[1].muted = true;
    for (const char* id : {"med_voice", "med_quiet", "med_silent"}) {
      project.media.push_back(
          MediaItem::with_id(id, std::string("/media/") + id + ".wav", MediaKind::audio, MediaRole::camera));
    }
    // Runs once the media list is complete, because it sets the flag on each item, those that
    // timeline() brought included.
    for (MediaItem& item : project.media) item.hasAudio = item.id != "med_a" && item.id != "med_silent";
    return project;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, levels_project());
    // The service that came with the fixture is shut down before a second one is created on the
    // same session with the test's source.
    service_->shutdown();
    source_ = std::make_shared<LoudnessSource>();
    source_->measured["med_voice"] = Loudness{-20, -3, 5};
    source_->measured["med_quiet"] = Loudness{-50, -30, 2};
    // The transcript job for the same item comes later in the list, so a lookup that ignored the
    // job's kind and took the last one would report "running".
    source_->job_list = {JobStatus{"j1", AnalysisKind::loudness, "med_silent", JobState::failed, 0, std::nullopt},
                         JobStatus{"j2", AnalysisKind::transcript, "med_silent", JobState::running, 0, std::nullopt}};
    service_ = EngineService::create(session_, true, source_);
  }
  std::shared_ptr<LoudnessSource> source_;
};

// One line per clip, with "-" for an absent value, so that absent and 0 read differently.
std::string levels(const LoudnessResult& result) {
  std::string out;
  const auto number = [](const std::optional<double>& v) { return v ? fmt::format("{:g}", *v) : std::string("-"); };
  for (const ClipLevel& c : result.clips) {
    out +=
        fmt::format("{} {} norm {} peak {} ceiling {} {}{}\n", c.clipID, c.track, number(c.normalizeGainDB),
                    number(c.peakDBTP), number(c.limiterCeiling), c.muted ? "muted" : "on", c.speech ? " speech" : "");
  }
  return out;
}

// The levelling gain is target minus loudness, and the peak is the file's peak plus both gains.
// For c1 that is -14 + 20 = 6, then -3 + 6 + 2 = 5. For c2 it is 36, held to 30, then -30 + 30 + 2
// = 2.
TEST_F(LoudnessMediaTest, ClipLevelsClampLimitAndMute) {
  const auto result = loudness_effects::loudness_media_id(*service_, std::nullopt);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // med_a is a video item without sound, med_silent has none either: neither is measured.
  ASSERT_EQ(result->media.size(), 2u);
  EXPECT_EQ(result->media[0].mediaID, "med_voice");
  EXPECT_EQ(result->media[0].state, "ready");
  // Levelling from -50 to -14 is clamped at +30; the video track's clip is never listed; the keyframed
  // limiter and the disabled one don't count; a muted track mutes its clips.
  EXPECT_EQ(levels(*result),
            "c1 Mic norm 6 peak 5 ceiling - on speech\n"
            "c2 Mic norm 30 peak 2 ceiling - on speech\n"
            "c3 Mic norm - peak -30 ceiling -2 on speech\n"
            "c4 Music norm - peak -3 ceiling - muted speech\n");
}

// Naming an item also narrows the clips to those that play it: med_quiet is used by c2 and c3, so
// c1 and c4 drop out.
TEST_F(LoudnessMediaTest, OneNamedItemWithoutMeasurementOrSound) {
  source_->measured.clear();
  const auto quiet = loudness_effects::loudness_media_id(*service_, "med_quiet");
  ASSERT_TRUE(quiet.has_value());
  // Levelled but unmeasured: the target stays, no levelling gain and no peak.
  EXPECT_EQ(levels(*quiet), "c2 Mic norm - peak - ceiling - on speech\nc3 Mic norm - peak - ceiling -2 on speech\n");
  EXPECT_EQ(quiet->clips[0].normalizeTo, -14);

  const auto silent = loudness_effects::loudness_media_id(*service_, "med_silent");
  ASSERT_TRUE(silent.has_value());
  ASSERT_EQ(silent->media.size(), 1u);
  EXPECT_EQ(silent->media[0].state, "failed");  // the loudness job, not the later transcript job
  EXPECT_TRUE(silent->clips.empty());

  const auto unknown = loudness_effects::loudness_media_id(*service_, "med_none");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "No media with ID med_none.");
}

}  // namespace
}  // namespace corvelin
