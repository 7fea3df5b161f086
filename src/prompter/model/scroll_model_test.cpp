/*
 * Plays scripted timelines against the prompter's scroll model and checks what it reports. Small
 * builders wrap the messages; run_timeline hands them, layouts, steps and wheel movements to one
 * model in order and reads the state after each. Time is a plain number passed in by the test, so
 * nothing here waits or reads a clock. The two later tests drive the model directly, since they
 * need a word map, which a beat cannot carry.
 */
#include "prompter/model/scroll_model.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace corvelin::prompter {
namespace {

// One moment of a timeline: something happens at `at` seconds, then the expectations that are given hold
// for the model and its report at that time.
struct Step {};
struct ScrollBy {
  // Taken away from the offset, so a negative delta moves the text on: -100 takes the offset from
  // 0 to 100, and 500 after that ends at 0, not at -400.
  double delta = 0;
};
using Happening = std::variant<ToPrompter, ScrollLayout, Step, ScrollBy>;

// A field left empty is not checked. Nothing carries over: a value that must still hold at a later
// beat has to be given again there.
struct Expect {
  std::optional<double> offset{};
  std::optional<bool> playing{};
  std::optional<std::optional<std::int64_t>> countdown{};  // the outer optional: checked at all
  std::optional<double> elapsed{};
  std::optional<std::int64_t> chapter{};
  std::optional<std::uint64_t> revision{};
  std::optional<std::uint64_t> generation{};
  std::optional<double> wpm{};
  std::optional<double> progress{};
};

struct Beat {
  double at = 0;
  Happening what;
  Expect expect{};
};

ToPrompter script(std::vector<std::string> chapters, bool keep = false) {
  return ToPrompter{ToPrompter::Script{std::move(chapters), keep}};
}
ToPrompter play() { return ToPrompter{ToPrompter::Play{}}; }
ToPrompter pause() { return ToPrompter{ToPrompter::Pause{}}; }
ToPrompter seek(double f) { return ToPrompter{ToPrompter::Seek{f}}; }
ToPrompter chapter(std::size_t i) { return ToPrompter{ToPrompter::Chapter{i}}; }
// Differs from the default look, which draws at 32.
ToPrompter look(bool countdown, double font = 48) {
  PrompterLook l;
  // Going from 32 to 48 is what raises the generation to 1 in the timeline about looks; changing
  // the count-down flag alone leaves it there, and 40 raises it to 2.
  l.fontSize = font;
  return ToPrompter{ToPrompter::Look{l, countdown}};
}
ToPrompter voice(bool on) { return ToPrompter{ToPrompter::Voice{on, VoiceSyncState::tracking, 0.8, true}}; }
ToPrompter voice_target(std::int64_t word) { return ToPrompter{ToPrompter::VoiceTarget{word, word}}; }
ScrollLayout layout(std::vector<double> tops, double content, double viewport) {
  return ScrollLayout{std::move(tops), content, viewport};
}

void run_timeline(PrompterModel& model, const std::vector<Beat>& beats) {
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const Beat& beat = beats[i];
    SCOPED_TRACE("beat " + std::to_string(i) + " at " + std::to_string(beat.at));
    std::visit(
        [&](const auto& what) {
          using T = std::decay_t<decltype(what)>;
          // The happening's type selects its branch at compile time; the others are discarded, as
          // their calls would not all accept that type. A new alternative of Happening without a
          // branch here would compile and do nothing.
          if constexpr (std::is_same_v<T, ToPrompter>) model.apply(what, beat.at);
          if constexpr (std::is_same_v<T, ScrollLayout>) model.update_layout(what);
          if constexpr (std::is_same_v<T, Step>) model.step(beat.at);
          if constexpr (std::is_same_v<T, ScrollBy>) model.scroll_by(what.delta);
        },
        beat.what);
    const auto report = model.state(beat.at);
    const PrompterState& s = std::get<FromPrompter::State>(report.value).state;
    const Expect& e = beat.expect;
    // Offset, elapsed time and progress come from tenths, which binary floating point cannot hold
    // exactly, hence the tolerance. EXPECT lets the later beats run after a failure.
    if (e.offset) {
      EXPECT_NEAR(s.offset, *e.offset, 1e-9);
    }
    if (e.playing) {
      EXPECT_EQ(s.is_playing, *e.playing);
    }
    if (e.countdown) {
      EXPECT_EQ(s.countdown, *e.countdown);
    }
    if (e.elapsed) {
      EXPECT_NEAR(s.elapsed, *e.elapsed, 1e-9);
    }
    if (e.chapter) {
      EXPECT_EQ(s.chapter, *e.chapter);
    }
    if (e.revision) {
      EXPECT_EQ(s.position_revision, *e.revision);
    }
    if (e.generation) {
      EXPECT_EQ(model.generation, *e.generation);
    }
    if (e.wpm) {
      EXPECT_EQ(s.wpm, *e.wpm);
    }
    if (e.progress) {
      EXPECT_NEAR(s.progress, *e.progress, 1e-9);
    }
  }
}

// Typed as the inner optional: a bare std::nullopt given to Expect::countdown would empty the
// outer one, and the check for an absent count-down would be skipped.
const std::optional<std::int64_t> kNoCountdown = std::nullopt;

TEST(PrompterModelTimeline, ScriptedTimelines) {
  const ScrollLayout tall = layout({0}, 2000, 600);  // max scroll 1400
  std::vector<Beat> wpm_beats = {
      {0, script({std::string(599, 'w') + " end"})}, {0, look(false)}, {0, tall}, {0, play()}, {0, Step{}}};
  // Words: "www…" and "end", two words; pace 60 points a second stepped every 0.1 s.
  for (int tenth = 1; tenth <= 60; ++tenth) {
    // The steps come a tenth apart because a gap as long as 0.6 s moves nothing, as another
    // timeline checks. Sixty of them at 6 points each bring the offset to 360.
    Expect e;
    if (tenth == 49) e.wpm = 0;  // 4.9 s: still within the first five seconds
    if (tenth == 60) e.wpm = 5;  // 360 / 1400 of 2 words over a tenth of a minute: 5.14…, truncated
    wpm_beats.push_back({tenth / 10.0, Step{}, e});
  }

  // In the chapter jump the tops are 100, 500 and 900 and the furthest scroll is 1200 - 600 = 600,
  // so chapter 2 lands at 600 instead of 900, and the report then names chapter 1, the last whose
  // top has been reached. Where a script is replaced during play, elapsed is 2 at second 2
  // although no step ran: it follows the times passed in, not the number of steps.
  struct Timeline {
    const char* name;
    std::vector<Beat> beats;
  } timelines[] = {
      {"count-down 3, 2, 1, then playing 3 s after the message",
       {{0, script({"one two three"})},
        {0, tall},
        {0, play(), {.playing = false, .countdown = 3}},
        {0, Step{}, {.countdown = 3}},
        {0.5, Step{}, {.countdown = 3}},
        {1.0, Step{}, {.countdown = 2}},
        {2.0, Step{}, {.countdown = 1}},
        {3.0, Step{}, {.offset = 0, .playing = true, .countdown = kNoCountdown, .elapsed = 0}},
        {3.1, Step{}, {.offset = 6}},  // 0.1 s at 60 points a second
        {4.0, Step{}, {.elapsed = 1.0}}}},
      {"a seek before the layout waits for it, and play from there starts at once",
       {{0, script({"a b"})},
        {0, seek(0.5), {.offset = 0}},
        {0, tall, {.offset = 700, .revision = 0}},
        {1, play(), {.playing = true, .countdown = kNoCountdown}}}},
      {"play after a seek still pending skips the count-down",
       {{0, script({"a b"})}, {0, tall}, {0, seek(0.5)}, {0, play(), {.playing = true, .countdown = kNoCountdown}}}},
      {"a chapter jump waits for its layout and then lands on the chapter's top, clamped",
       {{0, script({"a", "b", "c"})},
        {0, chapter(2), {.chapter = 2, .revision = 0}},
        {0, Step{}},
        {0.1, Step{}, {.offset = 0, .revision = 0}},
        {0.1, layout({100, 500, 900}, 1200, 600), {.offset = 0, .chapter = 2}},
        {0.2, Step{}, {.offset = 600, .chapter = 1, .revision = 1}},
        {0.3, Step{}, {.offset = 600, .revision = 1}}}},
      {"a step after a gap of 0.6 s moves nothing",
       {{0, script({"a"})},
        {0, look(false)},
        {0, tall},
        {0, play(), {.playing = true}},
        {0, Step{}},
        {0.6, Step{}, {.offset = 0}},
        {0.7, Step{}, {.offset = 6}}}},
      {"pause during the count-down stops it and adds nothing to elapsed",
       {{0, script({"a"})},
        {0, tall},
        {0, play(), {.countdown = 3}},
        {0, Step{}},
        {0.5, pause(), {.playing = false, .countdown = kNoCountdown, .elapsed = 0}},
        {1.5, Step{}, {.playing = false, .countdown = kNoCountdown}},
        {5, Step{}, {.elapsed = 0}}}},
      {"the same look twice lays out once; another look lays out again",
       {{0, look(true), {.generation = 1}},
        {0, look(false), {.generation = 1}},
        {0, look(false, 40), {.generation = 2}}}},
      {"keepPlace to a shorter script keeps the offset and lowers the chapter",
       {{0, script({"a", "b", "c"})},
        {0, layout({0, 400, 800}, 2000, 600)},
        {0, chapter(2)},
        {0, Step{}},
        {0.1, Step{}, {.offset = 800, .chapter = 2, .revision = 1}},
        {0.2, script({"a", "b"}, true), {.offset = 800, .chapter = 1, .revision = 1}}}},
      {"keepPlace on an empty model is a new script",
       {{0, script({"a"}, true), {.offset = 0, .chapter = 0, .revision = 0, .generation = 1}}}},
      {"an empty script resets elapsed and the position; a new one keeps elapsed",
       {{0, script({"a"})},
        {0, look(false)},
        {0, tall},
        {0, play()},
        {2, script({"b"}), {.playing = false, .elapsed = 2, .revision = 0}},
        {3, play()},
        {4, script({}), {.offset = 0, .playing = false, .elapsed = 0, .revision = 1}}}},
      {"wpm stays 0 during the first five seconds of play", wpm_beats},
      {"wheel scrolling moves a stopped text and counts as a jump, never a playing one",
       {{0, script({"a"})},
        {0, look(false)},
        {0, tall},
        {0, ScrollBy{-100}, {.offset = 100, .revision = 1}},
        {0, ScrollBy{500}, {.offset = 0, .revision = 2}},
        {0, ScrollBy{0}, {.offset = 0, .revision = 2}},
        {0, play()},
        {0, ScrollBy{-100}, {.offset = 0, .revision = 2}}}},
      {"reset goes back to the top and stops",
       {{0, script({"a"})},
        {0, look(false)},
        {0, tall},
        {0, seek(1)},
        {0, Step{}},
        {0.1, Step{}, {.offset = 1400, .revision = 1, .progress = 1}},
        {0.1, play()},
        {0.2, ToPrompter{ToPrompter::Reset{}}, {.offset = 0, .playing = false, .elapsed = 0, .revision = 2}}}},
  };
  for (const auto& timeline : timelines) {
    SCOPED_TRACE(timeline.name);
    // A fresh model for each timeline, since the expected revisions and generations count from 0.
    PrompterModel model = PrompterModel::defaults();
    run_timeline(model, timeline.beats);
  }
}

TEST(PrompterModelVoice, TargetsOnlyWhileOnAndTheKernelStartsAtTheOffset) {
  PrompterModel model;
  model.apply(script({"one two three four"}), 0);
  model.update_layout(layout({0}, 2000, 600));
  // Words 0 and 1 share the first line. pre_scrolled_y gives 0, 500, 544 and 544 for the four: for
  // word 1 the next word's 500 wins over its own 0.
  model.set_word_map(PrompterWordMap::create({{0, 3, 0, 44}, {4, 7, 0, 44}, {8, 13, 500, 44}, {14, 18, 544, 44}}));
  model.apply(seek(0.5), 0);
  // The seek stays pending until the model is stepped. Half of 2000 - 600 is 700, and the checks
  // below all start from that offset, hence the ASSERT.
  model.step(0);
  model.step(0.1);
  ASSERT_EQ(model.offset, 700);

  model.apply(voice_target(2), 0.1);
  EXPECT_FALSE(model.voice_target);  // voice follow is off

  model.apply(voice(true), 0.1);
  EXPECT_EQ(model.kernel.y, 700);
  EXPECT_EQ(model.kernel.phase, ScrollPhase::idle);
  model.apply(voice_target(-1), 0.1);
  EXPECT_FALSE(model.voice_target);
  model.apply(voice_target(99), 0.1);  // past the word map: no target, the text glides to rest
  EXPECT_FALSE(model.step(0.2));
  EXPECT_EQ(model.offset, 700);

  model.apply(voice_target(1), 0.2);  // the next word starts a lower line: its y, 500, is the target
  for (int i = 3; i < 40; ++i) model.step(i / 10.0);
  EXPECT_NEAR(model.offset, 500, 6);  // within the settling distance
  const PrompterState s = std::get<FromPrompter::State>(model.state(4).value).state;
  // An offset from 500 up to 506 gives index 2: word_at takes the last y that is not above it, and
  // 544 is.
  EXPECT_EQ(s.word, 2);

  model.apply(voice(false), 4);
  EXPECT_FALSE(model.voice_target);
  EXPECT_FALSE(model.voice_spoken);
}

TEST(PrompterModelReport, OptionalKeysAppearOnlyWhenTheyApply) {
  PrompterModel model;
  auto state = [&](double now) { return std::get<FromPrompter::State>(model.state(now).value).state; };
  PrompterState empty = state(0);
  EXPECT_FALSE(empty.chapter);
  EXPECT_FALSE(empty.word);
  EXPECT_FALSE(empty.look);
  EXPECT_FALSE(empty.countdown);
  EXPECT_EQ(empty.progress, 0);  // no layout: nothing divided by zero

  model.apply(look(true), 0);
  model.apply(script({"a b", "c"}), 0);
  // The furthest scroll is 1000 - 400 = 600, so the seek to one half lands on 300, exactly the top
  // of chapter 1 and the y of word 2; a top just reached counts.
  model.update_layout(layout({0, 300}, 1000, 400));
  // The ranges count bytes in the chapters joined by a line feed, so the "c" after "a b" starts at
  // 4.
  model.set_word_map(PrompterWordMap::create({{0, 1, 0, 44}, {2, 3, 0, 44}, {4, 5, 300, 44}}));
  model.apply(ToPrompter{ToPrompter::Elapsed{30}}, 0);
  model.apply(seek(0.5), 0);
  model.step(0);
  model.step(0.1);
  const PrompterState s = state(0.1);
  EXPECT_EQ(s.chapter, 1);
  EXPECT_EQ(s.word, 2);
  EXPECT_EQ(s.look, look_digest(std::get<ToPrompter::Look>(look(true).value).look, true));
  EXPECT_EQ(s.progress, 0.5);
  EXPECT_EQ(s.remaining, 30);  // 30 s for the first half: 30 more
  EXPECT_EQ(s.wpm, 3);         // half of 3 words in half a minute
  EXPECT_EQ(s.words, 3u);
  EXPECT_EQ(s.chapters, 2u);
  // The look, the script, the elapsed time and the seek make four; the layout, the word map and
  // the steps do not count.
  EXPECT_EQ(s.applied, 4u);
}

}  // namespace
}  // namespace corvelin::prompter
