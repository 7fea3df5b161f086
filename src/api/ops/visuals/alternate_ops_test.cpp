/*
 * Sends swap, accept and proposal requests as JSON text and compares the replies, so decoding, the
 * edit and the error wording are tested together. The fixture opens a project in which one clip
 * has three takes, and revisions read before and after a request show whether an edit was applied.
 * The summary test needs no service and fills a GenerationProposal directly. The last test depends
 * on its order: a hook that records, then one that throws, then none.
 */
#include "api/ops/visuals/alternate_ops.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"

namespace corvelin {
namespace alternate_ops_test {

using namespace test_timeline;
using testing_support::json_at;

// "c" plays the first of three takes (a, b, c); "plain" has no alternates.
class AlternateOpsTest : public EngineFixture {
 protected:
  // Built afresh on each call, so a test can go back to the first take by opening the result
  // again.
  static Project takes_project() {
    Project p = timeline(
        {video("v1", "Camera", RippleMode::cut, {media_clip("c", 0, 4, "med_a"), media_clip("plain", 4, 2, "med_a")})});
    p.media[0].hasVideo = true;
    p.media[0].duration = sec(60);
    for (const char* id : {"med_b", "med_c"}) {
      MediaItem item =
          MediaItem::with_id(id, std::string("/media/") + id + ".mov", MediaKind::video, MediaRole::camera);
      item.hasVideo = true;
      item.duration = sec(60);
      p.media.push_back(item);
    }
    // The step cases count through this order: med_a is 0, med_b is 1, med_c is 2, and the clip
    // starts on med_a.
    p.videoTracks[0].clips[0].alternates = {"med_a", "med_b", "med_c"};
    return p;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, takes_project());
  }
  // Gives the field as JSON text, so expected values carry their quotes. A reply that doesn't
  // parse, such as a refusal, is returned whole and shows up in the failed comparison.
  std::string shown(const std::string& reply) {
    const auto parsed = parse(reply);
    return parsed ? json_at(*parsed, "shown") : reply;
  }
};

// Steps count from index 0 and wrap over three takes: no step means 1, -1 wraps to 2, 5 leaves 2
// and 3 comes back to 0. When media and step are both given, media wins: a step of 2 would have
// shown med_c.
TEST_F(AlternateOpsTest, SwapStepsWrapsAndPrefersMedia) {
  struct Case {
    std::string body;
    std::string shown;
  };
  // Each case starts again from the first take.
  const std::vector<Case> cases = {
      {R"({"clip":"c"})", R"("med_b")"},
      {R"({"clip":"c","step":-1})", R"("med_c")"},
      {R"({"clip":"c","step":5})", R"("med_c")"},
      {R"({"clip":"c","step":3})", R"("med_a")"},
      {R"({"clip":"c","media":"med_b","step":2})", R"("med_b")"},
  };
  for (const Case& c : cases) {
    // Without reopening, the second case would step back from med_b and show med_a instead of
    // med_c.
    open(true, takes_project());
    EXPECT_EQ(shown(reply(ServiceOperation::swapAlternate, c.body)), c.shown) << c.body;
  }
}

// Asking for the take already on show succeeds and still lists the alternates, but makes no edit,
// so the revision stays put.
TEST_F(AlternateOpsTest, ASwapThatChangesNothingAppliesNothing) {
  const std::int64_t before = revision();
  const auto answer = parse(reply(ServiceOperation::swapAlternate, R"({"clip":"c","media":"med_a"})"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(json_at(*answer, "applied"), "<none>");
  EXPECT_EQ(json_at(*answer, "alternates"), R"(["med_a","med_b","med_c"])");
  EXPECT_EQ(revision(), before);
}

TEST_F(AlternateOpsTest, AcceptKeepsTheShownTakeAndClearsTheList) {
  ASSERT_EQ(shown(reply(ServiceOperation::swapAlternate, R"({"clip":"c","label":"Try B"})")), R"("med_b")");
  // Read after the swap, so the + 1 below counts the accept alone. Swapping first also proves that
  // accept keeps the take on show, not the first in the list.
  const std::int64_t before = revision();
  const auto answer = parse(reply(ServiceOperation::acceptAlternate, R"({"clip":"c"})"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(json_at(*answer, "shown"), R"("med_b")");
  EXPECT_EQ(json_at(*answer, "alternates"), "[]");
  EXPECT_EQ(json_at(*answer, "applied.label"), R"("Accept Alternate")");
  EXPECT_EQ(json_at(*answer, "revision"), std::to_string(before + 1));
}

TEST_F(AlternateOpsTest, Refusals) {
  struct Case {
    ServiceOperation operation;
    std::string body;
    std::string starts;
  };
  const std::vector<Case> cases = {
      {ServiceOperation::acceptAlternate, R"({"clip":"nope"})", "notFound: No clip nope."},
      {ServiceOperation::swapAlternate, R"({"clip":"nope","media":"med_b"})", "notFound: No clip nope."},
      {ServiceOperation::acceptAlternate, R"({"clip":"plain"})", "badRequest: "},
      {ServiceOperation::swapAlternate, R"({"clip":"c","media":"med_x"})", "badRequest: "},
      {ServiceOperation::swapAlternate, R"({"clip":"c","expectedRevision":0})", "staleRevision: "},
      {ServiceOperation::swapAlternate, R"({"clip":7})", "badRequest: clip"},
      {ServiceOperation::swapAlternate, "[]", "badRequest: "},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    // Compares the opening only, since most cases pin just the error code. substr copes with a
    // reply shorter than the expected text, which then simply fails to match.
    const std::string answer = reply(c.operation, c.body);
    EXPECT_EQ(answer.substr(0, c.starts.size()), c.starts) << c.body << " -> " << answer;
  }
  EXPECT_EQ(revision(), before);
}

TEST(GenerationProposal, Summaries) {
  struct Case {
    GenerationKind kind;
    GenerationPlacement as;
    std::optional<std::int64_t> variations;
    std::optional<double> duration;
    double at;
    std::string summary;
  };
  // With no variations given, the summary counts 4 images or 2 clips. 3725 s is 1 h 2 min 5 s,
  // hence 1:02:05.000; a length of 3.0005 s reads as 3 s while 2.4 s keeps its decimal. No
  // duration drops the "for" part.
  const std::vector<Case> cases = {
      {GenerationKind::image, GenerationPlacement::broll, {}, 4, 12.5, "4 images as B-roll at 00:12.500 for 4 s"},
      {GenerationKind::image, GenerationPlacement::broll, {}, 2.4, 12.5, "4 images as B-roll at 00:12.500 for 2.4 s"},
      {GenerationKind::video, GenerationPlacement::background, {}, {}, 0, "2 clips as a background at 00:00.000"},
      {GenerationKind::video, GenerationPlacement::broll, 1, 3.0005, 3725, "1 clip as B-roll at 1:02:05.000 for 3 s"},
      {GenerationKind::image, GenerationPlacement::broll, 1, {}, 1, "1 image as B-roll at 00:01.000"},
  };
  for (const Case& c : cases) {
    GenerationProposal proposal;
    proposal.kind = c.kind;
    proposal.as = c.as;
    proposal.variations = c.variations;
    if (c.duration) proposal.duration = sec(*c.duration);
    proposal.at = sec(c.at);
    EXPECT_EQ(proposal.summary(), c.summary);
  }
}

TEST_F(AlternateOpsTest, ProposalsAreCheckedBeforeTheHookIsLookedFor) {
  struct Case {
    std::string body;
    std::string answer;
  };
  // No hook is set here. The last case, at the image limit of 8, passes the checks and reports
  // that; the others must stop earlier with their own message.
  const std::vector<Case> cases = {
      {R"({"prompt":"a cat","kind":"Stills","at":1})", R"(badRequest: kind: "Stills" is image or video)"},
      {R"({"prompt":"a cat","kind":"image","as":"room","at":1})", R"(badRequest: as: "room" is background or broll)"},
      {R"({"prompt":"a cat","kind":"image"})", "badRequest: at: required"},
      {R"({"prompt":"  ","kind":"image","at":1})", "badRequest: Say what to make: give prompt."},
      {R"({"prompt":"a cat","kind":"image","at":-1})", "badRequest: at can't be before the start."},
      {R"({"prompt":"a cat","kind":"clip","at":1,"duration":0})", "badRequest: Give it a length above zero."},
      {R"({"prompt":"a cat","kind":"video","at":1,"variations":5})", "badRequest: variations is 1 to 4 for video."},
      {R"({"prompt":"a cat","kind":"image","at":1,"variations":0})", "badRequest: variations is 1 to 8 for image."},
      {R"({"prompt":"a cat","kind":"image","at":1,"variations":8})",
       "unavailable: The project isn't open in Nimbrello, so there's no Create panel to put the proposal in. Ask "
       "the person to open it there."},
  };
  for (const Case& c : cases) EXPECT_EQ(reply(ServiceOperation::proposeGeneration, c.body), c.answer) << c.body;
}

TEST_F(AlternateOpsTest, AProposalReachesTheHook) {
  std::vector<GenerationProposal> got;
  // The hook writes to a local vector by reference, so it mustn't be called once the test body has
  // returned.
  service_->set_on_proposal([&](const GenerationProposal& proposal) { got.push_back(proposal); });
  const std::string answer = reply(ServiceOperation::proposeGeneration,
                                   R"({"prompt":"  a cat  ","kind":"PICTURE","as":"Background-Plate","at":"00:12.500",)"
                                   R"("duration":4,"model":" ","reason":"the intro is bare"})");
  EXPECT_EQ(answer, R"({"proposed":true,"summary":"4 images as a background at 00:12.500 for 4 s"})");
  // Has to stop the test on failure, because the lines below index got[0].
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].prompt, "a cat");
  EXPECT_EQ(got[0].author, "agent:bot");
  EXPECT_EQ(got[0].model, std::nullopt);
  EXPECT_EQ(got[0].reason, "the intro is bare");

  // An exception from the hook must come back as an internalError reply carrying its text, not
  // escape to the caller.
  service_->set_on_proposal([](const GenerationProposal&) { throw std::runtime_error("panel closed"); });
  EXPECT_EQ(reply(ServiceOperation::proposeGeneration, R"({"prompt":"x","kind":"video","as":"B-Roll","at":0})"),
            "internalError: The application couldn't take the proposal: panel closed");
  service_->set_on_proposal(nullptr);
  EXPECT_EQ(reply(ServiceOperation::proposeGeneration, R"({"prompt":"x","kind":"video","at":0})").substr(0, 12),
            "unavailable:");
}

}  // namespace alternate_ops_test
}  // namespace corvelin
