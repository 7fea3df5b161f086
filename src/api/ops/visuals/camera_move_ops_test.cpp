#include "api/ops/visuals/camera_move_ops.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"

namespace corvelin {
namespace camera_move_ops_test {

using namespace test_timeline;
using testing_support::json_at;

// A matte that is ready or not, at a path that holds no movie; matte requests are counted.
class MatteSource : public seams::EmptyAnalysisSource {
 public:
  bool is_ready(AnalysisKind kind, const MediaItem&) override { return kind == AnalysisKind::matte && ready; }
  // Gives a path even when not ready, so the code under test has to ask is_ready first. With ready
  // set, reading fails and the "no person here" branch runs.
  std::optional<std::filesystem::path> matte_path(const MediaItem&) override {
    return std::filesystem::path("/nonexistent/matte.mov");
  }
  void request(AnalysisKind kind, const MediaItem&, Qos) override {
    if (kind == AnalysisKind::matte) ++requested;
  }
  bool ready = false;
  int requested = 0;
};

class CameraMoveTest : public EngineFixture {
 protected:
  // "take" plays the camera recording for 10 s; "screen" plays a screen recording.
  static Project takes() {
    Project p = timeline(
        {video("v1", "Camera", RippleMode::cut, {media_clip("take", 0, 10), media_clip("screen", 10, 5, "med_s")})});
    p.media[0].hasVideo = true;
    p.media[0].duration = sec(60);
    // The screen role is what sets this clip apart from "take" and gets it refused as not being a
    // camera take.
    MediaItem screen = MediaItem::with_id("med_s", "/media/s.mov", MediaKind::video, MediaRole::screen);
    screen.hasVideo = true;
    screen.duration = sec(60);
    p.media.push_back(screen);
    return p;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, takes());
    // The analysis source is handed over at creation, so the fixture's service is shut down and a
    // new one made on the same session, with the project already open.
    service_->shutdown();
    source_ = std::make_shared<MatteSource>();
    service_ = EngineService::create(session_, true, source_);
  }
  Json answer(std::string_view body) {
    const std::string text = reply(ServiceOperation::applyCameraMove, body);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // A refusal is logged in full and an empty Json goes back.
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  std::shared_ptr<MatteSource> source_;
};

TEST(CameraMoveAsk, ReadsMovesAndEases) {
  struct Case {
    std::string body;
    std::string expected;  // the kind and ease, or the refusal
  };
  // Move words are read loosely, with other cases, hyphens, spaces and synonyms such as "vertigo",
  // but an ease must match exactly: "EaseIn" is refused.
  const std::vector<Case> cases = {
      {R"({"clip":"c","move":"Push-in"})", "push kit"},
      {R"({"clip":"c","move":"whip pan","ease":"kit"})", "whip kit"},
      {R"({"clip":"c","move":"Dolly Zoom","ease":"easeOut"})", "dollyZoom easeOut"},
      {R"({"clip":"c","move":"vertigo","ease":"linear"})", "dollyZoom linear"},
      {R"({"clip":"c","move":"float"})", "drift kit"},
      {R"({"clip":"c","move":"zoom"})", R"(move is push, drift, whip or dollyZoom, not "zoom".)"},
      {R"({"clip":"c","move":"push","ease":"EaseIn"})",
       R"(ease is easeInOut, easeOut, easeIn or linear (or kit), not "EaseIn".)"},
  };
  for (const Case& c : cases) {
    const auto request = JsonCodec<ApplyCameraMoveRequest>::read(*parse(c.body));
    ASSERT_TRUE(request.has_value()) << c.body;
    const auto ask = camera_move_ops::camera_move_ask(*request);
    const std::string got =
        ask ? fmt::format("{} {}", word_of(ask->move), ask->ease ? word_of(*ask->ease) : "kit") : ask.error().message;
    EXPECT_EQ(got, c.expected) << c.body;
  }
}

TEST(CameraMoveAsk, ReadsTheRequest) {
  const auto read = [](std::string_view body) { return JsonCodec<ApplyCameraMoveRequest>::read(*parse(body)); };
  // Both starts are given to show that the span's 2 beats the outer 5. Its duration is clock text,
  // read as 3 seconds.
  const auto spanned = read(R"({"clip":"c","move":"push","start":5,"span":{"start":2,"duration":"00:03.000"}})");
  ASSERT_TRUE(spanned.has_value());
  EXPECT_EQ(spanned->start, 2.0);
  EXPECT_EQ(spanned->duration, 3.0);
  EXPECT_TRUE(read(R"({"clip":"c","move":"NONE"})")->remove);
  EXPECT_TRUE(read(R"({"clip":"c","move":"push","remove":true})")->remove);
  EXPECT_EQ(read(R"({"clip":"c"})").error().message, "required (push, drift, whip or dollyZoom), or remove: true");
  EXPECT_FALSE(read(R"({"clip":"c","move":"push","span":3})").has_value());
}

// The three requests build on one another: the drift takes the push's place, which is why the
// removal is labelled "Remove Drift".
TEST_F(CameraMoveTest, APushIsCentredOnThePictureAndSaysWhy) {
  const Json pushed = answer(R"({"clip":"take","move":"push","span":{"start":1,"duration":2}})");
  EXPECT_EQ(json_at(pushed, "anchoredOn"), R"("picture")");
  EXPECT_EQ(json_at(pushed, "note"), R"("No matte on this take yet, so it's centred on the picture's middle.")");
  EXPECT_EQ(json_at(pushed, "cameraMove.move"), R"("push")");
  EXPECT_EQ(json_at(pushed, "cameraMove.start"), "1");
  EXPECT_EQ(json_at(pushed, "applied.label"), R"("Add Push")");

  source_->ready = true;  // ready, but the matte can't be read: nobody found
  const Json again = answer(R"({"clip":"take","move":"drift","label":"Float it"})");
  EXPECT_EQ(json_at(again, "note"), R"("The matte holds no person here, so it's centred on the picture's middle.")");
  EXPECT_EQ(json_at(again, "applied.label"), R"("Float it")");

  const Json removed = answer(R"({"clip":"take","move":"none"})");
  EXPECT_EQ(json_at(removed, "cameraMove"), "<none>");
  EXPECT_EQ(json_at(removed, "anchoredOn"), "<none>");
  EXPECT_EQ(json_at(removed, "applied.label"), R"("Remove Drift")");
}

TEST_F(CameraMoveTest, ADollyZoomWaitsForTheMatte) {
  const std::int64_t before = revision();
  const std::string refused = reply(ServiceOperation::applyCameraMove, R"({"clip":"take","move":"dolly"})");
  // The refusal still leaves one matte request behind, and the project's revision doesn't move.
  EXPECT_EQ(refused.substr(0, 38), "badRequest: A dolly zoom splits you fr");
  EXPECT_EQ(source_->requested, 1);
  EXPECT_EQ(revision(), before);
  source_->ready = true;
  // A dolly zoom needs the matte to be ready, not a person to be found in it: this one goes
  // through though the file can't be read. The count stays at 1 because a ready matte isn't
  // requested again.
  EXPECT_EQ(json_at(answer(R"({"clip":"take","move":"dolly"})"), "cameraMove.move"), R"("dollyZoom")");
  EXPECT_EQ(source_->requested, 1);
}

TEST_F(CameraMoveTest, Refusals) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // The cases fail at different stages: the clip check, the removal, the move word and the
  // revision check. camera_move_ask copies strength unchecked, so the 500 is turned down after it.
  const std::vector<Case> cases = {
      {R"({"clip":"nope","move":"push"})", "notFound: No clip nope."},
      {R"({"clip":"screen","move":"push"})", "badRequest: Camera moves go on a camera take: select one first."},
      {R"({"clip":"take","remove":true})", "badRequest: This take has no camera move to remove."},
      {R"({"clip":"take","move":"spin"})", R"(badRequest: move is push, drift, whip or dollyZoom, not "spin".)"},
      {R"({"clip":"take","move":"push","expectedRevision":0})", "staleRevision"},
      {R"({"clip":"take","move":"push","strength":500})", "badRequest"},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::applyCameraMove, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  // One check after the loop is enough, since an edit slipping through in any case would have
  // moved the revision.
  EXPECT_EQ(revision(), before);
}

}  // namespace camera_move_ops_test
}  // namespace corvelin
