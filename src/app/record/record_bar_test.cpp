/*
 * Checks the record bar's plain values against tables of expected results. The button, switch,
 * clock, entrance, speed and play functions are called with literal inputs, so no recorder, helper
 * or window is needed. The functions return values without keeping state, which lets the rows run
 * in whatever order they are written. The exception is the play click, which also changes the
 * state handed to it, so its test looks at the message and the state afterwards. Labels and
 * tooltips are compared word for word, double spaces included, so a change of wording must be made
 * here too.
 */
#include "app/record/record_bar.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::app::record {
namespace {

namespace msg = ::corvelin::prompter;

TEST(RecordBar, TheRecordButtonFollowsThePhaseAndOnlyABlockingWarningStopsIt) {
  using Warnings = std::vector<std::pair<Level, std::string>>;
  // Two entries below the error level, so a check that merely asked whether the list is empty
  // would fail here.
  const Warnings advisory = {{Level::warning, "Less than an hour fits."}, {Level::warning, "No sound."}};
  Warnings blocking = advisory;
  // The error goes in last, behind both advisories, so looking at the first entry alone would miss
  // it.
  blocking.emplace_back(Level::error, "Recording destination is not writable.");
  EXPECT_TRUE(recording_allowed({}));
  EXPECT_TRUE(recording_allowed(advisory));
  EXPECT_FALSE(recording_allowed(blocking));

  struct Case {
    Phase phase;
    bool allowed;
    RecordFace face;
  };
  // The busy faces carry an empty tooltip, are not live and have no action, so a click while a
  // take starts, stops or lands runs nothing. Counting already offers stop, which is how a count
  // gets cancelled.
  const Case cases[] = {
      {Phase::idle, true, {"rec-record", "Record", "Record  Ctrl+Shift+R", false, true, false, BarAction::record}},
      {Phase::idle,
       false,
       {"rec-record", "Record", "Record can't start: see the line over the stage", false, false, false,
        BarAction::none}},
      {Phase::counting, true, {"rec-stop", "Stop", "Cancel the count  Esc", true, true, false, BarAction::stop}},
      // Whether recording is allowed matters only before a take.
      {Phase::counting, false, {"rec-stop", "Stop", "Cancel the count  Esc", true, true, false, BarAction::stop}},
      {Phase::starting, true, {"rec-busy", "Starting…", "", true, false, false, BarAction::none}},
      {Phase::rolling, false, {"rec-stop", "Stop", "Stop  Ctrl+Shift+R", true, true, true, BarAction::stop}},
      {Phase::stopping, true, {"rec-busy", "Finishing…", "", true, false, false, BarAction::none}},
      {Phase::landing, true, {"rec-busy", "Opening…", "", true, false, false, BarAction::none}},
  };
  // The whole face is compared at once through its defaulted equality, so a field added to
  // RecordFace is checked here as well. The phase number and the flag printed on failure tell
  // which row broke.
  for (const Case& c : cases) {
    EXPECT_EQ(record_face(c.phase, c.allowed), c.face) << static_cast<int>(c.phase) << " " << c.allowed;
  }
}

TEST(RecordBar, TheCountDownSwitchIsOnUntilStoredOffAndFlipsBothWays) {
  // An absent setting and a stored true must give the same face, tooltip included; only a stored
  // false turns the switch off.
  const std::pair<std::optional<bool>, CountdownSwitch> shown[] = {
      {std::nullopt, {true, "Count down 3-2-1 before recording: on"}},
      {true, {true, "Count down 3-2-1 before recording: on"}},
      {false, {false, "Count down 3-2-1 before recording: off"}},
  };
  for (const auto& [setting, face] : shown) EXPECT_EQ(countdown_switch(setting), face);
  // Absent stores off, the next click on.
  std::optional<bool> setting;
  // Each result is fed back in as the stored setting, as two clicks in a row would do: absent
  // becomes false, then false becomes true.
  setting = countdown_flipped(setting);
  EXPECT_EQ(setting, false);
  setting = countdown_flipped(setting);
  EXPECT_EQ(setting, true);
}

TEST(RecordBar, TheClockRunsOnlyWhileRolling) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fractions are cut, not rounded: 59.9 stays "0:59". Hours appear from 3600 on, without a
  // leading zero, and 3723.7 is 1 h, 2 min and 3 s, so "1:02:03". Negative, NaN and infinite times
  // fall back to "0:00".
  const std::pair<double, const char*> rolling[] = {
      {59.9, "0:59"},      {60, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},
      {3723.7, "1:02:03"}, {-4, "0:00"}, {nan, "0:00"},   {std::numeric_limits<double>::infinity(), "0:00"},
  };
  for (const auto& [seconds, text] : rolling) EXPECT_EQ(bar_clock(Phase::rolling, seconds), text) << seconds;
  EXPECT_EQ(bar_clock(Phase::rolling, std::nullopt), "0:00");
  // 125 seconds would read "2:05" while rolling, so "0:00" here shows that the phase decides and a
  // leftover time is ignored.
  for (const Phase phase : {Phase::idle, Phase::counting, Phase::starting, Phase::stopping, Phase::landing}) {
    EXPECT_EQ(bar_clock(phase, 125.0), "0:00") << static_cast<int>(phase);
  }
}

TEST(RecordBar, ToolsEnterOneAfterAnotherAndRiseUnlessMotionIsReduced) {
  // Retake, Pause, Chapter and Marker wait 0, 5, 10 and 15 % of the entrance.
  for (unsigned index = 0; index < 4; ++index) EXPECT_FLOAT_EQ(tool_delay(index), 0.05f * static_cast<float>(index));
  struct Case {
    unsigned index;
    float t;
    bool reduced;
    float opacity;
    float below;
  };
  // The expected values follow (t - delay) / (1 - delay), with the tool 8 px low at the start.
  // Index 3 waits 0.15, so at t = 0.575 it has done 0.425 / 0.85 = 0.5 of its rise and sits 4 px
  // low. Index 25 would wait 1.25, where that division no longer works, so it stays hidden until t
  // reaches 1.
  const Case cases[] = {
      {0, 0, false, 0, 8},
      {0, 0.5f, false, 0.5f, 4},
      {0, 1, false, 1, 0},
      {3, 0.15f, false, 0, 8},
      {3, 0.575f, false, 0.5f, 4},
      {3, 1, false, 1, 0},
      {2, 0.05f, false, 0, 8},     // before its delay it waits,
                                   // not below zero
      {1, 0.525f, true, 0.5f, 0},  // reduced motion: it fades in place
      {25, 0.5f, false, 0, 8},     // a delay past the whole entrance shows the tool at the end only
      {25, 1, false, 1, 0},
  };
  for (const Case& c : cases) {
    const ToolEntrance at = tool_entrance(c.index, c.t, c.reduced);
    // The comparison is by tolerance because the shares come out of float division and needn't hit
    // 0.5 exactly.
    EXPECT_NEAR(at.opacity, c.opacity, 1e-5) << c.index << " at " << c.t;
    EXPECT_NEAR(at.below, c.below, 1e-4) << c.index << " at " << c.t;
  }
}

TEST(RecordBar, TheSpeedButtonsStopAtTheLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double speed;
    bool slower;
    bool faster;
  };
  // The limits themselves count as reached: 0.25 has no slower and 10 no faster. A speed already
  // outside them can still move back in, so 0.1 allows faster and 12 allows slower. NaN disables
  // both.
  const Case cases[] = {{1, true, true},   {0.25, false, true}, {0.1, false, true}, {10, true, false},
                        {12, true, false}, {0.26, true, true},  {nan, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(slower_enabled(c.speed), c.slower) << c.speed;
    EXPECT_EQ(faster_enabled(c.speed), c.faster) << c.speed;
  }
}

// Sets just the two fields the play button tests care about; the rest of the state keeps its
// defaults.
msg::PrompterState reported(bool playing, std::optional<std::int64_t> countdown) {
  msg::PrompterState state;
  state.is_playing = playing;
  state.countdown = countdown;
  return state;
}

TEST(RecordBar, ThePlayButtonsFirstApplyingTooltip) {
  using V = msg::VoiceSyncState;
  struct Case {
    const char* name;
    PlayFacts facts;
    PlayButton button;
  };
  // Order matters where several reasons apply: a running count beats Voice Follow, so it can still
  // be cancelled while the voice is holding. Tracking and listening disable the button, while
  // ready and lost leave it usable. The pause icon goes with playing or counting, even when the
  // button is disabled, as in the tracking row.
  const Case cases[] = {
      {"no report yet", {std::nullopt, true, true, V::off}, {false, true, "Play the prompter"}},
      {"paused", {reported(false, std::nullopt), true, true, V::ready}, {false, true, "Play the prompter"}},
      {"playing", {reported(true, std::nullopt), true, true, V::off}, {true, true, "Pause the prompter"}},
      {"the helper counts", {reported(false, 2), true, true, V::off}, {true, true, "Cancel the prompter's count (2)"}},
      {"no script",
       {std::nullopt, false, true, V::off},
       {false, false, "Turn the prompter on and choose a script to play it"}},
      {"no helper",
       {reported(false, std::nullopt), true, false, V::off},
       {false, false, "Turn the prompter on and choose a script to play it"}},
      {"voice tracking",
       {reported(true, std::nullopt), true, true, V::tracking},
       {true, false, "Voice Follow is driving the scroll"}},
      {"voice listening",
       {std::nullopt, true, true, V::listening},
       {false, false, "Voice Follow is driving the scroll"}},
      {"voice holding, the count can still be cancelled",
       {reported(false, 3), true, true, V::holding},
       {true, true, "Cancel the prompter's count (3)"}},
      {"voice lost no longer drives",
       {reported(false, std::nullopt), true, true, V::lost},
       {false, true, "Play the prompter"}},
  };
  for (const Case& c : cases) EXPECT_EQ(play_button(c.facts), c.button) << c.name;
}

TEST(RecordBar, APlayClickBeforeTheFirstReportOnlyAsksToPlay) {
  std::optional<msg::PrompterState> none;
  // Without a report there is nothing to adjust, and the click must not invent a state, so the
  // optional stays empty.
  EXPECT_EQ(play_click(none), msg::ToPrompter{msg::ToPrompter::Play{}});
  EXPECT_FALSE(none.has_value());

  struct Case {
    msg::PrompterState before;
    msg::ToPrompter sent;
    bool playing_after;
  };
  // A running count is treated like playing: the click sends Pause and leaves the prompter stopped
  // with the count gone.
  const Case cases[] = {
      {reported(false, std::nullopt), {msg::ToPrompter::Play{}}, true},
      {reported(true, std::nullopt), {msg::ToPrompter::Pause{}}, false},
      {reported(false, 2), {msg::ToPrompter::Pause{}}, false},
  };
  for (const Case& c : cases) {
    // play_click writes through its reference, so each row works on its own copy.
    std::optional<msg::PrompterState> state = c.before;
    EXPECT_EQ(play_click(state), c.sent);
    // Stops the test here if the state was dropped, before the lines below read through it.
    ASSERT_TRUE(state);
    EXPECT_EQ(state->is_playing, c.playing_after);
    EXPECT_FALSE(state->countdown.has_value());
  }
}

}  // namespace
}  // namespace corvelin::app::record
