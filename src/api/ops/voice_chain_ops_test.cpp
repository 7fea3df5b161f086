/*
 * Sends voiceChain requests to the engine as JSON text and checks the replies by path. The fixture
 * opens a project with one audio track and swaps in a service that reads a scripted analysis, so a
 * test decides which voice reports exist. Requests go from listing, to dry run, to apply, and the
 * project revision is compared to tell a shown plan from a committed one. The upload tests move
 * through the states "consent", "key" and "starting", so the order of their steps matters.
 */
#include "api/ops/voice_chain_ops.h"

#include <gtest/gtest.h>

#include "api/media_jobs/auphonic_jobs.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/scripted_analysis.h"
#include "assets/keys/secret_store.h"
#include "core/json/parse.h"
#include "media/auphonic/auphonic_folder.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::json_at;
using testing_support::ScriptedAnalysis;

// Gives the same key for whatever name is asked, which is enough to get an upload past the "key"
// state.
class OneKey final : public SecretStore {
 public:
  std::optional<std::string> secret(std::string_view) override { return "key"; }
  SecretWriter* as_writer() override { return nullptr; }
};

// Three clips play two files: m1 and m3 share med_v, m2 plays med_w. A list by media therefore has
// two entries where a list by clip would have three.
class VoiceChainOpsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Project p = timeline(
        {audio("a1", "Mic", RippleMode::cut,
               {media_clip("m1", 0, 4, "med_v"), media_clip("m2", 4, 4, "med_w"), media_clip("m3", 8, 4, "med_v")})});
    // The duration is that of the whole file, not of the four-second clip, and the credit
    // estimates below are worked out from it.
    const auto voice = [](std::string id, std::string path, double seconds) {
      MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::audio, MediaRole::other);
      item.hasAudio = true;
      item.duration = sec(seconds);
      return item;
    };
    p.media = {voice("med_v", "voice.wav", 90), voice("med_w", "long.wav", 720)};
    open(true, p);
    // The replacement service is built on session_, so the project is opened first and the
    // fixture's own service is stopped before the new one takes over.
    service_->shutdown();
    service_ = EngineService::create(session_, true, analysis_);
  }
  void TearDown() override {
    // The key store is set by a free function and not on the service, so one left behind would
    // still be there for the next test.
    auphonic_jobs::set_key_store(nullptr);
    EngineFixture::TearDown();
  }
  // Gives the JSON text of a value, so strings keep their quotes. The reply must parse: error
  // replies are plain text and are compared directly instead.
  std::string at(const std::string& reply, std::string_view path) { return json_at(*parse(reply), path); }

  // Shared with the service, so a report added by a test after SetUp is seen by the next request.
  std::shared_ptr<ScriptedAnalysis> analysis_ = std::make_shared<ScriptedAnalysis>();
};

TEST_F(VoiceChainOpsTest, WithoutAChangeItOnlyLists) {
  const std::string listed = reply(ServiceOperation::voiceChain, "");
  EXPECT_EQ(at(listed, "changed"), "0");
  EXPECT_EQ(at(listed, "label"), "<none>");
  EXPECT_EQ(at(listed, "applied"), "<none>");
  EXPECT_EQ(at(listed, "targets.0.plays"), R"("3 clips, 0 with a chain of their own")");
  EXPECT_EQ(at(listed, "targets.0.after"), "<none>");
  EXPECT_EQ(at(listed, "files"), "[]");
  // An error reply is the code, a colon and the message. Comparing 11 characters covers
  // "badRequest:" and leaves the wording free.
  EXPECT_EQ(reply(ServiceOperation::voiceChain, R"({"steps":{"denoise":{"strength":"loud"}}})").substr(0, 11),
            "badRequest:");
  // A stale expected revision is refused even though the request doesn't ask to apply.
  EXPECT_EQ(reply(ServiceOperation::voiceChain, R"({"steps":{"denoise":true},"expectedRevision":0})").substr(0, 14),
            "staleRevision:");
}

TEST_F(VoiceChainOpsTest, ADryRunShowsTheChangeAndTheVoiceFilesItNeeds) {
  DenoiseReport report;
  report.auto_amount = 0.6;
  report.voice_kept_db = -3.25;
  // Only med_w has a report, so med_v stays "waiting" while med_w can show its automatic strength.
  analysis_->denoised["med_w"] = report;
  const std::int64_t before = revision();
  const std::string dry = reply(ServiceOperation::voiceChain, R"({"track":"Mic","steps":{"denoise":true}})");
  EXPECT_EQ(at(dry, "changed"), "1");
  EXPECT_EQ(at(dry, "label"), R"("Turn On Denoise")");
  EXPECT_EQ(at(dry, "revision"), std::to_string(before));
  EXPECT_EQ(revision(), before);
  // med_v is played by two clips and listed once.
  EXPECT_EQ(at(dry, "files.0.mediaID"), R"("med_v")");
  EXPECT_EQ(at(dry, "files.0.state"), R"("waiting")");
  // -3.25 is an exact tie at one decimal and goes to the even digit, hence -3.2 and not -3.3.
  EXPECT_EQ(at(dry, "files.1.auto"), R"x("gentle (full strength keeps -3.2 dB of the voice)")x");
  EXPECT_EQ(at(dry, "files.2"), "<none>");

  const std::string applied = reply(ServiceOperation::voiceChain,
                                    R"({"track":"Mic","steps":{"denoise":true},"apply":true,"author":"agent:me"})");
  EXPECT_EQ(at(applied, "applied.label"), R"("Turn On Denoise")");
  EXPECT_EQ(at(applied, "applied.author"), R"("agent:me")");
  EXPECT_EQ(revision(), before + 1);
  ASSERT_TRUE(project().audioTracks[0].voiceChain);
}

TEST_F(VoiceChainOpsTest, AuphonicWaitsForConsentAndThenForAKey) {
  const std::string ask = R"({"track":"Mic","provider":"auphonic","steps":{"denoise":true}})";
  const std::string dry = reply(ServiceOperation::voiceChain, ask);
  const std::string consent = voice_chain_ops::consent_message();
  EXPECT_EQ(consent,
            "Auphonic uploads this project's voice files to auphonic.com, so the person has to allow it in Nimbrello "
            "first (Sound > Voice > Clean up with Auphonic, then the card's Upload). Ask them; nothing was changed.");
  ASSERT_NE(at(dry, "notes"), "<none>");
  // The closing quote and bracket right after the sentence show that it ends the notes array.
  EXPECT_NE(dry.find(consent + "\"]"), std::string::npos) << dry;  // the last note
  EXPECT_EQ(at(dry, "auphonicAllowed"), "false");
  EXPECT_EQ(at(dry, "files"), "[]");  // re-synthesis bypasses the denoise
  EXPECT_EQ(at(dry, "auphonic.0.state"), R"("consent")");
  // 90 s is 0.025 h, yet 0.05 h is expected, the same as for 180 s. The 720 s file is estimated at
  // its real length, 0.2 h.
  EXPECT_EQ(at(dry, "auphonic.0.creditsEstimateHours"), "0.05");
  EXPECT_EQ(at(dry, "auphonic.1.creditsEstimateHours"), "0.2");

  const std::int64_t before = revision();
  std::string with_apply = ask;
  // Position size() - 1 is that of the closing brace, so the new member lands inside the object.
  with_apply.insert(with_apply.size() - 1, R"(,"apply":true)");
  EXPECT_EQ(reply(ServiceOperation::voiceChain, with_apply), "badRequest: " + consent);
  EXPECT_EQ(revision(), before);

  // Consent is stored with the project's folder, and the running service picks it up on the next
  // request without a restart.
  ASSERT_TRUE(auphonic::AuphonicFolder::for_project(session_->folder().folder()).allow("person"));
  const std::string allowed = reply(ServiceOperation::voiceChain, ask);
  EXPECT_EQ(at(allowed, "auphonicAllowed"), "true");
  EXPECT_EQ(at(allowed, "auphonic.0.state"), R"("key")");
  auphonic_jobs::set_key_store(std::make_shared<OneKey>());
  const std::string applied = reply(ServiceOperation::voiceChain, with_apply);
  EXPECT_EQ(at(applied, "auphonic.0.state"), R"("starting")");
  EXPECT_EQ(at(applied, "auphonic.0.text"), R"("starting")");
  EXPECT_EQ(at(applied, "auphonic.0.preset"), R"("studioVoice")");
  EXPECT_NE(at(applied, "applied"), "<none>");
}

TEST_F(VoiceChainOpsTest, AnotherPresetIsAnotherUpload) {
  VoiceStep studio;
  studio.type = VoiceStepKind::auphonic;
  studio.strength = VoiceStrength::amount(1.0);
  Project p = project();
  // The step is put straight into the model, so the project already has an upload chain although
  // nobody has given consent.
  p.audioTracks[0].voiceChain = VoiceChain{{studio}};
  open(true, p);
  service_->shutdown();
  service_ = EngineService::create(session_, true, analysis_);
  const std::string aligned = reply(ServiceOperation::voiceChain, R"({"preset":"aligned","apply":true})");
  EXPECT_EQ(aligned, "badRequest: " + voice_chain_ops::consent_message());
  const std::string same = reply(ServiceOperation::voiceChain, R"({"steps":{"deEss":true},"apply":true})");
  EXPECT_EQ(at(same, "applied.label"), R"("Turn On De-ess")");  // still the studio voice: no new upload
}

}  // namespace
}  // namespace corvelin
