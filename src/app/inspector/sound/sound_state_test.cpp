/*
 * Drives the sound state by hand through snapshots, checks and measurements, and tests what its
 * fingerprint hears and when it lets work start. Time is passed in as instants counted from `t0`,
 * so waits of seconds or an hour cost nothing and the limits can be hit exactly. Most tests start
 * from fixture(), where the voice on the Mic track is the one file with sound. The later tests
 * cover the check's own busy and heard answers, the one-line dump and the reading of the pinned
 * kit.
 */
#include "app/inspector/sound/sound_state.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::sound::sound_state_test {
namespace {

using namespace test_timeline;
using namespace std::chrono_literals;

// A voice recording "med_v" with sound and a picture-only "med_a", a Mic track playing the voice and a
// Music track playing the picture-only file.
Project fixture() {
  Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {media_clip("c1", 0, 4, "med_v")}),
                                       audio("music", "Music", RippleMode::follow, {media_clip("c2", 0, 6, "med_a")})});
  // Lands at index 1, behind the one item that timeline() brings along. The lines below and the
  // tests that change media[1] or remove the last item rely on this order.
  p.media.push_back(MediaItem::with_id("med_v", "/media/v.wav", MediaKind::audio, MediaRole::other));
  p.media[0].hasAudio = false;
  p.media[1].hasAudio = true;
  return p;
}

SoundCheck ready_voice() {
  SoundCheck check;
  check.voices["med_v"] = VoiceStage::ready();
  return check;
}

TEST(SoundFingerprint, FollowsTheSoundAndNothingElse) {
  const Project base = fixture();
  const std::uint64_t print = fingerprint(base, std::nullopt);
  EXPECT_EQ(fingerprint(base, std::nullopt), print);

  Project renamed = base;
  renamed.name = "Other";
  // Ends at 2 s, inside the 6 s the Music clip already gives the project, so the length, which
  // does count, stays the same.
  renamed.videoTracks.push_back(video("v", "Screen", RippleMode::cut, {media_clip("s", 0, 2)}));
  EXPECT_EQ(fingerprint(renamed, std::nullopt), print) << "the picture does not count";

  Project louder = base;
  louder.audioTracks[0].clips[0].audio = AudioProperties{};
  louder.audioTracks[0].clips[0].audio->gainDB = -3;
  Project faded = base;
  faded.look = ProjectLook{};
  faded.look->fade = ProjectFade{sec(1), sec(0)};
  Project longer = base;
  // A picture clip again, but it takes the project from 6 s to 20 s, and the length is part of the
  // sound.
  longer.videoTracks.push_back(video("v", "Screen", RippleMode::cut, {media_clip("s", 0, 20)}));
  Project moved = base;
  moved.media[1].path = "/media/w.wav";
  for (const Project* changed : {&louder, &faded, &longer, &moved})
    EXPECT_NE(fingerprint(*changed, std::nullopt), print);

  // Finished background work is heard; work still pending is not.
  SoundCheck pending;
  pending.voices["med_v"] = VoiceStage::pending();
  // Both sides have a check that has finished nothing. Comparing with std::nullopt instead would
  // fail, because having a check at all changes the fingerprint.
  EXPECT_EQ(fingerprint(base, pending), fingerprint(base, SoundCheck{}));
  EXPECT_NE(fingerprint(base, ready_voice()), fingerprint(base, SoundCheck{}));
}

TEST(SoundFingerprint, PlaysSomething) {
  auto with = [](auto change) {
    Project p = fixture();
    change(p);
    return plays_something(p);
  };
  EXPECT_TRUE(with([](Project&) {}));
  EXPECT_FALSE(with([](Project& p) { p.audioTracks[0].muted = true; })) << "only the voice has sound";
  EXPECT_FALSE(with([](Project& p) { p.audioTracks[0].clips[0].enabled = false; }));
  EXPECT_FALSE(with([](Project& p) {
    p.audioTracks[0].clips[0].audio = AudioProperties{};
    p.audioTracks[0].clips[0].audio->muted = true;
  }));
  // Removes "med_v", the last item, while the Mic clip still names it, so looking up its media
  // finds nothing.
  EXPECT_FALSE(with([](Project& p) { p.media.pop_back(); })) << "its media is gone";
  // Music is now the soloed track and its file has no sound, while Mic, which has some, is left
  // out for not soloing.
  EXPECT_FALSE(with([](Project& p) { p.audioTracks[1].solo = true; })) << "another track solos";
  EXPECT_TRUE(with([](Project& p) {
    p.audioTracks[1].solo = true;
    p.audioTracks[1].muted = true;
  })) << "a muted solo silences nothing";
  EXPECT_FALSE(plays_something(test_timeline::timeline({})));
}

TEST(SoundState, MeasuringWaitsForTheFirstCheckAndForStillness) {
  Project p = fixture();
  SoundState state;
  const Instant t0{};
  state.saw_snapshot(p, 1, t0);
  EXPECT_TRUE(state.reading.changed_at);
  EXPECT_FALSE(state.measurement_due(t0)) << "no check yet";
  EXPECT_EQ(state.reading.view(-14).note, "Measuring the mix\u2026");

  EXPECT_TRUE(state.check_due(t0));
  state.start_check(t0);
  EXPECT_FALSE(state.check_due(t0 + 10s)) << "one check at a time";
  // False even though a check was stored: there was no earlier one to compare with, so the
  // playback isn't built again.
  EXPECT_FALSE(state.take_check(p, SoundCheck{}, t0 + 100ms)) << "the first check hears nothing new";
  // Landing the check changed the fingerprint at this very instant, but the wait for stillness
  // doesn't apply while nothing has been measured.
  ASSERT_TRUE(state.measurement_due(t0 + 100ms)) << "the first measurement starts at once";
  state.start_measuring();
  EXPECT_FALSE(state.measurement_due(t0 + 10s)) << "one measurement at a time";

  state.measured(Measured{Measured::Sound{-18, std::nullopt}});
  EXPECT_EQ(state.reading.view(-14).state, LoudnessState::fresh);

  // Two gain edits 0.4 s apart: stale at once, and one measurement 0.9 s after the second.
  p.audioTracks[0].clips[0].audio = AudioProperties{};
  p.audioTracks[0].clips[0].audio->gainDB = -2;
  state.saw_snapshot(p, 2, t0 + 1s);
  EXPECT_EQ(state.reading.view(-14).note, "The sound has changed since this was measured.");
  p.audioTracks[0].clips[0].audio->gainDB = -4;
  state.saw_snapshot(p, 3, t0 + 1400ms);
  EXPECT_FALSE(state.measurement_due(t0 + 2200ms)) << "0.9 s from the second edit";
  // The second edit came at 1.4 s and restarted the wait, so 1.4 + 0.9 = 2.3 s is the first
  // instant that is due.
  ASSERT_TRUE(state.measurement_due(t0 + 2300ms));
  state.start_measuring();
  EXPECT_EQ(state.reading.view(-14).state, LoudnessState::stale_measuring);

  // A change while it runs: it lands stale, and the next one waits for stillness again.
  p.audioTracks[0].clips[0].audio->gainDB = -5;
  state.saw_snapshot(p, 4, t0 + 2500ms);
  EXPECT_EQ(state.reading.view(-14).note, "The sound has changed. Measuring it again\u2026");
  // This result belongs to the -4 dB sound it was started for, while the project is at -5 dB since
  // 2.5 s. It is therefore stale on arrival, and the next measurement is due at 2.5 + 0.9 = 3.4 s.
  state.measured(Measured{Measured::Sound{-20, std::nullopt}});
  EXPECT_EQ(state.reading.view(-14).state, LoudnessState::stale);
  EXPECT_FALSE(state.measurement_due(t0 + 3s));
  ASSERT_TRUE(state.measurement_due(t0 + 3400ms));
  state.start_measuring();
  state.measured(Measured{Measured::Sound{-21, std::nullopt}});
  EXPECT_EQ(state.reading.view(-14).state, LoudnessState::fresh);
  // The fingerprints match, so no amount of waiting makes a measurement due.
  EXPECT_FALSE(state.measurement_due(t0 + 1h));
  EXPECT_EQ(state.reading.measurements_started, 3u);

  // The same revision again changes nothing; a new one lets a check start at once.
  state.start_check(t0 + 4s);
  // Equal to the stored check, so neither the version nor the fingerprint moves, and the version
  // read below isn't disturbed by it.
  state.take_check(p, SoundCheck{}, t0 + 4s);
  EXPECT_FALSE(state.check_due(t0 + 4100ms));
  const std::uint64_t version = state.version;
  state.saw_snapshot(p, 4, t0 + 4100ms);
  EXPECT_EQ(state.version, version);
  EXPECT_FALSE(state.check_due(t0 + 4100ms));
  // The project is the same as in revision 4. The new number alone clears the time of the last
  // check, which lifts the 5 s wait.
  state.saw_snapshot(p, 5, t0 + 4100ms);
  EXPECT_TRUE(state.check_due(t0 + 4100ms));
}

TEST(SoundState, SilenceIsNothingWithoutMeasuring) {
  Project p = fixture();
  p.audioTracks[0].muted = true;
  SoundState state;
  state.saw_snapshot(p, 1, Instant{});
  // The check changes the fingerprint although it has heard nothing. Nothing is then stored again
  // under the new one; without that the silence would look out of date and be measured.
  state.take_check(p, SoundCheck{}, Instant{});
  EXPECT_EQ(state.reading.measured, Measured{Measured::Nothing{}});
  EXPECT_FALSE(state.measurement_due(Instant{} + 1h));
  EXPECT_EQ(state.reading.view(-14).describe(), "loudness=fresh - - [No sound]");
}

TEST(SoundState, CheckIntervalsAndWhatIsHeard) {
  const Project p = fixture();
  SoundState state;
  const Instant t0{};
  state.saw_snapshot(p, 1, t0);
  state.start_check(t0);
  SoundCheck busy;
  // One unmeasured file is enough to make the check busy, which picks the 0.7 s interval over the
  // 5 s one.
  busy.unmeasured = 1;
  EXPECT_FALSE(state.take_check(p, busy, t0));
  EXPECT_FALSE(state.check_due(t0 + 600ms));
  EXPECT_TRUE(state.check_due(t0 + 700ms)) << "busy: every 0.7 s";

  state.start_check(t0 + 1s);
  const std::uint64_t print = state.reading.wanted_fingerprint;
  // The check before had heard nothing and this one hears "voice med_v". That difference in the
  // finished work is what returns true.
  EXPECT_TRUE(state.take_check(p, ready_voice(), t0 + 1s)) << "a voice became ready";
  EXPECT_NE(state.reading.wanted_fingerprint, print);
  EXPECT_FALSE(state.check_due(t0 + 5900ms));
  // Counted from the start at 1 s: 1 + 5 = 6 s. The ready voice leaves nothing under way, so the
  // idle interval applies.
  EXPECT_TRUE(state.check_due(t0 + 6s)) << "idle: every 5 s";

  state.start_check(t0 + 6s);
  const std::uint64_t version = state.version;
  EXPECT_FALSE(state.take_check(p, ready_voice(), t0 + 6s)) << "the same check again";
  EXPECT_EQ(state.version, version);
  EXPECT_FALSE(state.check_running);
}

TEST(SoundCheck, BusyAndHeard) {
  auto job = [](std::optional<auphonic::AuphonicPhase> phase) {
    AuphonicCheck check;
    check.name = "v.wav";
    if (phase) {
      auphonic::AuphonicJob made;
      made.phase = *phase;
      check.state = auphonic_jobs::TargetState::of(made);
    } else {
      check.state = auphonic_jobs::TargetState::of(std::nullopt);
    }
    return check;
  };
  auto with_auphonic = [](AuphonicCheck c) {
    SoundCheck check;
    check.auphonic["med_v"] = std::move(c);
    return check;
  };
  // Both start as jobs not made yet and get their real state in the next two lines. Waiting for
  // consent or a key is not busy, so such a check repeats at the slow interval.
  AuphonicCheck consent = job(std::nullopt), key = job(std::nullopt);
  consent.state = auphonic_jobs::TargetState::consent();
  key.state = auphonic_jobs::TargetState::key();
  EXPECT_FALSE(with_auphonic(consent).busy());
  EXPECT_FALSE(with_auphonic(key).busy());
  EXPECT_TRUE(with_auphonic(job(std::nullopt)).busy()) << "a job not made yet";
  EXPECT_TRUE(with_auphonic(job(auphonic::AuphonicPhase::Created)).busy());
  EXPECT_FALSE(with_auphonic(job(auphonic::AuphonicPhase::Done)).busy());
  EXPECT_FALSE(with_auphonic(job(auphonic::AuphonicPhase::Cancelled)).busy());

  SoundCheck check = with_auphonic(job(auphonic::AuphonicPhase::Done));
  // Given out of order, with "a" failed. The list below has b and c sorted and leaves "a" out,
  // since a failed voice changes nothing that is heard. The auphonic entry says studioVoice
  // because the job keeps its default preset.
  check.voices = {{"b", VoiceStage::ready()}, {"a", VoiceStage::failed("no")}, {"c", VoiceStage::ready()}};
  check.dereverbs = {{"a", VoiceStage::ready()}};
  check.measured = {{"b", -20.0}};
  EXPECT_FALSE(check.busy());
  EXPECT_EQ(check.heard(),
            (std::vector<std::string>{"voice b", "voice c", "dereverb a", "auphonic med_v studioVoice", "measured b"}));
  check.dereverbs["d"] = VoiceStage::pending();
  EXPECT_TRUE(check.busy());
}

TEST(SoundState, Describe) {
  SoundState state;
  const std::string empty =
      "sound measures 0 voices 0 voices-ready 0 dereverbs 0 dereverbs-ready 0 dereverb-auto [] measured 0 unmeasured 0"
      " kit none from-kit false auphonic [] auphonic-allowed false auphonic-ask false denoise-model -";
  EXPECT_EQ(state.describe(), empty);

  SoundCheck check;
  check.voices = {{"a", VoiceStage::ready()}, {"b", VoiceStage::pending()}};
  check.dereverbs = {{"a", VoiceStage::ready()}};
  check.dereverb_notes = {{"a", {"a.wav", "gentle"}}, {"b", {"b.wav", "off"}}};
  check.measured = {{"a", -20.0}};
  check.unmeasured = 2;
  check.allowed = true;
  check.denoiser_missing = "The model isn't here. Put its files in its folder.";
  AuphonicCheck consent;
  consent.name = "a.wav";
  consent.state = auphonic_jobs::TargetState::consent();
  // Copied from `consent`, then given its own name, preset and state, so the dump shows two
  // entries that differ in all three parts.
  AuphonicCheck starting = consent;
  starting.name = "b.wav";
  starting.preset = auphonic::AuphonicPreset::Aligned;
  starting.state = auphonic_jobs::TargetState::of(std::nullopt);
  check.auphonic = {{"a", consent}, {"b", starting}};
  state.check = check;
  state.kit_voice = KitVoice{"Acme v3", "Acme", std::nullopt, true};
  state.ask = AuphonicAsk{};
  state.reading.measurements_started = 4;
  EXPECT_EQ(
      state.describe(),
      "sound measures 4 voices 2 voices-ready 1 dereverbs 1 dereverbs-ready 1 dereverb-auto [a.wav=gentle,b.wav=off]"
      " measured 1 unmeasured 2 kit \"Acme v3\" from-kit true auphonic [a.wav=studioVoice:consent,"
      "b.wav=aligned:starting] auphonic-allowed true auphonic-ask true denoise-model missing");
}

TEST(SoundState, FollowKitReadsOnlyWhenTheMarkerMoves) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sound_follow_kit";
  std::filesystem::create_directories(folder);
  Project p = fixture();
  SoundState state;
  // No marker is stored yet, so the first call counts as a change and raises the version even
  // though the project has no kit link.
  state.follow_kit(p, "one", folder);
  EXPECT_FALSE(state.kit_voice) << "no kit link";
  EXPECT_EQ(state.version, 1u);
  state.follow_kit(p, "one", folder);
  EXPECT_EQ(state.version, 1u) << "nothing moved";

  // A new project with the same (absent) link only works the flag out again.
  state.kit_voice = KitVoice{"Acme v3", "Acme", std::nullopt, true};
  state.follow_kit(p, "two", folder);
  EXPECT_EQ(state.version, 2u);
  ASSERT_TRUE(state.kit_voice);
  EXPECT_FALSE(state.kit_voice->follows_kit) << "the kit says nothing about the voice";

  // A link whose pinned copy can't be read clears the kit voice.
  p.metadata["nimbrello.kit"] = R"({"id":"kit_x","name":"Acme","version":3,"path":".kit/kit_x/3"})";
  state.follow_kit(p, "two", folder);
  EXPECT_FALSE(state.kit_voice);
  EXPECT_EQ(state.version, 3u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::sound_state_test
