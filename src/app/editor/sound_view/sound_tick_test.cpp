#include "app/editor/sound_view/sound_tick.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::editor::sound_view {
namespace {

using namespace std::chrono_literals;
using inspector::sound::Instant;
using inspector::sound::Measured;
using inspector::sound::SoundCheck;
using inspector::sound::SoundState;
using inspector::sound::VoiceStage;

// A Mic track playing a voice recording with sound; `silent` takes the sound out of the recording.
Project voice_project(bool silent) {
  using namespace test_timeline;
  Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {media_clip("c1", 0, 4, "med_v")})});
  p.media.push_back(MediaItem::with_id("med_v", "/media/v.wav", MediaKind::audio, MediaRole::other));
  for (MediaItem& item : p.media) item.hasAudio = !silent;
  return p;
}

struct Polled {
  std::vector<int> checks;    // when checks started, ms
  std::vector<int> measures;  // when measurements started, ms
  SoundState state;
};

// Polls every 50 ms up to `end`; each edit (at its ms) changes the clip's gain under a new revision. A
// started check lands in the same poll (busy while `busy`), a measurement too.
Polled run(bool silent, bool busy, const std::vector<int>& edits, int end) {
  Polled r;
  Project project = voice_project(silent);
  std::int64_t revision = 1;
  const Instant zero{};
  for (int ms = 0; ms <= end; ms += 50) {
    const Instant now = zero + std::chrono::milliseconds(ms);
    for (int edit : edits) {
      if (edit != ms) continue;
      ++revision;
      project.audioTracks[0].clips[0].audio = AudioProperties{};
      project.audioTracks[0].clips[0].audio->gainDB = -static_cast<double>(revision);
    }
    const TickStarts starts = sound_tick_step(r.state, project, revision, std::nullopt, now);
    if (starts.check) {
      r.checks.push_back(ms);
      SoundCheck check;
      check.voices["med_v"] = busy ? VoiceStage::pending() : VoiceStage::ready();
      r.state.take_check(project, check, now);
    }
    if (starts.measure) {
      r.measures.push_back(ms);
      r.state.measured(Measured{Measured::Sound{-16, std::nullopt}});
    }
  }
  return r;
}

TEST(SoundTick, ChecksAndMeasuresOnTheirOwnTimes) {
  struct Case {
    const char* what;
    bool silent;
    bool busy;
    std::vector<int> edits;
    int end;
    std::vector<int> checks;
    std::vector<int> measures;
  };
  const std::vector<Case> cases = {
      {"idle: a check every 5 s, the first measurement once the first check landed",
       false,
       false,
       {},
       10'500,
       {0, 5000, 10'000},
       {50}},
      {"busy: a check every 0.7 s", false, true, {}, 2200, {0, 700, 1400, 2100}, {50}},
      {"an edit checks in the same poll and measures 0.9 s later",
       false,
       false,
       {1000},
       7000,
       {0, 1000, 6000},
       {50, 1900}},
      {"three edits 0.5 s apart: one measurement, 0.9 s after the third",
       false,
       false,
       {1000, 1500, 2000},
       4000,
       {0, 1000, 1500, 2000},
       {50, 2900}},
      {"nothing plays: never measured", true, false, {1000}, 3000, {0, 1000}, {}},
  };
  for (const Case& c : cases) {
    const Polled r = run(c.silent, c.busy, c.edits, c.end);
    EXPECT_EQ(r.checks, c.checks) << c.what;
    EXPECT_EQ(r.measures, c.measures) << c.what;
    EXPECT_EQ(r.state.reading.measurements_started, c.measures.size()) << c.what;
  }
  const Polled silent = run(true, false, {}, 1000);
  ASSERT_TRUE(silent.state.reading.measured);
  EXPECT_EQ(*silent.state.reading.measured, Measured{Measured::Nothing{}});
}

TEST(SoundTick, OneOfEachKindAtATime) {
  const Project project = voice_project(false);
  SoundState state;
  const Instant zero{};
  EXPECT_EQ(sound_tick_step(state, project, 1, std::nullopt, zero), (TickStarts{true, false}));
  // While the check is out nothing starts, however long it takes and whatever changes.
  EXPECT_EQ(sound_tick_step(state, project, 1, std::nullopt, zero + 30s), (TickStarts{}));
  EXPECT_EQ(sound_tick_step(state, project, 2, std::nullopt, zero + 31s), (TickStarts{}));
  // It lands: the revision moved meanwhile, so the next check starts at once, with the first measurement.
  state.take_check(project, SoundCheck{}, zero + 31s);
  EXPECT_EQ(sound_tick_step(state, project, 2, std::nullopt, zero + 31s), (TickStarts{true, true}));
  EXPECT_EQ(sound_tick_step(state, project, 3, std::nullopt, zero + 40s), (TickStarts{}));
  EXPECT_EQ(state.reading.measurements_started, 1u);
  // A failed measurement is a result like any other: the same sound is not measured again.
  state.take_check(project, SoundCheck{}, zero + 40s);
  state.measured(Measured{Measured::Failed{"no engine"}});
  EXPECT_EQ(sound_tick_step(state, project, 3, std::nullopt, zero + 41s), (TickStarts{true, false}));
  EXPECT_EQ(state.reading.measurements_started, 1u);
}

}  // namespace
}  // namespace corvelin::app::editor::sound_view
