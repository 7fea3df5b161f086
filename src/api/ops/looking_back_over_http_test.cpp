// Looking back over the engine's HTTP API on a temporary project: the diff since the first revision, a
// restore tried and then applied, the review and comments read-outs, and the loudness of a tone on the
// timeline measured by the real render backend against an independent meter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Interleaved stereo: a 1 kHz tone whose peak is -20 dBFS in both channels.
std::vector<float> tone(double seconds) {
  // Rounded rather than cut, because a product such as 0.29 * 48'000 may land just below its whole
  // number and a plain cast would lose a frame. For 10 s this gives 480,000 frames, and so 960,000
  // floats.
  const std::size_t frames = static_cast<std::size_t>(std::lround(seconds * 48'000));
  std::vector<float> out(2 * frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / 48'000;
    // 20 * log10(0.1) = -20, hence the factor 0.1. A cycle takes 48 frames, so frame 12 falls
    // right on the crest and the sampled peak reaches the full 0.1.
    out[2 * f] = out[2 * f + 1] = static_cast<float>(0.1 * std::sin(2 * 3.141592653589793 * 1'000 * t));
  }
  return out;
}

// FFmpeg's ebur128 filter's integrated loudness of the file; none when ffmpeg is missing or says nothing.
std::optional<double> ffmpeg_integrated(const fs::path& file) {
  // ffmpeg logs to stderr, the filter's summary included, while popen reads only stdout, so the
  // streams are joined with 2>&1.
  const std::string command =
      "ffmpeg -nostats -hide_banner -i '" + file.string() + "' -filter_complex ebur128 -f null - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  // Everything is read before pclose, because the summary comes at the very end of ffmpeg's
  // output.
  std::string output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  // popen succeeds as long as the shell starts; a missing ffmpeg shows only here, as the shell's
  // non-zero exit status.
  if (::pclose(pipe) != 0) return std::nullopt;
  const std::regex integrated(R"(I:\s+(-?[0-9.]+) LUFS)");
  // The filter prints a running "I:" value as it goes and the whole-file value last, so each match
  // overwrites the one before.
  std::optional<double> last;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), integrated); it != std::sregex_iterator(); ++it) {
    last = std::stod((*it)[1].str());
  }
  return last;
}

// Serves the project through a real host and talks to it as a client would, over a port and token
// read from the lock file. The test keeps the same session in hand, so live_revision can check
// what the HTTP calls did without asking over HTTP.
class LookingBackOverHttp : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    tone_ = dir_ / "tone.wav";
    ASSERT_TRUE(render::testing_support::write_sound(tone_, tone(10)));
    // Three titles stand end to end at 0-4, 4-6 and 6-8 s, and the tone runs under them for the
    // full 10 s that are measured later.
    Project p =
        timeline({video("v1", "Screen", RippleMode::cut,
                        {text_clip("a", 0, 4, "One"), text_clip("b", 4, 2, "Two"), text_clip("c", 6, 2, "Three")}),
                  audio("a1", "Mic", RippleMode::cut, {media_clip("tone", 0, 10, "med_tone")})});
    MediaItem item = MediaItem::with_id("med_tone", tone_.string(), MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    item.duration = sec(10);
    p.media.push_back(item);
    open(true, p);
    close();
    // Jobs that scan nothing, so no media refresh of the host's start joins the edits looked back on.
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::unbound_media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    // Port 0 leaves the choice of a free port to the system, so the real one has to be read back
    // from the lock below.
    auto started = EngineAPIHost::start(session_, 0);
    ASSERT_TRUE(started.has_value());
    host_ = std::move(*started);
    const auto lock = read_lock(file_);
    ASSERT_TRUE(lock && lock->port && lock->token);
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT has ended SetUp early, and host_ is null then. The host
    // was given session_, so it stops and goes before the base fixture clears up.
    if (host_) host_->stop(0.5);
    host_.reset();
    EngineFixture::TearDown();
  }
  // A failed call or an unreadable answer is recorded as a test failure and comes back as an empty
  // Json, which size_of counts as 0.
  Json post(std::string_view operation, std::string_view body) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, 30);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    if (!answer) return Json();
    auto parsed = parse(*answer);
    EXPECT_TRUE(parsed.has_value()) << *answer;
    return parsed ? *parsed : Json();
  }
  std::int64_t live_revision() { return session_->coordinator()->revision(); }

  fs::path tone_;
  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// A missing member, one that is no array and an empty array all give 0.
std::size_t size_of(const Json& j, std::string_view key) {
  const Json* member = j.is_object() ? j.as_object()->find(key) : nullptr;
  return member && member->is_array() ? member->as_array()->size() : 0;
}

TEST_F(LookingBackOverHttp, DiffRestoreReviewCommentsAndLoudness) {
  // Each edit is an apply of its own, so the diff has three edits to tell apart, with one change
  // in each: a rename, a removal and another rename.
  post("apply", R"({"commands":[{"updateClip":{"clipID":"a","patch":{"name":"First"}}}]})");
  post("apply", R"({"commands":[{"removeClips":{"clipIDs":["b"]}}]})");
  post("apply", R"({"commands":[{"updateClip":{"clipID":"c","patch":{"name":"Third"}}}]})");
  const std::int64_t edited = live_revision();

  const Json diff = post("diff", R"({"since":"r1"})");
  EXPECT_EQ(size_of(diff, "edits"), 3u);
  EXPECT_EQ(size_of(diff, "changes"), 3u);

  // Without "apply" the restore only reports the one command that would bring "b" back, and the
  // live revision stays where it was. The same request with "apply" set then moves it by exactly
  // one.
  const Json tried = post("restore", R"({"from":"r1","clips":["b"]})");
  EXPECT_EQ(size_of(tried, "commands"), 1u);
  EXPECT_EQ(tried.as_object()->find("applied"), nullptr);
  EXPECT_EQ(tried.as_object()->find("problem"), nullptr);
  EXPECT_EQ(live_revision(), edited);
  const Json restored = post("restore", R"({"from":"r1","clips":["b"],"apply":true})");
  EXPECT_NE(restored.as_object()->find("applied"), nullptr);
  EXPECT_EQ(live_revision(), edited + 1);

  const Json review = post("review", "{}");
  EXPECT_GE(size_of(review, "entries"), 2u);
  EXPECT_EQ(size_of(post("comments", "{}"), "comments"), 0u);

  // The tone peaks at -20 dBFS from start to end, well over the -30 asked about, so the peaks must
  // come back as one unbroken stretch.
  const Json loudness = post("loudness", R"({"from":0,"to":10,"over":-30})");
  const Json* curve = loudness.is_object() ? loudness.as_object()->find("curve") : nullptr;
  ASSERT_NE(curve, nullptr);
  const Json* integrated = curve->as_object()->find("integratedLUFS");
  ASSERT_NE(integrated, nullptr);
  EXPECT_GE(size_of(*curve, "points"), 25u);  // 0.4 s steps over 10 s
  const Json* peaks = loudness.as_object()->find("peaks");
  ASSERT_NE(peaks, nullptr);
  EXPECT_EQ(size_of(*peaks, "stretches"), 1u);

  const std::optional<double> reference = ffmpeg_integrated(tone_);
  // On a CI machine a missing meter is a failure, so the comparison can't drop out unnoticed;
  // elsewhere the test is skipped, after all the checks above have run.
  if (!reference) {
    if (std::getenv("CI")) FAIL() << "ffmpeg is needed to check the loudness against its ebur128 filter";
    GTEST_SKIP() << "no ffmpeg";
  }
  // The tone reads about -20 LUFS, so the fallback of 0 for an unreadable number lies far outside
  // the 0.5 tolerance and fails.
  EXPECT_NEAR(JsonCodec<double>::read(*integrated).value_or(0), *reference, 0.5);
}

}  // namespace
}  // namespace corvelin
