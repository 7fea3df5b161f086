/*
 * Runs clip requests against a 90 second project with a backend that records what it is asked to
 * render. The tests read the file path, preset, range and project from that record and other
 * results from the JSON answer, so they cover both the decoding and the job that comes of it.
 * Refusals are checked by their text and by the record staying empty.
 */
#include "api/ops/clip_ops.h"

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/export_stand_in.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

class ClipOps : public EngineFixture {
 protected:
  // One picture track and two sound tracks, so a request can name a track of the wrong kind as
  // well as choose between Voice and Music.
  static Project clip_project() {
    Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 90)}),
                                audio("a1", "Voice", RippleMode::cut, {media_clip("k1", 0, 90)}),
                                audio("a2", "Music", RippleMode::off, {media_clip("m1", 0, 90)})});
    project.media[0].hasVideo = true;
    project.media[0].hasAudio = true;
    project.media[0].duration = sec(90);
    return project;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, clip_project());
    // Done after open, so that the new service gets the session holding this project.
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
  }
  fs::path review_folder() { return session_->folder().review_folder(); }
  // Needs a render to have reached the backend, since an empty record has no last entry.
  const ExportStandIn::Asked& last() { return backend_->asked.back(); }

  std::shared_ptr<ExportStandIn> backend_ = std::make_shared<ExportStandIn>();
};

// A body with two faults shows which check is first: -1 to -2 is refused for its order, not its
// negative start.
TEST_F(ClipOps, RangeChecksComeInTheirOrderBeforeAnythingIsWritten) {
  const struct {
    std::string_view body;
    std::string_view error;
  } cases[] = {
      {R"({"end":5})", "badRequest: missing \"start\""},
      {R"({"start":1})", "badRequest: missing \"end\""},
      {R"({"start":10,"end":10})", "badRequest: The clip's end (00:10.000) must be after its start (00:10.000)."},
      {R"({"start":-1,"end":-2})", "badRequest: The clip's end (-00:02.000) must be after its start (-00:01.000)."},
      {R"({"start":-1,"end":5})", "badRequest: The clip can't start before 0."},
      {R"({"start":0,"end":5,"preset":"nonesuch"})", "notFound: No export preset \"nonesuch\"."},
      {R"({"start":0,"end":5,"tracks":"Screen"})", "badRequest: Screen is a video track"},
      {R"({"start":0,"end":5,"tracks":["Voice","Drums"]})", "notFound: No audio track called \"Drums\"."},
      {R"({"start":0,"end":5,"audioOnly":true,"output":"out/a.MP3"})",
       "badRequest: Sound alone goes in a .m4a or .wav file, not a.MP3."},
  };
  for (const auto& c : cases) {
    const std::string got = reply(ServiceOperation::clip, c.body);
    EXPECT_NE(got.find(c.error), std::string::npos) << c.body << " gave " << got;
  }
  EXPECT_TRUE(backend_->asked.empty());
}

// 65 seconds is written 01.05.000, with dots in place of colons. Track names follow the project's
// spelling and order, so asking for Music before Voice still gives Voice+Music; blanks and a comma
// at the end are dropped.
TEST_F(ClipOps, DefaultNamesCarryTheRangeTracksAndSoundOnly) {
  const struct {
    std::string_view body;
    std::string_view name;
    std::optional<std::vector<std::string>> tracks;
  } cases[] = {
      {R"({"start":65,"end":80})", "review 01.05.000-01.20.000.mp4", std::nullopt},
      {R"({"start":65,"end":80,"tracks":["voice","MUSIC"]})", "review 01.05.000-01.20.000 Voice+Music.mp4",
       std::vector<std::string>{"Voice", "Music"}},
      {R"({"start":65,"end":80,"tracks":"Music , Voice,"})", "review 01.05.000-01.20.000 Voice+Music.mp4",
       std::vector<std::string>{"Voice", "Music"}},
      {R"({"start":65,"end":80,"tracks":[]})", "review 01.05.000-01.20.000.mp4", std::nullopt},
      {R"({"start":1,"end":2,"audioOnly":true})", "review 00.01.000-00.02.000.m4a", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto answer = call(ServiceOperation::clip, c.body);
    ASSERT_TRUE(answer.has_value()) << c.body << ": " << answer.error().message;
    const Json outcome = *parse(*answer);
    EXPECT_EQ(last().output, review_folder() / std::string(c.name)) << c.body;
    // The second value is a duration: bodies with 65 run to 80, which is 15 seconds, and the other
    // runs from 1 to 2.
    EXPECT_EQ(last().preset.range, (TimeRange{sec(c.body.find("65") != std::string_view::npos ? 65 : 1),
                                              sec(c.body.find("65") != std::string_view::npos ? 15 : 1)}));
    EXPECT_EQ(last().preset.name, "Review 720p");
    if (c.tracks) {
      // Only the named tracks sound, at their own levels.
      EXPECT_EQ(json_at(outcome, "loudnessTarget"), "<none>") << c.body;
      EXPECT_EQ(json_at(outcome, "truePeakCeiling"), "<none>") << c.body;
      EXPECT_EQ(json_at(outcome, "tracks"), R"(["Voice","Music"])") << c.body;
    } else {
      EXPECT_EQ(json_at(outcome, "tracks"), "<none>") << c.body;
    }
  }
  // Sound alone has no picture, so the outcome leaves out its width.
  EXPECT_EQ(json_at(*parse(reply(ServiceOperation::clip, R"({"start":1,"end":2,"audioOnly":true})")), "width"),
            "<none>");
  ASSERT_TRUE(call(ServiceOperation::clip, R"({"start":1,"end":2,"audioOnly":true,"output":"out/a.WAV"})"));
  EXPECT_EQ(last().output.filename(), "a.WAV");
}

TEST_F(ClipOps, ReviewClipsJoinWhatWaitsForReview) {
  const std::string whole_mix =
      "badRequest: A review clip plays the whole mix; render a stretch with start and end for some tracks or the "
      "sound alone.";
  // An empty list still counts as tracks being given, unlike in a range clip.
  EXPECT_EQ(reply(ServiceOperation::clip, R"({"review":true,"tracks":[]})"), whole_mix);
  EXPECT_EQ(reply(ServiceOperation::clip, R"({"review":true,"audioOnly":true})"), whole_mix);
  // The times aren't used here, yet an unreadable one is still refused while decoding.
  EXPECT_EQ(reply(ServiceOperation::clip, R"({"review":true,"start":"nonsense"})").substr(0, 11), "badRequest:");
  EXPECT_EQ(reply(ServiceOperation::clip, R"({"review":true})"),
            "notFound: Nothing is waiting for review, so there's nothing to render. Give a start and an end for a "
            "clip of any stretch.");
  EXPECT_TRUE(backend_->asked.empty());

  // Removing the music gives the review something to show; without ripple the other clips stay
  // where they are.
  const std::string body = R"({"commands":[{"removeClips":{"clipIDs":["m1"],"ripple":false}}]})";
  ASSERT_TRUE(call(ServiceOperation::apply, body).has_value()) << reply(ServiceOperation::apply, body);
  // Start 3 and end 1 would be refused for a range; a review clip ignores them.
  const auto answer = call(ServiceOperation::clip, R"({"review":true,"start":3,"end":1})");
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(last().output, review_folder() / ("review changes r" + std::to_string(revision()) + ".mp4"));
  const Json outcome = *parse(*answer);
  EXPECT_NE(json_at(outcome, "reviewStretches.0"), "<none>");
  // The range spans the joined project from 0, not the stretch's place on the full timeline.
  ASSERT_TRUE(last().preset.range.has_value());
  EXPECT_EQ(last().preset.range->start, Time{});
  EXPECT_EQ(last().preset.range->duration, last().project.duration());
}

}  // namespace
}  // namespace corvelin
