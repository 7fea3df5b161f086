// The check over the engine's HTTP API with the real render backend: a picture with a black second in it is
// found from rendered frames, a second check reads every frame back from the cache and renders nothing, and a
// cut inside a word of the voice is reported with a trim that, applied, leaves the next cut check clean.
#include <atomic>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/forwarding_backend.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

// The media side's renderer, counting the scans it is asked for.
class CountingBackend final : public ForwardingBackend {
 public:
  std::atomic<int> scans = 0;

  Result<std::vector<FrameStats>, ServiceError> scan(const seams::RenderContext& context,
                                                     const std::vector<TimeRange>& ranges, std::int64_t width,
                                                     bool bands) override {
    ++scans;
    return real_->scan(context, ranges, width, bands);
  }
};

// Stereo "speech": 0.4 s bursts of noise with 0.2 s of silence after each, for `seconds`.
std::vector<float> spoken(double seconds) {
  const std::size_t frames = static_cast<std::size_t>(seconds * 48'000);
  std::vector<float> out(2 * frames);
  std::uint32_t noise = 12345;
  for (std::size_t f = 0; f < frames; ++f) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(f) / 48'000;
    const bool word = std::fmod(t, 0.6) < 0.4;
    const float sample = word ? 0.3f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) : 0.0f;
    out[2 * f] = out[2 * f + 1] = sample;
  }
  return out;
}

class CheckOverHttp : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    const fs::path voice = dir_ / "voice.wav";
    ASSERT_TRUE(render::testing_support::write_sound(voice, spoken(10)));
    // The voice is cut at 2.0 s of the file, inside the word 1.8-2.2 s, and goes on from the pause at 5.9 s to the
    // pause at 7.7 s.
    Project p =
        timeline({video("v1", "Picture", RippleMode::cut,
                        {clip_of("red", 0, 3, ClipContent::solid(RGBA{0.8, 0.2, 0.2, 1})), clip_of("dark", 3, 1),
                         clip_of("blue", 4, 3, ClipContent::solid(RGBA{0.2, 0.3, 0.8, 1}))}),
                  audio("a1", "Mic", RippleMode::cut,
                        {at_source(media_clip("w1", 0, 2, "med_voice"), 0),
                         at_source(media_clip("w2", 2, 1.8, "med_voice"), 5.9)})});
    MediaItem item = MediaItem::with_id("med_voice", voice.string(), MediaKind::audio, MediaRole::camera);
    item.hasAudio = true;
    item.duration = sec(10);
    p.media.push_back(item);
    open(true, p);
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    auto started = EngineAPIHost::start(session_, 0, nullptr, backend_);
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
  Json post(std::string_view operation, std::string_view body) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, 120);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    if (!answer) return Json();
    auto parsed = parse(*answer);
    EXPECT_TRUE(parsed.has_value()) << *answer;
    return parsed ? *parsed : Json();
  }

  std::shared_ptr<CountingBackend> backend_ = std::make_shared<CountingBackend>();
  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

TEST_F(CheckOverHttp, FindsTheBlackSecondThenReadsItFromTheCacheAndFixesAClippedWord) {
  const Json first = post("check", R"({"width":128})");
  EXPECT_EQ(backend_->scans, 1);
  EXPECT_EQ(json_at(first, "frames"), "210");  // 7 s at 30 frames a second
  const Array* problems = first.as_object() ? first.as_object()->find("problems")->as_array() : nullptr;
  ASSERT_NE(problems, nullptr);
  bool black = false;
  for (const Json& problem : *problems) {
    if (json_at(problem, "kind") != "\"black\"") continue;
    black = true;
    EXPECT_EQ(json_at(problem, "start"), "3");
    EXPECT_EQ(json_at(problem, "end"), "4");
  }
  EXPECT_TRUE(black) << to_compact(first);

  const Json again = post("check", R"({"width":128})");
  EXPECT_EQ(backend_->scans, 1);
  EXPECT_EQ(json_at(again, "frames"), "210");
  EXPECT_EQ(json_at(again, "problems"), json_at(first, "problems"));

  const Json cuts = post("check", R"({"cuts":true})");
  EXPECT_EQ(backend_->scans, 1);
  EXPECT_EQ(json_at(cuts, "problems.0.kind"), "\"clippedWord\"") << to_compact(cuts);
  EXPECT_EQ(json_at(cuts, "problems.0.clipIDs"), R"(["w1","w2"])");
  EXPECT_EQ(json_at(cuts, "commands.0.trim.clipID"), "\"w1\"") << to_compact(cuts);
  EXPECT_EQ(json_at(cuts, "commands.0.trim.edge"), "\"end\"");
  post("apply", "{\"commands\":" + json_at(cuts, "commands") + "}");
  const Json clean = post("check", R"({"cuts":true})");
  EXPECT_EQ(json_at(clean, "problems"), "[]") << to_compact(clean);
  EXPECT_EQ(json_at(clean, "ok"), "true");
}

}  // namespace
}  // namespace corvelin
