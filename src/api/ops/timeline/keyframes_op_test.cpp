/*
 * Asks the keyframes operation about a small project and checks the JSON it answers, the refusals
 * and the rule for names. The clips are built for the edge cases: keyframes out of order and at
 * equal times, a single keyframe, a clip shorter than a frame and a clip with none. Paths such as
 * "clips.0.parameters.1" rely on clips coming in the order asked and parameters in name order.
 */
#include "api/ops/timeline/keyframes_op.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::json_at;

// The time is counted from the clip's start, as in the clip's own keyframes, not from the start of
// the timeline.
Keyframe key(double seconds, double value, Interpolation i = Interpolation::linear) {
  return Keyframe{sec(seconds), ParamValue::number(value), i};
}

// "a" fades in and crops its left edge (keyframes stored out of order), "b" holds one scale keyframe, "short"
// lasts less than a frame, "m" on the audio track has no keyframes.
class KeyframesTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Clip a = media_clip("a", 10, 4);
    // Two keyframes share 2 s, with 1 stored before 0.5, so the test fails if the sort doesn't
    // keep equal times in stored order.
    a.keyframes["video.opacity"] = {key(2, 1), key(0, 0), key(2, 0.5, Interpolation::hold)};
    // Both values are equal, so this parameter is animated and yet constant. The second keyframe
    // is at the clip's very end, later than the start of its last frame.
    a.keyframes["video.crop.left"] = {key(0, 0.1), key(4, 0.1)};
    Clip b = media_clip("b", 14, 2);
    b.keyframes["video.transform.scale"] = {key(1, 1.5)};
    Clip tiny = media_clip("short", 16, 0.02);
    tiny.keyframes["video.opacity"] = {key(0, 0.2), key(0.01, 0.8)};
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {a, b, tiny}),
                          audio("a1", "Mic", RippleMode::cut, {media_clip("m", 0, 2)})});
    p.media[0].hasVideo = true;
    p.media[0].hasAudio = true;
    open(true, p);
  }
  // A reply that doesn't parse is recorded as a failure and an empty Json is returned. EXPECT is
  // used because gtest's ASSERT macros can't be used in a function that returns a value.
  Json answer(const std::string& body) {
    const std::string text = reply(ServiceOperation::keyframes, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
};

TEST_F(KeyframesTest, ListsWhatIsAnimated) {
  // The IDs come as one text with spaces and an empty entry, and the empty parameter list stands
  // for no filter. The answer has b before a, as asked, and nothing for the blank.
  const Json all = answer(R"({"clipID":" b, ,a ","parameters":[]})");
  EXPECT_EQ(json_at(all, "clips.0.clipID"), R"("b")");
  EXPECT_EQ(json_at(all, "clips.1.clipID"), R"("a")");
  EXPECT_EQ(json_at(all, "clips.2"), "<none>");
  EXPECT_EQ(json_at(all, "clips.0.track"), R"("V1 Screen")");
  EXPECT_EQ(json_at(all, "clips.0.notAnimated"), "<none>");
  // One keyframe: first and last the same, constant, the value throughout.
  EXPECT_EQ(json_at(all, "clips.0.parameters.0"),
            R"({"atEnd":1.5,"atStart":1.5,"constant":true,"count":1,"first":15,"firstValue":1.5,)"
            R"("keyframes":[{"clipTime":1,"interpolation":"linear","time":15,"value":1.5}],"last":15,"lastValue":1.5,)"
            R"("parameter":"video.transform.scale"})");
  // Sorted by name; keyframes by time, equal times in stored order.
  EXPECT_EQ(json_at(all, "clips.1.parameters.0.parameter"), R"("video.crop.left")");
  EXPECT_EQ(json_at(all, "clips.1.parameters.0.constant"), "true");
  EXPECT_EQ(json_at(all, "clips.1.parameters.1.keyframes"),
            R"([{"clipTime":0,"interpolation":"linear","time":10,"value":0},)"
            R"({"clipTime":2,"interpolation":"linear","time":12,"value":1},)"
            R"({"clipTime":2,"interpolation":"hold","time":12,"value":0.5}])");
  // The last keyframe is at 2 s in a 4 s clip, so the end value is the 0.5 of the later stored
  // one, held to the last frame.
  EXPECT_EQ(json_at(all, "clips.1.parameters.1.atStart"), "0");
  EXPECT_EQ(json_at(all, "clips.1.parameters.1.atEnd"), "0.5");
  EXPECT_EQ(json_at(all, "clips.1.parameters.1.constant"), "false");

  // A group covers its members; a clip that animates none of a group names it.
  const Json crop = answer(R"({"clipIDs":["a","b"],"parameter":"video.crop","summary":true})");
  EXPECT_EQ(json_at(crop, "summary"), "true");
  EXPECT_EQ(json_at(crop, "clips.0.parameters.0.parameter"), R"("video.crop.left")");
  EXPECT_EQ(json_at(crop, "clips.0.parameters.0.keyframes"), "<none>");
  EXPECT_EQ(json_at(crop, "clips.0.parameters.1"), "<none>");
  // "b" animates only its scale, so the group is named as it was asked for, not split into its
  // four edges.
  EXPECT_EQ(json_at(crop, "clips.1.notAnimated"), R"(["video.crop"])");
  // "video" covers both parameters of "a"; the opacity is the second by name, after the crop.
  EXPECT_EQ(json_at(answer(R"({"clipID":"a","parameter":"video"})"), "clips.0.parameters.1.parameter"),
            R"("video.opacity")");
  // The name has the form of an effect parameter and so isn't refused, though "a" has no keyframes
  // under it.
  EXPECT_EQ(json_at(answer(R"({"clipID":"a","parameter":"video.effects.e1.amount"})"), "clips.0.notAnimated"),
            R"(["video.effects.e1.amount"])");

  // Shorter than a frame: its last frame is its first.
  const Json tiny = answer(R"({"clipID":"short"})");
  // The clip lasts 0.02 s, so its last frame is put at 0 and both ends read 0.2; the 0.8 at 0.01 s
  // isn't reached.
  EXPECT_EQ(json_at(tiny, "clips.0.parameters.0.atEnd"), json_at(tiny, "clips.0.parameters.0.atStart"));
  EXPECT_EQ(json_at(answer(R"({"clipID":"m"})"), "clips.0.parameters"), "[]");
}

TEST_F(KeyframesTest, Refusals) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // "a" and "b" exist, but one unknown ID between them refuses all three. For the last case only
  // the error code is given, and the comparison below stops at the length of the expected text.
  const std::vector<Case> cases = {
      {"{}", "badRequest: Name a clip: nimbrello keyframes <clip id>. `nimbrello clips` lists them."},
      {R"({"clipID":"a","parameter":"video.blur"})",
       "badRequest: video.blur isn't a parameter keyframes animate. They are video.transform.position, "
       "video.transform.scale, video.transform.rotation, video.opacity, video.crop.left, video.crop.top, "
       "video.crop.right, video.crop.bottom, audio.gainDB, and video.effects.<effect id>.<param> or "
       "audio.effects.<effect id>.<param>."},
      {R"({"clipIDs":["a","nope","b"]})", "notFound: There's no clip nope. `nimbrello clips` lists them."},
      {R"({"clipIDs":7})", "badRequest: "},
  };
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::keyframes, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  const auto refused = call(ServiceOperation::keyframes, R"({"clipID":"nope"})");
  ASSERT_FALSE(refused);
  // A refusal tells the revision it was made on, so it has to match the project's own.
  EXPECT_EQ(refused.error().revision, this->revision());
  // Groups pass as well as full names, and so does an effect parameter that no clip has. "vid" and
  // "audio.gain" begin like real names but stop in the middle of a part, and "video.transforms"
  // goes past one, so they don't.
  for (const char* name : {"video", "audio", "video.transform", "audio.effects", "video.effects.x.y", "audio.gainDB"})
    EXPECT_TRUE(keyframes_op::could_be_animated(name)) << name;
  for (const char* name : {"vid", "video.transforms", "audio.gain", ""})
    EXPECT_FALSE(keyframes_op::could_be_animated(name)) << name;
}

}  // namespace
}  // namespace corvelin
