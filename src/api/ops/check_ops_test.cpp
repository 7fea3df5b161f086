/*
 * Sends check requests through the service to a backend that makes up grey frames and counts its
 * calls, so an answer can be set beside what was rendered. The count and the cache folder show
 * whether frames were measured, read back or not needed. The last tests skip the service and hand
 * their own problems, clips and paths to the result writer and the assembly helpers.
 */
#include "api/ops/check_ops.h"

#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using test_timeline::sec;
using testing_support::json_at;

// Every frame at 30 a second of what it is asked for, mid-grey; counts the calls.
class CountingCheckScan final : public seams::UnavailableRenderBackend {
 public:
  // Counts scans, not frames: one call over a 6 second stretch adds 1 and returns 180 frames.
  std::atomic<int> calls = 0;
  Result<std::vector<FrameStats>, ServiceError> scan(const seams::RenderContext&, const std::vector<TimeRange>& ranges,
                                                     std::int64_t, bool) override {
    ++calls;
    constexpr std::int64_t frame = Time::per_second / 30;
    std::vector<FrameStats> frames;
    for (const TimeRange& range : ranges) {
      // The start is rounded up to a whole frame and the end is left out, so touching ranges don't
      // share a frame: 5.5 to 8 s gives frames 165 to 239.
      for (std::int64_t t = (range.start.flicks + frame - 1) / frame * frame; t < range.end().flicks; t += frame) {
        frames.push_back(FrameStats::create(Time{t}, std::vector<std::uint8_t>(32 * 18, 128), 32, {}, 0.5, 0.5, 0, 0));
      }
    }
    return frames;
  }
};

class CheckOpsTest : public EngineFixture {
 protected:
  // The base fixture's service is replaced on the same session, since the backend is handed over
  // when a service is created.
  void SetUp() override {
    EngineFixture::SetUp();
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, render_);
  }
  // A refusal fails the test with its message, then reads as an empty object so that the caller's
  // lookups can go on.
  Json check(std::string_view body) {
    const auto answer = call(ServiceOperation::check, body);
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().message);
    auto json = parse(answer ? *answer : "{}");
    return json ? *json : Json();
  }
  std::filesystem::path cache_folder() { return session_->folder().cache_folder() / "check"; }

  std::shared_ptr<CountingCheckScan> render_ = std::make_shared<CountingCheckScan>();
};

// Some bodies break two rules, which pins the order: changed with from is refused before the width
// of 5, and a negative from before an end that precedes it. For 7 to 9 the end is first clipped to
// 6, so the message reads 7 to 6.
TEST_F(CheckOpsTest, RefusesBadRequestsInOrder) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"changed":true,"from":1,"width":5})", "Check what changed, or a stretch with from and to, not both."},
      {R"({"from":-1,"to":-5})", "from can't be negative."},
      {R"({"from":6})", "Nothing to check between 00:06.000 and 00:06.000: the timeline is 00:06.000 long."},
      {R"({"from":7,"to":9})", "Nothing to check between 00:07.000 and 00:06.000: the timeline is 00:06.000 long."},
      {R"({"changed":true,"cuts":true,"quick":true})",
       "A cuts check renders nothing already, so it doesn't take quick."},
      {R"({"width":63})", "width is 64 to 1920 pixels."},
      {R"({"width":1921,"from":1})", "width is 64 to 1920 pixels."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reply(ServiceOperation::check, c.body), std::string("badRequest: ") + c.error) << c.body;
  EXPECT_NE(reply(ServiceOperation::check, R"({"width":"wide"})").find("badRequest"), std::string::npos);
  EXPECT_NE(reply(ServiceOperation::check, R"({"from":"soon"})").find("\"soon\" isn't a time."), std::string::npos);
  EXPECT_NE(reply(ServiceOperation::check, "[]").find("expected an object"), std::string::npos);
  // The width is not a cut check's business; 64 and 1920 are widths.
  for (const char* body : {R"({"cuts":true,"width":10})", R"({"width":64})", R"({"width":1920})"}) {
    EXPECT_TRUE(call(ServiceOperation::check, body).has_value()) << body;
  }
}

// An empty review succeeds with a note instead of being refused as a review clip is, and the
// backend isn't asked.
TEST_F(CheckOpsTest, NothingWaitingForReviewIsANote) {
  const Json result = check(R"({"changed":true})");
  EXPECT_EQ(json_at(result, "note"), "\"Nothing is waiting for review, so there was nothing to check.\"");
  EXPECT_EQ(json_at(result, "ranges"), "[]");
  EXPECT_EQ(json_at(result, "frames"), "0");
  EXPECT_EQ(json_at(result, "warnings"), "<none>");
  EXPECT_EQ(json_at(result, "ok"), "true");
  EXPECT_EQ(render_->calls, 0);
}

TEST_F(CheckOpsTest, ChecksTheStretchOnceAndReadsItBackFromTheCache) {
  // The end at 100 is clipped to the timeline's 6 seconds, and 6 times 30 is 180 frames.
  const Json first = check(R"({"to":100})");
  EXPECT_EQ(json_at(first, "ranges"), R"([{"duration":6,"start":0}])");
  EXPECT_EQ(json_at(first, "frames"), "180");
  EXPECT_EQ(render_->calls, 1);
  EXPECT_TRUE(std::filesystem::exists(cache_folder()));

  // An empty body means the same stretch at the same default width, so the count of scans stays at
  // 1 while 180 frames are still reported.
  const Json again = check("{}");
  EXPECT_EQ(json_at(again, "frames"), "180");
  EXPECT_EQ(render_->calls, 1);
  EXPECT_EQ(json_at(again, "problems"), json_at(first, "problems"));

  // Another width is measured again.
  check(R"({"width":640})");
  EXPECT_EQ(render_->calls, 2);
}

// With no end given the stretch runs from 1 to 6. No frame is measured, so the cache folder isn't
// even created.
TEST_F(CheckOpsTest, AQuickCheckRendersAndCachesNothing) {
  const Json result = check(R"({"quick":true,"from":"00:01.000"})");
  EXPECT_EQ(json_at(result, "ranges"), R"([{"duration":5,"start":1}])");
  EXPECT_EQ(json_at(result, "frames"), "0");
  EXPECT_EQ(render_->calls, 0);
  EXPECT_FALSE(std::filesystem::exists(cache_folder()));
}

// The new clip lies from 6 to 8. The stretch begins half a second before it and stops where the
// timeline now ends, at 8, which makes 2.5 seconds.
TEST_F(CheckOpsTest, ChangedStretchesAreWidenedAndClipped) {
  const std::string body =
      R"({"commands":[{"insertClip":{"trackID":"v1","clip":{"content":{"media":{"mediaID":"med_a"}},"duration":2,"id":"n","start":6}}}]})";
  ASSERT_TRUE(call(ServiceOperation::apply, body).has_value()) << reply(ServiceOperation::apply, body);
  const Json result = check(R"({"changed":true})");
  EXPECT_EQ(json_at(result, "ranges"), R"([{"duration":2.5,"start":5.5}])");
  EXPECT_EQ(json_at(result, "note"), "<none>");
}

TEST_F(CheckOpsTest, ACutCheckAnswersItsCountCommandsAndRevision) {
  const Json result = check(R"({"cuts":true})");
  EXPECT_EQ(json_at(result, "cuts"), "0");
  EXPECT_EQ(json_at(result, "commands"), "[]");
  EXPECT_EQ(json_at(result, "revision"), std::to_string(revision()));
  EXPECT_EQ(json_at(result, "frames"), "0");
  EXPECT_EQ(render_->calls, 0);
}

// Notes don't turn ok false. Commands, revision and cuts are unset here and so left out, whereas a
// cut check writes them even when empty or 0.
TEST(CheckResultJson, NotesAloneAreOkWithoutCommands) {
  CheckResult result;
  CheckProblem note;
  note.kind = CheckProblemKind::sliver;
  note.message = "A sliver.";
  result.notes = {note};
  const Json json = JsonCodec<CheckResult>::write(result);
  EXPECT_EQ(json_at(json, "ok"), "true");
  EXPECT_EQ(json_at(json, "commands"), "<none>");
  EXPECT_EQ(json_at(json, "revision"), "<none>");
  EXPECT_EQ(json_at(json, "cuts"), "<none>");
}

TEST(CheckAssembly, FixesComeLatestFirstAndNamesFollowTheClips) {
  using namespace test_timeline;
  const auto problem_at = [](double start, std::optional<std::string> fix_clip, std::vector<std::string> ids = {}) {
    CheckProblem p;
    p.kind = CheckProblemKind::black;
    p.start = sec(start);
    p.end = sec(start + 1);
    p.clipIDs = std::move(ids);
    if (fix_clip) p.fix = EditCommand{RemoveClipsArgs{{*fix_clip}}};
    return p;
  };
  // Starts of 10, 40, 20 and 40 give b, c, a: the latest lead, equal starts keep their order and a
  // problem without a fix is passed over. Going backwards, a removal that closes its gap can't
  // move what the commands after it are aimed at.
  const std::vector<EditCommand> commands = check::fix_commands(
      {problem_at(10, "a"), problem_at(40, "b"), problem_at(20, std::nullopt), problem_at(40, "c")});
  EXPECT_EQ(commands,
            (std::vector<EditCommand>{EditCommand{RemoveClipsArgs{{"b"}}}, EditCommand{RemoveClipsArgs{{"c"}}},
                                      EditCommand{RemoveClipsArgs{{"a"}}}}));

  // The clips cover the routes to a name: the clip's own, the media's file name, the media id when
  // the media is gone, 30 characters of a title, or the kind of content.
  Project p = timeline({video("v1", "Picture", RippleMode::cut,
                              {media_clip("m", 0, 1), named(media_clip("n", 1, 1), "Intro"),
                               text_clip("t", 2, 1, "A title that runs on for well over thirty characters"),
                               clip_of("s", 3, 1), media_clip("x", 4, 1, "med_gone"),
                               clip_of("card", 5, 1, ClipContent::graphic(GraphicContent{"sectionCard", {}, {}, {}})),
                               clip_of("g", 6, 1, ClipContent::graphic(GraphicContent{"lowerThird", {}, {}, {}})),
                               clip_of("adj", 7, 1, ClipContent::adjustment())})});
  p.media[0].path = "/media/takes/first take.mov";
  // m is in both problems but gets one entry, and deleted, which matches no clip, gets none.
  const auto names = check::clip_names({problem_at(0, std::nullopt, {"t", "m", "n"}),
                                        problem_at(1, std::nullopt, {"s", "m", "x", "deleted", "card", "g", "adj"})},
                                       p);
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"adj", "adjustment layer"},
                                                       {"card", "section card"},
                                                       {"g", "graphic lowerThird"},
                                                       {"m", "first take.mov"},
                                                       {"n", "Intro"},
                                                       {"s", "solid"},
                                                       {"t", "title \"A title that runs on for well \""},
                                                       {"x", "med_gone"}}));
}

// A slash at the end is ignored, while a lone slash or a path ending in two dots comes back whole.
// The byte 0xFF isn't valid UTF-8 and turns into the replacement character.
TEST(CheckAssembly, LastPathComponent) {
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"/media/a.mov", "a.mov"},
      {"a.mov", "a.mov"},
      {"/media/dir/", "dir"},
      {"", ""},
      {"/", "/"},
      {"/media/..", "/media/.."},
      {"/m/bad\xff.mov", "bad\xEF\xBF\xBD.mov"},
  };
  for (const auto& c : cases) EXPECT_EQ(check::last_path_component(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace corvelin
