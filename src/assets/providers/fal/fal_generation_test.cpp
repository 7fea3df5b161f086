/*
 * Drives the generation of takes against a scripted fake of fal's queue. A test scripts the
 * answers for each path, calls generate(), then looks at the takes, the failures, the requests the
 * fake received and the progress of each take. A take is submitted under its model's path, has its
 * status polled, its result read and its file downloaded; one that is given up after submission
 * gets a PUT to its cancel path. The first test needs no service, as it only checks the bodies
 * built from normalised requests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "assets/providers/fal/fal_provider.h"
#include "assets/providers/fal/testing/fal_fake_service.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::FalFixture;
using Answer = testing_support::FalFakeService::Answer;

// A tiny PNG signature and header: enough bytes to be a file, the content is never decoded here.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');

// No model is named, so normalising fills in the default image model. The scripts below count on
// that being fal-ai/flux/dev, as they answer on its path.
GenerationRequest pictures(std::int64_t takes) {
  GenerationRequest r = GenerationRequest::create(AssetKind::image, "a quiet valley at dawn with mist over water");
  r.variations = takes;
  return r;
}

// Doubled braces are fmt's way to write a single one, so n = 2 gives {"request_id":"req-2"}.
std::string submitted(int n) { return fmt::format(R"({{"request_id":"req-{}"}})", n); }
// Submissions go to the whole model ID, but the paths of a request carry only its first two parts:
// fal-ai/flux, without the /dev.
std::string status_path(int n) { return fmt::format("/queue/fal-ai/flux/requests/req-{}/status", n); }
std::string response_path(int n) { return fmt::format("/queue/fal-ai/flux/requests/req-{}", n); }

TEST(FalGeneration, TakeBodiesFollowTheModel) {
  // Builds the body of one take as text. The seed is always 41 and the take's index is added to
  // it, so index 2 sends 43.
  const auto body_of = [](std::string model, AssetKind kind, std::optional<double> seconds, std::int64_t index) {
    GenerationRequest r = GenerationRequest::create(kind, "waves");
    r.model = std::move(model);
    r.duration = seconds;
    r.seed = 41;
    // Normalising refuses a seed for this model, and a refused request has no value to
    // dereference.
    if (r.model == "kling/v4/text-to-video") r.seed.reset();
    return to_compact(FalProvider::input(*fal_normalised(r), index));
  };
  // The same length is written in two ways: this model takes text with a unit, "8s", while the
  // next one takes the bare number 5.
  EXPECT_EQ(body_of("fal-ai/veo3.1", AssetKind::video, 8, 0),
            R"({"aspect_ratio":"16:9","duration":"8s","prompt":"waves","seed":41})");
  EXPECT_EQ(body_of("kling/v4/text-to-video", AssetKind::video, 5, 0),
            R"({"aspect_ratio":"16:9","duration":5,"prompt":"waves"})");
  // Length is sent as a frame count here: 5 seconds at 16 frames a second are 80 frames.
  EXPECT_EQ(body_of("fal-ai/wan/v2.2-a14b/text-to-video", AssetKind::video, 5, 2),
            R"({"aspect_ratio":"16:9","num_frames":80,"prompt":"waves","seed":43})");
  EXPECT_EQ(body_of("fal-ai/flux/dev", AssetKind::image, std::nullopt, 1),
            R"({"image_size":{"height":1080,"width":1920},"num_images":1,"prompt":"waves","seed":42})");
  // Unlike the body before it, this one has no num_images, though both carry the same picture
  // size.
  EXPECT_EQ(body_of("fal-ai/flux-2-pro", AssetKind::image, std::nullopt, 0),
            R"({"image_size":{"height":1080,"width":1920},"prompt":"waves","seed":41})");
  // A model outside the table gets the shape both ways, as a ratio and as a size in pixels.
  EXPECT_EQ(body_of("someone/pictures", AssetKind::image, std::nullopt, 0),
            R"({"aspect_ratio":"16:9","image_size":{"height":1080,"width":1920},"prompt":"waves","seed":41})");
}

TEST(FalGeneration, TakesArePolledDownloadedAndDescribed) {
  FalFixture f;
  f.fal.script("/queue/fal-ai/flux/dev",
               std::vector<Answer>{{200, R"({"request_id":"req-1","status_url":"https://evil.test/steal"})", ""},
                                   {200, submitted(2), ""}});
  // The first answer has no status at all and the second has a fractional queue position. Neither
  // may end the take: polling has to go on until COMPLETED.
  f.fal.script(status_path(1), std::vector<Answer>{{200, "{}", ""},
                                                   {200, R"({"status":"IN_QUEUE","queue_position":3.7})", ""},
                                                   {200, R"({"status":"COMPLETED"})", ""}});
  f.fal.script(status_path(2), Answer{200, R"({"status":"COMPLETED"})", ""});
  const std::string file_url = f.fal.url("/files/one.png");
  f.fal.script(response_path(1),
               Answer{200,
                      fmt::format(R"({{"images":[{{"url":"{}","content_type":"image/png","width":1920,"height":1080}}],
                                      "seed":77}})",
                                  file_url),
                      ""});
  // The answer does carry a picture's address, but the flag set to true must still make take 2
  // fail.
  f.fal.script(response_path(2),
               Answer{200, fmt::format(R"({{"images":[{{"url":"{}"}}],"has_nsfw_concepts":[true]}})", file_url), ""});
  f.fal.script("/files/one.png", Answer{200, kPicture, ""});

  auto made = f.provider->generate(pictures(2), f.folder.path() / "staging");
  ASSERT_TRUE(made) << made.error().to_string();
  // One failed take doesn't fail the call: the good take is returned, with the other's reason
  // beside it.
  ASSERT_EQ(made->takes.size(), 1u);
  ASSERT_EQ(made->failures.size(), 1u);
  EXPECT_NE(made->failures[0].find("Take 2 of 2: fal's content filter refused the prompt (its safety checker blanked "
                                   "the picture)"),
            std::string::npos)
      << made->failures[0];

  const FetchedOriginal& take = made->takes[0];
  EXPECT_EQ(take.file, f.folder.path() / "staging" / "take-1" / "original.png");
  std::ifstream in(take.file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), kPicture);
  // The name is the shortened prompt, an ellipsis and the take's number in brackets.
  EXPECT_EQ(take.asset.name, "a quiet valley at dawn with\u2026 (1)");
  EXPECT_EQ(take.asset.provider_id.rfind("gen-", 0), 0u);
  // Four characters of "gen-" and twelve more.
  EXPECT_EQ(take.asset.provider_id.size(), 16u);
  // The request set no seed, so 77 can only come from the result's body.
  EXPECT_EQ(take.asset.remote.at("seed"), "77");
  EXPECT_EQ(take.asset.remote.at("requestID"), "req-1");
  EXPECT_EQ(take.asset.licence_class, LicenceClass::aiGenerated);
  EXPECT_EQ(take.asset.tags, (std::vector<std::string>{"generated", "FLUX.1 [dev]"}));

  // Two unfinished answers and the completed one make at least three reads on the path built from
  // the request ID.
  EXPECT_GE(f.fal.requests_to(status_path(1)).size(), 3u) << "the foreign status address is never used";
  for (const auto& request : f.fal.requests_to("/files/one.png")) {
    EXPECT_EQ(net::header_value(request.headers, "Authorization"), std::nullopt) << "result files get no key";
  }
  const auto progress = f.provider->generation_progress();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].stage, TakeStage::Done);
  EXPECT_EQ(progress[1].stage, TakeStage::Failed);
}

TEST(FalGeneration, EveryTakeFailingAnswersTheFirstFailure) {
  FalFixture f;
  // The two takes fail for different reasons, so the text shows which one was picked. With no take
  // left to return, the call answers an error that starts with take 1's, its categories joined by
  // a comma.
  f.fal.script(
      "/queue/fal-ai/flux/dev",
      std::vector<Answer>{{422, R"({"detail":[{"type":"content_policy_violation","categories":["a","b"]}]})", ""},
                          {500, R"({"detail":"later"})", ""}});
  auto made = f.provider->generate(pictures(2), f.folder.path() / "staging");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().to_string().find("Take 1 of 2: fal's content filter refused the prompt (a, b)"), 0u)
      << made.error().to_string();
}

TEST(FalGeneration, TimedOutTakesAreCancelled) {
  FalFixture f("fal-test-key-0123456789abcdef", 60);
  f.fal.script("/queue/fal-ai/flux/dev", Answer{200, submitted(1), ""});
  // This status never changes, so only the deadline can end the polling.
  f.fal.script(status_path(1), Answer{200, R"({"status":"IN_PROGRESS"})", ""});
  f.fal.script(response_path(1) + "/cancel", Answer{200, "{}", ""});
  auto made = f.provider->generate(pictures(1), f.folder.path() / "staging");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().to_string(),
            "Take 1 of 1 timed out after 5 minutes and was cancelled (it hadn't started, so it isn't billed).");
  const auto cancels = f.fal.requests_to(response_path(1) + "/cancel");
  // The cancel must be sent once, not repeated.
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].method, "PUT");
}

TEST(FalGeneration, ATakeWhoseStatusFalWontGiveIsCancelledAndFails) {
  FalFixture f;
  f.fal.script("/queue/fal-ai/flux/dev", Answer{200, submitted(1), ""});
  // The submission was accepted, so the request exists at fal even though its status can't be
  // read. Giving up on the take therefore has to include cancelling it.
  f.fal.script(status_path(1), Answer{500, R"({"detail":"broken"})", ""});
  f.fal.script(response_path(1) + "/cancel", Answer{200, "{}", ""});
  auto made = f.provider->generate(pictures(1), f.folder.path() / "staging");
  ASSERT_FALSE(made);
  const auto cancels = f.fal.requests_to(response_path(1) + "/cancel");
  ASSERT_EQ(cancels.size(), 1u) << made.error().to_string();
  EXPECT_EQ(cancels[0].method, "PUT");
  EXPECT_EQ(f.provider->generation_progress().at(0).stage, TakeStage::Failed);
}

TEST(FalGeneration, CancellingDuringTheSecondSubmissionStopsTheRest) {
  FalFixture f;
  std::vector<Answer> submissions;
  // All four submissions would succeed, so a third one sent by mistake would show in the count
  // below.
  for (int n = 1; n <= 4; ++n) submissions.push_back({200, submitted(n), ""});
  f.fal.script("/queue/fal-ai/flux/dev", submissions);
  f.fal.script(status_path(1), Answer{200, R"({"status":"IN_QUEUE"})", ""});
  f.fal.script(status_path(2), Answer{200, R"({"status":"IN_QUEUE"})", ""});
  // fal refuses to cancel take 1. The take must still end as Cancelled, and take 2 must still get
  // its own cancel.
  f.fal.script(response_path(1) + "/cancel", Answer{400, "{}", ""});
  f.fal.script(response_path(2) + "/cancel", Answer{200, "{}", ""});
  // The provider is asked to stop while take 2's submission is on its way: the stop lands before fal answers it.
  std::atomic<int> submissions_seen = 0;
  // The path is tested before the counter is raised, so status reads and cancels don't count as
  // submissions. The counter is atomic so that the hook may run on another thread than generate().
  f.fal.before_answering([&](const std::string& path) {
    if (path == "/queue/fal-ai/flux/dev" && ++submissions_seen == 2) f.provider->cancel_generation();
  });
  GenerationRequest request = pictures(4);
  auto made = f.provider->generate(request, f.folder.path() / "staging");
  ASSERT_FALSE(made);
  const auto sent = f.fal.requests_to("/queue/fal-ai/flux/dev").size();
  EXPECT_EQ(sent, 2u) << "the flag is read before each submission";
  const auto progress = f.provider->generation_progress();
  for (const TakeProgress& p : progress) EXPECT_EQ(p.stage, TakeStage::Cancelled) << p.take;
  EXPECT_EQ(f.fal.requests_to(response_path(1) + "/cancel").size(), 1u);
  // Take 2 was already on its way when the stop came, and fal then gave it an ID, so it has to be
  // cancelled like take 1.
  EXPECT_EQ(f.fal.requests_to(response_path(2) + "/cancel").size(), 1u);
}

TEST(FalGeneration, ATakeFalAsksToWaitForStaysPendingForAsLongAsFalSaid) {
  const Answer completed{200, R"({"status":"COMPLETED"})", ""};
  // The third field is raw header text, hence the closing line break. An empty wait leaves the
  // header out altogether, which is not the same as sending an empty one.
  const auto slow_down = [](std::string after) {
    return Answer{429, R"({"detail":"Too many requests"})", after.empty() ? "" : "Retry-After: " + after + "\r\n"};
  };
  const struct {
    const char* label;
    std::vector<Answer> statuses;
    std::vector<Answer> results;  // after the result itself
    // Seconds by the fixture's clock. A wait that is missing, negative or not a number counts as
    // 2, and one of 1e9 is cut to the 300 of the deadline.
    double waited;
    bool made;
  } cases[] = {
      {"a status read told to wait 12 s", {slow_down("12"), completed}, {}, 12, true},
      {"a wait that isn't a number", {slow_down("soon"), completed}, {}, 2, true},
      {"a negative wait", {slow_down("-5"), completed}, {}, 2, true},
      {"no wait given", {slow_down(""), completed}, {}, 2, true},
      {"the result read told to wait 7 s", {completed}, {slow_down("7")}, 7, true},
      // Never longer than the deadline: then the take is cancelled as any late one is.
      {"a wait beyond the deadline", {slow_down("1e9")}, {}, 300, false},
  };
  for (const auto& c : cases) {
    FalFixture f;
    f.fal.script("/queue/fal-ai/flux/dev", Answer{200, submitted(1), ""});
    f.fal.script(status_path(1), c.statuses);
    std::vector<Answer> results = c.results;
    // The result goes last in the list, so a slow-down scripted for the result path is answered
    // before it.
    results.push_back(Answer{
        200, fmt::format(R"({{"images":[{{"url":"{}","content_type":"image/png"}}]}})", f.fal.url("/files/one.png")),
        ""});
    f.fal.script(response_path(1), results);
    f.fal.script("/files/one.png", Answer{200, kPicture, ""});
    f.fal.script(response_path(1) + "/cancel", Answer{200, "{}", ""});
    const double start = *f.now;

    auto made = f.provider->generate(pictures(1), f.folder.path() / "staging");
    EXPECT_EQ(made.has_value(), c.made) << c.label << ": " << (made ? "" : made.error().to_string());
    // The elapsed time must equal the wait exactly, so no other step of the take may move this
    // clock.
    EXPECT_DOUBLE_EQ(*f.now - start, c.waited) << c.label;
    // A finished take must not be cancelled; one that ran out of time is cancelled once.
    EXPECT_EQ(f.fal.requests_to(response_path(1) + "/cancel").size(), c.made ? 0u : 1u) << c.label;
    if (made) {
      EXPECT_EQ(made->takes.size(), 1u) << c.label;
    }
  }
}

TEST(FalGeneration, ADownloadThatIsntWhatFalSaidFailsTheTake) {
  FalFixture f;
  f.fal.script("/queue/fal-ai/flux/dev", std::vector<Answer>{{200, submitted(1), ""}, {200, submitted(2), ""}});
  f.fal.script(status_path(1), Answer{200, R"({"status":"COMPLETED"})", ""});
  f.fal.script(status_path(2), Answer{200, R"({"status":"COMPLETED"})", ""});
  const auto result = [&](std::string file) {
    return Answer{
        200, fmt::format(R"({{"images":[{{"url":"{}","content_type":"image/png"}}]}})", f.fal.url("/files/" + file)),
        ""};
  };
  f.fal.script(response_path(1), result("empty.png"));
  f.fal.script(response_path(2), result("page.png"));
  // Both downloads answer 200, so it is the body that has to give them away: one is empty, the
  // other is a page of HTML where a PNG was promised.
  f.fal.script("/files/empty.png", Answer{200, "", ""});
  f.fal.script("/files/page.png", Answer{200, "<html>Not here</html>", ""});

  auto made = f.provider->generate(pictures(2), f.folder.path() / "staging");
  ASSERT_FALSE(made);
  // The error is that of take 1. Its status stays 200, since the request itself went through.
  EXPECT_EQ(made.error(), AssetError::http("fal", 200, "unexpected result: the downloaded file is empty"));
  const auto progress = f.provider->generation_progress();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].stage, TakeStage::Failed);
  EXPECT_EQ(progress[1].stage, TakeStage::Failed);
}

TEST(FalGeneration, NoKeyMeansNothingIsSent) {
  FalFixture f(std::nullopt);
  auto made = f.provider->generate(pictures(1), f.folder.path() / "staging");
  ASSERT_FALSE(made);
  EXPECT_TRUE(std::holds_alternative<AssetError::Unavailable>(made.error().value));
  // The missing key has to be noticed before the first submission, not through a refusal from fal.
  EXPECT_TRUE(f.fal.requests().empty());
}

}  // namespace
}  // namespace corvelin
