// The media operations over the engine's HTTP API, with the process's own media jobs bound to the session's
// analysis: two generated recordings lined up by their sound, a voice chain change applied, then a wait for the
// jobs the project needs.
#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/media_jobs/av_media_jobs.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "media/auphonic/testing/generated_voice.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::json_at;

class MediaJobsOverHttp : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const std::vector<float> voice = auphonic::testing::bursts(16, 48'000, 5, 6);
    ASSERT_TRUE(auphonic::testing::write_wav(dir_ / "ref.wav", voice));
    ASSERT_TRUE(auphonic::testing::write_wav(dir_ / "late.wav", auphonic::testing::delayed(voice, 48'000 * 5 / 4)));
    Project p = timeline({audio("a1", "Mic", RippleMode::cut, {media_clip("r1", 0, 16, "med_ref")})});
    const auto sound = [](std::string id, std::string path) {
      MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::audio, MediaRole::other);
      item.hasAudio = true;
      item.duration = sec(16);
      return item;
    };
    p.media = {sound("med_ref", "ref.wav"), sound("med_late", "late.wav")};
    open(true, p);
    // The items as the folder scan makes them, so the host's first media refresh finds nothing to change and
    // no background step lands between the sync's copy and its batch.
    p.media = media_jobs::AvMediaJobs().scan_report(session_->folder(), p)->media;
    open(true, p);
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    auto started = EngineAPIHost::start(session_, 0);
    ASSERT_TRUE(started.has_value());
    host_ = std::move(*started);
    const auto lock = read_lock(file_);
    ASSERT_TRUE(lock && lock->port && lock->token);
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  void TearDown() override {
    if (host_) host_->stop(0.5);
    host_.reset();
    EngineFixture::TearDown();
  }
  std::string post(std::string_view operation, std::string_view body) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, 60);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    return answer ? *answer : std::string("{}");
  }

  static double number(const Json& reply, std::string_view path) {
    auto parsed = parse(json_at(reply, path));
    if (!parsed || !parsed->as_num()) return -1;
    return parsed->as_num()->as_f64().value_or(-1);
  }

  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

TEST_F(MediaJobsOverHttp, SyncBySoundThenAVoiceChainThenWaitForTheJobs) {
  const Json synced = *parse(post("sync", R"({"files":["late.wav"],"to":"med_ref","place":false})"));
  EXPECT_EQ(json_at(synced, "reference"), R"("ref.wav")");
  EXPECT_NEAR(number(synced, "matches.0.offset"), 1.25, 0.002);
  EXPECT_EQ(json_at(synced, "matches.0.takeOffset"), "0");  // the later recording starts the take
  EXPECT_EQ(json_at(synced, "applied.label"), R"("Sync late to ref by sound")");

  const Json chained = *parse(post("voiceChain", R"({"track":"Mic","steps":{"denoise":true},"apply":true})"));
  EXPECT_EQ(json_at(chained, "applied.label"), R"("Turn On Denoise")");
  EXPECT_EQ(json_at(chained, "files.0.mediaID"), R"("med_ref")");

  const Json waited = *parse(post("wait", R"({"timeout":1})"));
  EXPECT_EQ(json_at(waited, "what"), R"("jobs")");
  EXPECT_GE(number(waited, "elapsed"), 0);
  EXPECT_LT(number(waited, "elapsed"), 3.0);
}

}  // namespace
}  // namespace corvelin
