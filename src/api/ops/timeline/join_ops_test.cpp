/*
 * Runs the join operation with JSON bodies and checks the reply text, the refusals and the project
 * afterwards. The fixture's project has one cut that joins on three tracks at once and one that an
 * opacity change keeps, so most cases come down to which of the two a range reaches. Plans are
 * checked to leave the revision alone, and an applied join to raise it by exactly one.
 */
#include "api/ops/timeline/join_ops.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Replaces the clip's video properties with defaults before setting the opacity, so opacity is the
// only one that can differ from a default.
Clip with_opacity(Clip c, double opacity) {
  c.video = VideoProperties{};
  c.video->opacity = opacity;
  return c;
}

std::string field(const std::string& reply, std::string_view key) {
  const auto parsed = parse(reply);
  if (!parsed) return "<unparsed> " + reply;
  const Json* found = parsed->as_object()->find(key);
  return found ? to_compact(*found) : "<none>";
}

// One recording cut at 2 s on "Camera", "Angle" and "Mic", the three pieces linked; a piece of "Camera" from 4 s
// plays at another opacity, so that cut stays.
class JoinTest : public EngineFixture {
 protected:
  static Project cut_project() {
    Project p = timeline(
        {video("v1", "Camera", RippleMode::cut,
               {straight_piece("a", 0, 2, "G1"), straight_piece("b", 2, 2, "G2"),
                with_opacity(straight_piece("c", 4, 2), 0.5)}),
         video("v2", "Angle", RippleMode::cut, {straight_piece("d", 0, 2, "G1"), straight_piece("e", 2, 2, "G2")}),
         audio("a1", "Mic", RippleMode::cut, {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")})});
    // The same media item plays on video and audio tracks, so it needs both flags: the validator
    // turns down a clip on a video track whose media has no picture, as RefusalsInOrder shows.
    p.media[0].hasVideo = true;
    p.media[0].hasAudio = true;
    return p;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, cut_project());
  }
};

// The map is walked by track ID, so the expected list is in ID order; the place of each track in
// the timeline is the number after "#".
TEST_F(JoinTest, TrackLabelsCountDownTheVideoTracksThenUpTheAudio) {
  Project p = cut_project();
  p.videoTracks.push_back(video("v3", "Top", RippleMode::cut));
  p.audioTracks.push_back(audio("a2", "Music", RippleMode::cut));
  std::vector<std::string> got;
  for (const auto& [id, track] : join_ops::track_labels(p))
    got.push_back(id + "=" + track.label + "#" + std::to_string(track.order));
  EXPECT_EQ(got, (std::vector<std::string>{"a1=A1 Mic#3", "a2=A2 Music#4", "v1=V1 Camera#2", "v2=V2 Angle#1",
                                           "v3=V3 Top#0"}));
}

TEST_F(JoinTest, PlansTheJoinsOfARange) {
  const std::string at_2 = R"([{"clips":[{"clipID":"d","nextClipID":"e","track":"V2 Angle","trackID":"v2"},)"
                           R"({"clipID":"a","nextClipID":"b","track":"V1 Camera","trackID":"v1"},)"
                           R"({"clipID":"sa","nextClipID":"sb","track":"A1 Mic","trackID":"a1"}],"time":2}])";
  struct Case {
    std::string body;
    std::string joins;
    std::string commands;
    std::size_t skipped;
  };
  // The cuts are at 2 s, which joins, and at 4 s, which is skipped. No range reaches both; 2 to 2
  // and 0 to 3 reach only the first, so nothing is skipped; from 3 reaches only the second, so
  // there is a skip but no command. At 2.001 s there is no cut, which shows that a near miss
  // doesn't count.
  const std::vector<Case> cases = {
      {"{}", at_2, R"([{"joinThroughEdits":{}}])", 1},
      {R"({"from":2,"to":2})", at_2, R"([{"joinThroughEdits":{"range":{"duration":0,"start":2}}}])", 0},
      {R"({"to":"00:03.000"})", at_2, R"([{"joinThroughEdits":{"range":{"duration":3,"start":0}}}])", 0},
      {R"({"from":3})", "[]", "[]", 1},
      {R"({"from":2.001,"to":2.001})", "[]", "[]", 0},
  };
  // Every case here is a plan, so the revision has to be the same at the end.
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::join, c.body);
    EXPECT_EQ(field(got, "joins"), c.joins) << c.body;
    EXPECT_EQ(field(got, "commands"), c.commands) << c.body;
    const auto parsed = parse(got);
    ASSERT_TRUE(parsed) << got;
    EXPECT_EQ(parsed->as_object()->find("skipped")->as_array()->size(), c.skipped) << c.body;
    EXPECT_EQ(field(got, "applied"), "<none>");
    EXPECT_EQ(field(got, "warnings"), "[]");
  }
  const std::string all = reply(ServiceOperation::join, "{}");
  const std::string skipped = field(all, "skipped");
  // The reason has to name what differs, here the opacity, along with the track and the time of
  // the cut that stays.
  EXPECT_NE(skipped.find(R"("track":"V1 Camera")"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("opacity"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find(R"("time":4)"), std::string::npos) << skipped;
  EXPECT_EQ(revision(), before);
}

TEST_F(JoinTest, RefusalsInOrder) {
  // A revision ahead of the project's is as stale as an old one. The first request is wrong in
  // both its times and its revision, and the answer about the times shows that those are looked at
  // first.
  const std::string stale = std::to_string(revision() + 3);
  EXPECT_EQ(reply(ServiceOperation::join, R"({"from":2,"to":1,"expectedRevision":)" + stale + "}"),
            "badRequest: `to` (00:01.000) can't be before `from` (00:02.000).");
  EXPECT_EQ(reply(ServiceOperation::join, R"({"expectedRevision":)" + stale + "}").substr(0, 14), "staleRevision:");
  EXPECT_EQ(reply(ServiceOperation::join, R"({"from":"soon"})").substr(0, 11), "badRequest:");

  // The joined copy is checked as any edit is.
  Project without_picture = cut_project();
  // The cuts themselves are unchanged, so the refusal can only come from validating the joined
  // copy, and it comes even though the request asks for a plan.
  without_picture.media[0].hasVideo = false;
  open(true, without_picture);
  EXPECT_EQ(reply(ServiceOperation::join, "{}"),
            "invalid: Invalid edit: Clip a on video track \"Camera\" has no picture.");
}

TEST_F(JoinTest, AppliesOnlyWhenAskedWithoutRepeatingTheSkips) {
  const std::int64_t before = revision();
  const std::string applied = reply(ServiceOperation::join, R"({"apply":true})");
  // The cut at 4 s was skipped, yet "warnings" is empty: that note is already told by "skipped".
  EXPECT_EQ(field(applied, "warnings"), "[]") << applied;
  ASSERT_NE(field(applied, "applied"), "<none>") << applied;
  EXPECT_NE(field(applied, "applied").find(R"("label":"Join 1 through-edit")"), std::string::npos) << applied;
  // Three tracks are joined by one command, so the revision goes up by one and not by three.
  EXPECT_EQ(revision(), before + 1);
  // The joined clip keeps the ID of the first piece and runs to the end of the second; "c" keeps
  // its place because its opacity differs.
  EXPECT_EQ(spans(project().videoTracks[0]), "a 0-4, c 4-6");
  EXPECT_EQ(spans(project().audioTracks[0]), "sa 0-4");

  // Nothing left to join: nothing applied.
  const std::string again = reply(ServiceOperation::join, R"({"apply":true,"label":"Tidy"})");
  EXPECT_EQ(field(again, "joins"), "[]");
  EXPECT_EQ(field(again, "applied"), "<none>");
  EXPECT_EQ(revision(), before + 1);
}

}  // namespace
}  // namespace corvelin
