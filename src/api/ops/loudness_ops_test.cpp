/*
 * Tests the loudness operation from its helpers up to whole requests. Step choice, peak merging
 * and the two track selections are checked as plain functions on small hand-made inputs. The
 * operation itself runs through an engine service whose render backend records each call and
 * answers with a made-up curve, so the tests can see the range, step, tracks and order it was
 * asked for. The recorded calls also show that refused requests never get as far as measuring.
 */
#include "api/ops/loudness_ops.h"

#include <mutex>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Puts a step or its error into one text, so accepted and refused cases share a table. Steps are
// counted in 48 kHz samples: 0.1 s is 4800 and 5 s is 240000.
std::string outcome(const Result<Time, ServiceError>& step) {
  if (!step) return step.error().code + ": " + step.error().message;
  return std::to_string(step->flicks / Time::per_sample_48k) + " samples";
}

// The lengths sit on the edges of the rules: 300 s is exactly 60 rows of 5 s, 10000 s at 0.1 s is
// exactly the limit of 100000 rows, and 3 hours at 0.1 s would be 108000. The given steps 0.24,
// 0.25 and 0.26 s surround the rounding point.
TEST(LoudnessStep, RoundsGivenStepsAndPicksFromTheLadder) {
  const struct {
    std::optional<double> step;
    double length;
    std::string_view outcome;
  } cases[] = {
      {std::nullopt, 300, "240000 samples"},             // 5 min: 5 s steps, 60 points
      {std::nullopt, 6, "4800 samples"},                 // 0.1 s
      {std::nullopt, 6.1, "9600 samples"},               // 61 points at 0.1 s: 0.2 s
      {std::nullopt, 5 * 3600, "14400000 samples"},      // 5 h: 300 s
      {std::nullopt, 5 * 3600 + 1, "28800000 samples"},  // beyond the ladder: 600 s
      {0.4, 60, "19200 samples"},
      {0.26, 60, "14400 samples"},
      {0.25, 60, "14400 samples"},
      {0.24, 60, "9600 samples"},
      {0.1, 10000, "4800 samples"},
      {0.05, 60, "badRequest: --step is at least 0.1 s, the meter's block."},
      {0.1, 3 * 3600, "badRequest: That's more than 100000 rows. Use a bigger --step or a shorter range."},
  };
  for (const auto& c : cases) {
    const std::optional<Time> given = c.step ? std::optional(sec(*c.step)) : std::nullopt;
    EXPECT_EQ(outcome(loudness_ops::loudness_step(given, sec(c.length))), c.outcome)
        << c.step.value_or(-1) << " " << c.length;
  }
}

// Lays out points 0.4 s apart with a peak of -30, far below the thresholds used here, then raises
// the ones listed. A listed time has to fall on that grid; any other matches no point and is
// ignored.
seams::MixLoudness curve_with_peaks(std::vector<std::pair<double, double>> peaks) {
  seams::MixLoudness curve;
  curve.start = sec(0);
  curve.end = sec(4);
  curve.step = sec(0.4);
  for (double t = 0; t < 4; t += 0.4) curve.points.push_back(seams::LoudnessPoint{sec(t), -20, -20, -30});
  for (const auto& [time, peak] : peaks) {
    for (seams::LoudnessPoint& point : curve.points) {
      if (point.time == sec(time)) point.peak = peak;
    }
  }
  return curve;
}

// Points at 0.8 s and 1.2 s are one step apart, so their windows join into 0.6 to 1.4 s with the
// higher peak, -1.
TEST(LoudnessPeaks, MergePointsAStepApart) {
  const LoudnessPeaks close = loudness_ops::peaks(curve_with_peaks({{0.8, -2}, {1.2, -1}}), -3);
  EXPECT_EQ(close.threshold, -3);
  EXPECT_EQ(close.windows, 2);
  EXPECT_EQ(close.stretches, (std::vector<PeakStretch>{{sec(0.6), sec(1.4), -1, 2}}));

  // The window of the point at 0 s is cut at the curve's start, which gives 0 to 0.2 s. The point
  // at 0.8 s equals the threshold and drops out, so 0 s and 1.6 s stay separate.
  const LoudnessPeaks apart = loudness_ops::peaks(curve_with_peaks({{0, -2}, {0.8, -3}, {1.6, -1}, {3.6, -2.5}}), -3);
  EXPECT_EQ(apart.windows, 3);  // -3 itself does not pass
  EXPECT_EQ(apart.stretches,
            (std::vector<PeakStretch>{
                {sec(0), sec(0.2), -2, 1}, {sec(1.4), sec(1.8), -1, 1}, {sec(3.4), sec(3.8), -2.5, 1}}));
  EXPECT_TRUE(loudness_ops::peaks(curve_with_peaks({}), -3).stretches.empty());
}

// Mic sounds from 0 to 10 s, Music from 5 to 10 s, and SFX has no clips. The later tests lean on
// these times.
Project sound_project() {
  return timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, 10)}),
                   audio("a1", "Mic", RippleMode::cut, {media_clip("m", 0, 10)}),
                   audio("a2", "Music", RippleMode::cut, {media_clip("mu", 5, 5)}),
                   audio("a3", "SFX", RippleMode::cut)});
}

TEST(AudioTracksNamed, FindsAudioTracksInProjectOrder) {
  const Project project = sound_project();
  const auto names = [&](std::vector<std::string> asked) {
    auto found = sound_check::audio_tracks_named(asked, project);
    if (!found) return found.error().code + ": " + found.error().message;
    std::string out;
    for (const Track& track : *found) out += track.id + " ";
    return out;
  };
  EXPECT_EQ(names({"MUSIC", "mic"}), "a1 a2 ");
  // An id and a name for the same track give it once.
  EXPECT_EQ(names({"a2", "Music"}), "a2 ");
  EXPECT_EQ(names({"screen"}),
            "badRequest: Screen is a video track, and they don't play sound. Pick audio tracks: Mic, Music, SFX.");
  // One unknown name refuses the whole list, although Mic was found before it.
  EXPECT_EQ(names({"Mic", "Voice"}), "notFound: No audio track called \"Voice\". Audio tracks: Mic, Music, SFX.");
}

TEST(PlayingTracks, LeaveOutMutedEmptyAndUnsoloedTracks) {
  Project project = sound_project();
  using Ids = std::vector<std::string>;
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(10)), (Ids{"a1", "a2"}));
  // Music starts exactly at the range's end, so it doesn't count as sounding.
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(5)), (Ids{"a1"}));
  project.audioTracks[0].muted = true;
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(10)), (Ids{"a2"}));
  project.audioTracks[0].muted = false;
  project.audioTracks[1].solo = true;
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(10)), (Ids{"a2"}));
  // A soloed track that is muted solos nothing.
  project.audioTracks[1].muted = true;
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(10)), (Ids{"a1"}));
  // Rebuilding the track clears its solo and mute flags, so the disabled clip is the one reason
  // left for leaving it out.
  project.audioTracks[1] = audio("a2", "Music", RippleMode::cut, {media_clip("mu", 5, 5)});
  project.audioTracks[1].clips[0].enabled = false;
  EXPECT_EQ(loudness_ops::playing_tracks(project, sec(0), sec(10)), (Ids{"a1"}));
}

// Answers a flat curve and records what it was asked to measure.
class RecordingBackend : public seams::UnavailableRenderBackend {
 public:
  // What one call asked for. The fields heard and ids are kept apart because the gain check gets a
  // list of ids besides the project it listens to.
  struct Call {
    std::string what;
    Time start, end, step;
    std::vector<std::string> heard;  // unmuted audio tracks of the context's project
    std::vector<std::string> ids;
  };
  Result<seams::MixLoudness, ServiceError> loudness(const seams::RenderContext& context, Time start, Time end,
                                                    Time step) override {
    note("loudness", context, start, end, step, {});
    seams::MixLoudness mix;
    mix.start = start;
    mix.end = end;
    mix.step = step;
    mix.integrated = -20;
    // The first point alone has a high peak, -1 against -30, so a threshold of -3 finds a single
    // stretch at the start of the range.
    for (Time t = start; t < end; t += step)
      mix.points.push_back(seams::LoudnessPoint{t, -20, -20, t == start ? -1 : -30});
    return mix;
  }
  Result<std::vector<seams::GainFollow>, ServiceError> check_gains(const seams::RenderContext& context, Time start,
                                                                   Time end,
                                                                   const std::vector<std::string>& ids) override {
    // The gain check takes no step, so a zero time is recorded in its place.
    note("gains", context, start, end, Time{}, ids);
    std::vector<seams::GainFollow> out;
    for (const std::string& id : ids) out.push_back(seams::GainFollow{std::nullopt, std::nullopt, id, id, {}, 1});
    return out;
  }
  // Returns a copy taken under the lock, so a test can go on reading it while later calls are
  // added.
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void note(std::string what, const seams::RenderContext& context, Time start, Time end, Time step,
            std::vector<std::string> ids) {
    // Read from the project in the context, which is how a test can tell a soloed mix from the
    // full one.
    std::vector<std::string> heard;
    for (const Track& track : context.project.audioTracks) {
      if (!track.muted) heard.push_back(track.id);
    }
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{std::move(what), start, end, step, std::move(heard), std::move(ids)});
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
};

class LoudnessOpsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, sound_project());
    // The fixture's service is shut down and replaced on the same session, this time with the
    // recording backend.
    service_->shutdown();
    backend_ = std::make_shared<RecordingBackend>();
    service_ = EngineService::create(session_, true, nullptr, backend_);
  }
  std::shared_ptr<RecordingBackend> backend_;
};

TEST_F(LoudnessOpsTest, BaseReportAndItsRefusals) {
  const std::string base = reply(ServiceOperation::loudness, "{}");
  EXPECT_NE(base.find(R"("target":-14)"), std::string::npos) << base;
  EXPECT_EQ(base.find("curve"), std::string::npos) << base;
  // The base report measures media with sound only; a named item is measured with or without.
  EXPECT_NE(base.find(R"("media":[])"), std::string::npos) << base;
  const std::string named = reply(ServiceOperation::loudness, R"({"mediaID":"med_a"})");
  EXPECT_NE(named.find(R"("media":[{"mediaID":"med_a","path":"/media/a.mov","state":"none"}])"), std::string::npos)
      << named;
  EXPECT_EQ(reply(ServiceOperation::loudness, R"({"mediaID":"nope"})"), "notFound: No media with ID nope.");
  // Each body is refused at a different check. The range from -1 to -5 is both negative and empty,
  // and the answer shows that the negative start is tested first.
  const struct {
    std::string_view body;
    std::string_view expected;
  } cases[] = {
      {R"({"mediaID":"med_a","from":1})",
       "badRequest: A range, step or tracks measure the mix on the timeline, so leave out the media ID (or leave "
       "them out to see that file's loudness)."},
      {R"({"from":10,"to":10})", "badRequest: The range is empty (00:10.000 to 00:10.000)."},
      {R"({"from":-1,"to":-5})", "badRequest: --from can't be before 0."},
      {R"({"step":0.05})", "badRequest: --step is at least 0.1 s, the meter's block."},
      {R"({"tracks":"Screen"})",
       "badRequest: Screen is a video track, and they don't play sound. Pick audio tracks: Mic, Music, SFX."},
      {R"({"tracks":["Mic","Voice"]})", "notFound: No audio track called \"Voice\". Audio tracks: Mic, Music, SFX."},
  };
  for (const auto& c : cases) EXPECT_EQ(reply(ServiceOperation::loudness, c.body), c.expected) << c.body;
  // None of the requests above, base reports or refusals, may reach the render backend.
  EXPECT_TRUE(backend_->calls().empty());
}

// Combines range, threshold, names and gains in one request, then looks at both the result and the
// two backend calls, the measurement first and the gain check second.
TEST_F(LoudnessOpsTest, MeasuresTheRangeWithSoloTracksPeaksAndGains) {
  LoudnessRequest request;
  request.from = sec(2);
  request.to = sec(6);
  request.over = -3;
  request.tracks = std::vector<std::string>{"music", "Mic"};
  request.gains = true;
  auto result = loudness_ops::loudness(*service_, request);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(result->curve.has_value());
  EXPECT_EQ(result->tracks, (std::vector<std::string>{"Mic", "Music"}));
  ASSERT_TRUE(result->peaks.has_value());
  // The loud point lies at 2 s, the start of the range, so its window is cut to 2 to 2.2 s.
  EXPECT_EQ(result->peaks->stretches, (std::vector<PeakStretch>{{sec(2), sec(2.2), -1, 1}}));
  ASSERT_TRUE(result->gains.has_value());

  const auto calls = backend_->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].what, "loudness");
  EXPECT_EQ(calls[0].start, sec(2));
  EXPECT_EQ(calls[0].end, sec(6));
  EXPECT_EQ(calls[0].step, sec(0.4));  // "over" alone sets 0.4 s
  // SFX is muted in the measured project because it wasn't named.
  EXPECT_EQ(calls[0].heard, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(calls[1].what, "gains");
  EXPECT_EQ(calls[1].ids, (std::vector<std::string>{"a1", "a2"}));
  // The gain check hears the mix as it is, not soloed.
  EXPECT_EQ(calls[1].heard, (std::vector<std::string>{"a1", "a2", "a3"}));

  // Without names the gain check takes the tracks that sound in the range; the step comes from the ladder.
  const std::string json = reply(ServiceOperation::loudness, R"({"to":4,"gains":true,"tracks":" , "})");
  EXPECT_NE(json.find(R"("curve":{)"), std::string::npos) << json;
  EXPECT_EQ(json.find(R"("tracks")"), std::string::npos) << json;
  const auto later = backend_->calls();
  ASSERT_EQ(later.size(), 4u);
  // The range runs from 0 to 4 s, which is 40 rows at the ladder's finest step, 0.1 s.
  EXPECT_EQ(later[2].step, sec(0.1));
  EXPECT_EQ(later[2].end, sec(4));
  // Music starts at 5 s, after the range, and SFX is empty, so Mic is the one track left to check.
  EXPECT_EQ(later[3].ids, (std::vector<std::string>{"a1"}));
}

}  // namespace
}  // namespace corvelin
