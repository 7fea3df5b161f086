/*
 * Runs the poll's steps against a double whose neighbours are plain fields, so no recorder, helper
 * process or speech model is needed. A test sets the fields, calls `poll()`, and checks three
 * things: whether a redraw was asked for, what was printed to stderr, and which calls the double
 * wrote down in its vectors and counters. What the steps remember lives in the double's `ui` and
 * `throttle`, so it carries over from one poll to the next. Repeated polls on one double are
 * therefore deliberate, and their order matters.
 */
#include "app/editor/poll_recording.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/editor/editor.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using corvelin::prompter::LinkEvent;
using corvelin::prompter::PrompterState;
using corvelin::prompter::ToPrompter;
using corvelin::prompter::VoiceSyncState;
using corvelin::record::TakeEvent;
namespace take_event = corvelin::record::take_event;

prompter::PrompterScript script(std::string id, std::vector<std::string> chapters = {"One", "Two"}) {
  return {std::move(id), std::move(chapters)};
}

// Word and revision are set separately because the steps treat them differently: only a new
// revision counts as the prompter being moved by hand. The fixed progress is the 0.25 that the
// take's readings and the trace lines below expect.
PrompterState reported(std::optional<std::int64_t> word, std::uint64_t revision = 0) {
  PrompterState state;
  state.word = word;
  state.position_revision = revision;
  state.progress = 0.25;
  return state;
}

// Every neighbour of the steps, as plain values the tests set and read.
struct FakeSteps final : TakeAndPrompter {
  prompter::PrompterUi ui;
  Throttle throttle;
  Instant clock{};

  // Cleared by `take_ended`, which is how the next poll finds no take to look at.
  bool has_recorder = false;
  std::vector<TakeEvent> queued;
  std::optional<corvelin::record::TakeEnd> end;
  // Put into `queued` by `take_try_end` as it reports the end. They stand for events that arrive
  // after the poll has already read the take's queue, and are lost unless it reads the queue a
  // second time.
  std::vector<TakeEvent> arriving_with_end;
  std::optional<double> elapsed;
  bool paused = false;
  std::vector<std::vector<TakeEvent>> heard;
  std::size_t notices = 0;
  std::vector<std::int64_t> take_chapters;
  std::vector<corvelin::record::PrompterReading> readings;
  std::vector<std::optional<format::Script>> take_scripts;
  std::optional<format::Script> chosen;
  int ended = 0;
  bool roll = false;
  bool room_shown = false;
  bool top = false;

  bool running = false;
  std::vector<LinkEvent> link;
  // Makes the helper stop while its events are being read, so a poll sees it running before the
  // batch and gone after it.
  bool stop_after_batch = false;
  std::vector<ToPrompter> sent;
  std::vector<std::optional<prompter::PrompterScript>> helper_scripts;
  std::optional<prompter::PrompterScript> shown_script;
  // The floating frame as it stood at each save. Two saves in one poll can then be told from a
  // single save of the last frame.
  std::vector<std::optional<corvelin::prompter::Frame>> saved_frames;
  int stops = 0;

  bool live = false;
  int syncs = 0;
  int video_taps = 0;
  int kept_nothing = 0;
  struct KeepOutStart {
    std::uint32_t window;
    bool has_window;
    bool hide_own;
    friend bool operator==(const KeepOutStart&, const KeepOutStart&) = default;
  };
  std::vector<KeepOutStart> keep_outs;

  int model_checks = 0;
  bool mic = false;
  bool engine = false;
  std::vector<std::optional<std::int64_t>> engine_starts;
  std::vector<bool> links;  // each voice_set_link: whether a link was given
  std::vector<prompter::VoiceCommand> commands;
  int taps_connected = 0;
  int engine_stops = 0;
  VoiceSyncState state = VoiceSyncState::listening;
  double confidence = 0;
  double wall = 1'700'000'000.25;
  std::optional<double> reading;

  prompter::PrompterUi& prompter() override { return ui; }
  Throttle& take_redraw() override { return throttle; }
  Instant now() override { return clock; }

  bool recording() override { return has_recorder; }
  // Leaves the queue empty, so a second read in the same poll returns only what came in between.
  std::vector<TakeEvent> take_events() override { return std::exchange(queued, {}); }
  std::optional<double> take_elapsed() override { return elapsed; }
  // `end` is not cleared here, so asking again would report the same end again. A take ends once
  // only because `take_ended` clears `has_recorder` and later polls stop asking.
  std::optional<corvelin::record::TakeEnd> take_try_end() override {
    if (end) queued.insert(queued.end(), arriving_with_end.begin(), arriving_with_end.end());
    return end;
  }
  bool take_paused() override { return paused; }
  void take_chapter(std::int64_t chapter) override { take_chapters.push_back(chapter); }
  void take_prompter(const corvelin::record::PrompterReading& r) override { readings.push_back(r); }
  void take_script(std::optional<format::Script> s) override { take_scripts.push_back(std::move(s)); }
  std::optional<format::Script> chosen_script() override { return chosen; }
  // Each warning becomes a notice, as the room hears them.
  void record_hear(std::vector<TakeEvent> events, std::optional<double>) override {
    // Counts before the events are moved into `heard` below. The `bool` adds 1 for a warning and 0
    // for anything else.
    for (const TakeEvent& event : events) notices += std::holds_alternative<take_event::Warning>(event);
    heard.push_back(std::move(events));
  }
  std::size_t room_notices() override { return notices; }
  void take_ended(corvelin::record::TakeEnd) override {
    has_recorder = false;
    ++ended;
  }
  bool rolling() override { return roll; }
  bool recording_room_shown() override { return room_shown; }
  bool on_top() override { return top; }

  bool helper_running() override { return running; }
  std::vector<LinkEvent> prompter_events() override {
    if (stop_after_batch) running = false;  // as the room does after GaveUp or CouldNotStart
    return std::exchange(link, {});
  }
  void prompter_stop() override {
    running = false;
    ++stops;
  }
  void prompter_send(const ToPrompter& message) override { sent.push_back(message); }
  void prompter_set_script(const std::optional<prompter::PrompterScript>& s) override { helper_scripts.push_back(s); }
  // A link is present but holds null, which is enough here because `voice_set_link` only notes
  // whether it was given one.
  std::optional<corvelin::prompter::LinkSender> prompter_sender() override {
    return corvelin::prompter::LinkSender(nullptr);
  }
  std::optional<prompter::PrompterScript> prompter_script() override { return shown_script; }
  void save_prompter_settings() override { saved_frames.push_back(ui.settings.floating_frame); }

  bool has_live_capture() override { return live; }
  void live_sync() override { ++syncs; }
  void video_tap() override { ++video_taps; }
  void keep_out_nothing() override { ++kept_nothing; }
  void start_keep_out(std::uint32_t window, bool has_window, bool hide_own) override {
    keep_outs.push_back({window, has_window, hide_own});
  }

  void start_model_check() override { ++model_checks; }
  bool room_mic_open() override { return mic; }
  bool voice_running() override { return engine; }
  // Keeps only the word the engine starts from. Setting `engine` at once matters because later
  // steps in the same poll ask `voice_running`.
  void voice_start(const corvelin::voice::VoiceSyncTuning&, std::optional<prompter::PrompterScript>,
                   std::optional<std::int64_t> word) override {
    engine = true;
    engine_starts.push_back(word);
  }
  void voice_set_link(std::optional<corvelin::prompter::LinkSender> l) override { links.push_back(l.has_value()); }
  void voice_command(prompter::VoiceCommand command) override { commands.push_back(std::move(command)); }
  void voice_connect_tap() override { ++taps_connected; }
  void voice_stop() override {
    engine = false;
    ++engine_stops;
  }
  VoiceSyncState voice_state() override { return state; }
  double voice_confidence() override { return confidence; }
  double wall_seconds() override { return wall; }
  std::optional<double> reading_seconds() override { return reading; }

  // One poll: whether it asked for a redraw, and what it printed.
  struct Polled {
    bool redraw;
    std::string printed;
  };
  // The `Redraw` is new each time, so `asked` speaks for this poll alone. GoogleTest allows one
  // stderr capture at a time, so each capture must be ended by `GetCapturedStderr` before another
  // poll begins.
  Polled poll() {
    Redraw redraw;
    ::testing::internal::CaptureStderr();
    poll_take_and_prompter(*this, redraw);
    return {redraw.asked, ::testing::internal::GetCapturedStderr()};
  }
  // Voice follow switched on with the model installed, the helper running, a script and a microphone.
  void ready_to_follow() {
    ui.voice.on = true;
    ui.voice.model = prompter::VoiceModel::installed;
    running = true;
    shown_script = script("s1");
    mic = true;
  }
  // Picks out the status messages, since `sent` also holds other kinds such as `Show` and
  // `VoiceTarget`.
  std::vector<ToPrompter::Voice> voice_messages() const {
    std::vector<ToPrompter::Voice> out;
    for (const ToPrompter& m : sent) {
      if (const auto* v = std::get_if<ToPrompter::Voice>(&m.value)) out.push_back(*v);
    }
    return out;
  }
  std::vector<std::int64_t> manual_words() const {
    std::vector<std::int64_t> out;
    for (const auto& c : commands) {
      if (const auto* m = std::get_if<prompter::VoiceCommand::Manual>(&c.value)) out.push_back(m->word);
    }
    return out;
  }
};

TakeEvent warning(std::string sentence) { return take_event::Warning{std::move(sentence)}; }

// The first read hands over the pause and resume. Asking for the end then queues the warning, and
// a second read hears it before the take is dropped. The warning raises the notices from 0 to 1,
// yet this poll still asks for no redraw. `end` stays set for the second poll, which must ignore
// it because no recorder is left.
TEST(PollTake, ATakeThatEndsBetweenPollsIsHeardBeforeAndAfterItsEndAndEndsOnce) {
  FakeSteps s;
  s.has_recorder = true;
  s.queued = {take_event::Paused{}, take_event::Resumed{}};
  s.end = corvelin::record::TakeEnd{};
  s.arriving_with_end = {warning("disk nearly full")};
  const auto polled = s.poll();
  ASSERT_EQ(s.heard.size(), 2u);
  EXPECT_EQ(s.heard[0], (std::vector<TakeEvent>{take_event::Paused{}, take_event::Resumed{}}));
  EXPECT_EQ(s.heard[1], (std::vector<TakeEvent>{warning("disk nearly full")}));
  EXPECT_EQ(s.ended, 1);
  EXPECT_FALSE(s.has_recorder);
  EXPECT_FALSE(polled.redraw) << "the take-end task redraws when it brings the take in";
  s.poll();
  EXPECT_EQ(s.ended, 1);
  EXPECT_EQ(s.heard.size(), 2u);
}

TEST(PollTake, ARollingTakeRedrawsAtMostEveryQuarterSecondAndOnNewNotices) {
  FakeSteps s;
  s.has_recorder = true;
  const Instant start{1s};
  // The rows share one double and build on each other. The first redraw, at 0 ns, starts the
  // quarter second, so 249,999,999 ns is too early and 250,000,000 ns is due. The warning's redraw
  // in between does not restart that count, or the row 1 ns later would be false. The next due
  // time is counted from 250,000,000 ns, which gives 500,000,000 ns.
  struct Case {
    std::chrono::nanoseconds after_start;
    std::vector<TakeEvent> events;
    bool redraw;
  } cases[] = {
      {0ns, {}, true},  // never redrawn before
      {1ns, {}, false},
      {249'999'999ns, {}, false},
      {249'999'999ns, {warning("mic quiet")}, true},  // a new notice redraws whatever the time
      {250'000'000ns, {take_event::Paused{}}, true},  // events that add no notice: the clock's redraw
      {250'000'001ns, {}, false},
      {500'000'000ns, {}, true},
  };
  for (const Case& c : cases) {
    s.clock = start + c.after_start;
    s.queued = c.events;
    EXPECT_EQ(s.poll().redraw, c.redraw) << c.after_start.count();
  }
  EXPECT_EQ(s.ended, 0);
}

// Both moves must be saved, in order, with the last one left in the settings. Only `Up` and `Down`
// are printed; `Moved` and `State` pass silently.
TEST(PollPrompterLink, MovesAreEachSavedAndAnUpResetsWhatTheHelperWasTold) {
  FakeSteps s;
  s.running = true;
  // Filled in beforehand so that the reset by `Up` can be seen. Voice follow is off in this test,
  // so no later step of the same poll fills it again.
  s.ui.voice.sent = prompter::VoiceSent{VoiceSyncState::ready, 10, true};
  s.ui.voice.position_known = true;
  s.link = {{LinkEvent::Moved{{1, 2, 3, 4}}},
            {LinkEvent::State{}},
            {LinkEvent::Moved{{5, 6, 7, 8}}},
            {LinkEvent::Up{2, 77, 9, false, std::nullopt}},
            {LinkEvent::Down{2, 77, "exited with 1", true}}};
  const auto polled = s.poll();
  EXPECT_EQ(s.saved_frames, (std::vector<std::optional<corvelin::prompter::Frame>>{
                                corvelin::prompter::Frame{1, 2, 3, 4}, corvelin::prompter::Frame{5, 6, 7, 8}}));
  EXPECT_EQ(s.ui.settings.floating_frame, (corvelin::prompter::Frame{5, 6, 7, 8}));
  EXPECT_FALSE(s.ui.voice.sent);
  EXPECT_FALSE(s.ui.voice.position_known);
  EXPECT_TRUE(polled.redraw);
  EXPECT_EQ(polled.printed,
            "corvelin-app: prompter: Up { launch: 2, pid: 77, window: Some(9), excluded_by_self: false, video: None }\n"
            "corvelin-app: prompter: Down { launch: 2, pid: 77, status: \"exited with 1\", relaunching: true }\n");

  // State reports alone ask for no redraw.
  s.link = {{LinkEvent::State{}}};
  EXPECT_FALSE(s.poll().redraw);
}

// Everything is ready for the engine to start and a window is waiting, so each empty list or zero
// count below shows a step that was skipped. With no live capture, the keep-out step would have
// cleared the pending window and sent `Show`.
TEST(PollPrompterLink, ClosedDropsTheRestOfTheBatchAndTheStepsAfterIt) {
  FakeSteps s;
  s.ready_to_follow();
  s.ui.voice.sent = prompter::VoiceSent{VoiceSyncState::ready, 0, true};
  // Set by hand, because the double passes the `Window` event on without touching the room's
  // state.
  s.ui.room.pending_keep_out = 5;
  s.link = {{LinkEvent::Window{5}}, {LinkEvent::Closed{}}, {LinkEvent::Up{3, 1, 6, false, std::nullopt}}};
  const auto polled = s.poll();
  EXPECT_EQ(polled.printed, "corvelin-app: prompter: Window(5)\ncorvelin-app: the prompter is off\n");
  EXPECT_TRUE(polled.redraw);
  EXPECT_EQ(s.stops, 1);
  EXPECT_EQ(s.kept_nothing, 1);
  EXPECT_EQ(s.syncs, 1);
  EXPECT_TRUE(s.ui.voice.sent) << "the Up after Closed was dropped";
  EXPECT_EQ(s.video_taps, 0);
  EXPECT_EQ(s.ui.room.pending_keep_out, 5) << "the keep-out step did not run";
  EXPECT_TRUE(s.engine_starts.empty());
  EXPECT_TRUE(s.sent.empty());
}

// The keep-out is dropped on the change from running to stopped within one poll, not on finding
// the helper stopped. The second poll sees that change; the third finds the helper already gone
// and must not repeat it. The video tap still runs in the poll where the helper gave up, unlike
// after `Closed`.
TEST(PollPrompterLink, AHelperThatEndedByItselfKeepsNothingOutAndTheVideoTapFollowsEveryPoll) {
  FakeSteps s;
  s.running = true;
  s.poll();
  EXPECT_EQ(s.kept_nothing, 0);
  EXPECT_EQ(s.video_taps, 1);
  s.link = {{LinkEvent::GaveUp{3}}};
  s.stop_after_batch = true;
  const auto polled = s.poll();
  EXPECT_EQ(polled.printed, "corvelin-app: prompter: GaveUp { deaths: 3 }\n");
  EXPECT_EQ(s.kept_nothing, 1);
  EXPECT_EQ(s.video_taps, 2);
  s.poll();
  EXPECT_EQ(s.kept_nothing, 1) << "once, when it went";
}

TEST(PollKeepOut, TheAnnouncedWindowIsKeptOutOrShownAtOnce) {
  // A window goes to the keep-out request only with a live capture and a number that fits 32 bits;
  // otherwise the helper is told to show it straight away. 1 << 32 is one more than the largest
  // `uint32_t` and would turn into 0 if cut down, while -1 would turn into 4294967295, so both
  // must be caught before the conversion. A real 0 is accepted and passed on with `has_window`
  // false.
  struct Case {
    std::string_view name;
    bool live;
    std::int64_t window;
    bool busy;
    bool own_windows_variable;
    bool on_top;
    std::optional<FakeSteps::KeepOutStart> started;
    bool shown;
  } cases[] = {
      {"kept out", true, 77, false, false, false, FakeSteps::KeepOutStart{77, true, true}, false},
      {"window 0: nothing of its own yet", true, 0, false, false, false, FakeSteps::KeepOutStart{0, false, true},
       false},
      {"own windows recorded", true, 77, false, true, false, FakeSteps::KeepOutStart{77, true, false}, false},
      {"on top", true, 77, false, false, true, FakeSteps::KeepOutStart{77, true, false}, false},
      {"no live capture", false, 77, false, false, false, std::nullopt, true},
      {"33 bits", true, std::int64_t{1} << 32, false, false, false, std::nullopt, true},
      {"negative", true, -1, false, false, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    ScratchHome env("keep-out");
    // Given on every row, so that no row depends on what the one before it left behind.
    env.set("CORVELIN_RECORD_OWN_WINDOWS", c.own_windows_variable ? std::optional<std::string>("") : std::nullopt);
    FakeSteps s;
    s.live = c.live;
    s.top = c.on_top;
    s.ui.room.pending_keep_out = c.window;
    const auto polled = s.poll();
    EXPECT_EQ(s.ui.room.pending_keep_out, std::nullopt) << c.name;
    EXPECT_EQ(s.keep_outs.empty() ? std::nullopt : std::optional(s.keep_outs.front()), c.started) << c.name;
    EXPECT_EQ(s.ui.keep_out_busy, c.started.has_value()) << c.name;
    EXPECT_EQ(s.sent.size(), c.shown ? 1u : 0u) << c.name;
    if (c.shown) {
      EXPECT_TRUE(std::holds_alternative<ToPrompter::Show>(s.sent.front().value)) << c.name;
    }
    // Starting a request asks for no redraw; only telling the helper to show its window does.
    EXPECT_EQ(polled.redraw, c.shown) << c.name;
  }

  // While a request runs the next window waits for a later poll.
  FakeSteps s;
  s.live = true;
  // The double never finishes a request, so the test sets and clears the busy flag itself. Window
  // 78 must stay pending meanwhile, or it would never be kept out.
  s.ui.keep_out_busy = true;
  s.ui.room.pending_keep_out = 78;
  s.poll();
  EXPECT_EQ(s.ui.room.pending_keep_out, 78);
  EXPECT_TRUE(s.keep_outs.empty());
  s.ui.keep_out_busy = false;
  s.poll();
  EXPECT_EQ(s.keep_outs, (std::vector<FakeSteps::KeepOutStart>{{78, true, true}}));
}

// Three polls but two handovers: none while the helper is off, then the script, then an empty one.
// The missing script has to be passed on too, or the helper would keep showing the old one.
TEST(PollHelperScript, TheRunningHelperIsHandedThePromptersScriptEveryPoll) {
  FakeSteps s;
  s.shown_script = script("s1");
  s.poll();
  EXPECT_TRUE(s.helper_scripts.empty());
  s.running = true;
  s.poll();
  s.shown_script.reset();
  s.poll();
  EXPECT_EQ(s.helper_scripts, (std::vector<std::optional<prompter::PrompterScript>>{script("s1"), std::nullopt}));
}

// Following a chapter and marking where it starts are separate. While paused, the take moves to
// chapter 2 and `take_chapter` remembers it, but no start is marked. After resuming, the move to
// chapter 3 does both, and the mark takes the progress reported at that moment, 0.4.
TEST(PollTakeFollows, TheRollingTakeFollowsThePromptersChapterAndMarksItUnlessPaused) {
  FakeSteps s;
  s.has_recorder = true;
  s.roll = true;
  s.running = true;
  s.elapsed = 12.5;
  s.ui.room.state = reported(std::nullopt);
  s.ui.room.state->chapter = 2;
  s.ui.room.state->progress = 0.4;
  s.paused = true;
  auto polled = s.poll();
  EXPECT_EQ(polled.printed, "corvelin-app: the take follows the prompter to chapter 2\n");
  EXPECT_TRUE(polled.redraw);
  EXPECT_EQ(s.take_chapters, std::vector<std::int64_t>{2});
  EXPECT_EQ(s.ui.take_chapter, 2);
  EXPECT_EQ(s.ui.take_start_chapter, std::nullopt) << "no chapter mark while paused";

  polled = s.poll();
  EXPECT_EQ(polled.printed, "") << "the same chapter is followed once";
  s.paused = false;
  s.ui.room.state->chapter = 3;
  s.poll();
  EXPECT_EQ(s.take_chapters, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(s.ui.take_start_chapter, 3);
  EXPECT_EQ(s.ui.take_start_progress, 0.4);

  // Not before the take has rolled, and not outside rolling.
  for (const bool rolled : {false, true}) {
    FakeSteps t;
    t.has_recorder = true;
    t.running = true;
    t.roll = rolled;
    t.elapsed = rolled ? std::nullopt : std::optional(1.0);
    t.ui.room.state = s.ui.room.state;
    t.poll();
    EXPECT_TRUE(t.take_chapters.empty()) << rolled;
  }
}

// A reading goes to the take even with no helper, but the script only on a change. The change is
// judged on the prompter's script by its content: the edited chapter under the same id "s1" counts
// as new. What the take receives is the chosen library script, not the prompter's one.
TEST(PollTakeFollows, TheTakeHearsWhatThePrompterReadsAndGetsTheChosenScriptWhenTheScriptChanges) {
  FakeSteps s;
  s.has_recorder = true;
  s.roll = true;
  s.chosen = format::Script::create("Talk", {"One"});
  s.poll();
  ASSERT_EQ(s.readings.size(), 1u);
  EXPECT_EQ(s.readings[0], corvelin::record::PrompterReading{}) << "no helper: an empty reading";
  EXPECT_TRUE(s.take_scripts.empty()) << "no script before and none now";

  s.running = true;
  s.ui.room.state = reported(4);
  s.ui.room.state->wpm = 150;
  s.ui.room.state->is_playing = true;
  s.shown_script = script("s1");
  s.poll();
  s.poll();
  EXPECT_EQ(s.readings.back(), (corvelin::record::PrompterReading{0.25, 150, true}));
  EXPECT_EQ(s.take_scripts, std::vector<std::optional<format::Script>>{s.chosen});
  EXPECT_EQ(s.ui.take_script, script("s1"));
  s.shown_script = script("s1", {"One", "Two, edited"});
  s.poll();
  EXPECT_EQ(s.take_scripts.size(), 2u);
}

TEST(PollVoiceModel, AnEndedDownloadIsToldAndTheModelCheckedAgain) {
  using namespace transcript::model_download;
  FakeSteps s;
  s.ui.voice.model = prompter::VoiceModel::missing;
  // Runs the work inside `start`, so the download has already ended when the poll looks at it and
  // the test needs no thread or waiting.
  const Download::Spawn at_once = [](std::function<void()> work) -> Result<void, std::string> {
    work();
    return {};
  };
  s.ui.voice.model_prompt.stage = ModelPrompt::Downloading{Download::start(
      [](net::DownloadWatch&, const ParakeetModels::OnFile&) -> Result<void, MediaError> { return {}; }, at_once)};
  const auto polled = s.poll();
  EXPECT_EQ(polled.printed, "corvelin-app: voice follow: the model's download Installed\n");
  EXPECT_TRUE(polled.redraw);
  // Back to unknown rather than straight to installed, so that a check decides. Voice follow is
  // off here, so no check starts in this poll and the value can be read.
  EXPECT_EQ(s.ui.voice.model, prompter::VoiceModel::unknown);
  set_speech_model_download_allowed(true);
}

TEST(PollVoiceFollow, TheHintFollowsItsOrderOfPrecedence) {
  const std::string off = "Turn the prompter on: Voice Follow moves it.";
  const std::string no_script = "Choose a script: Voice Follow follows its words.";
  const std::string no_mic = "Choose a mic in the room (Microphone): Voice Follow listens to the room's mic.";
  // Where several things are missing, the helper comes first, then the script, then the
  // microphone. The first row lacks all three and still gets only the prompter hint.
  struct Case {
    bool running;
    bool has_script;
    bool mic;
    std::optional<std::string> hint;
  } cases[] = {
      {false, false, false, off},     {false, true, true, off},    {true, false, false, no_script},
      {true, false, true, no_script}, {true, true, false, no_mic}, {true, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSteps s;
    s.ui.voice.on = true;
    s.running = c.running;
    if (c.has_script) s.shown_script = script("s1");
    s.mic = c.mic;
    EXPECT_EQ(s.poll().redraw, c.hint.has_value() || c.running);
    EXPECT_EQ(s.ui.voice.hint, c.hint);
    // The double counts the request but never answers it. The second poll must still not ask
    // again, or a slow check would be started anew on every poll.
    EXPECT_EQ(s.model_checks, 1) << "the model is checked once while unknown";
    s.poll();
    EXPECT_EQ(s.model_checks, 1);
  }
  // Off: nothing of voice follow runs.
  FakeSteps s;
  s.running = true;
  s.poll();
  EXPECT_EQ(s.model_checks, 0);
  EXPECT_TRUE(s.sent.empty());
}

// The engine starts at word 12, the one last reported, and is given the script as it starts. That
// script is remembered as the engine's, so the later script step has nothing to send. An unchanged
// second poll starts nothing, and closing the microphone brings back a hint, which stops the
// engine and sends the helper an empty target.
TEST(PollVoiceFollow, TheEngineStartsWhenReadyAndStopsWhenAHintReturns) {
  FakeSteps s;
  s.ready_to_follow();
  s.ui.room.state = reported(12, 3);
  auto polled = s.poll();
  EXPECT_EQ(s.engine_starts, (std::vector<std::optional<std::int64_t>>{12}));
  EXPECT_EQ(s.taps_connected, 1);
  EXPECT_TRUE(s.ui.voice.tap_set);
  EXPECT_EQ(s.ui.voice.engine_script, std::optional(std::optional(script("s1"))));
  EXPECT_TRUE(s.commands.empty()) << "started on the script: no script command, and no restart";
  EXPECT_EQ(s.links, (std::vector<bool>{true, true}));
  EXPECT_NE(polled.printed.find("corvelin-app: voice follow listening (word Some(12))\n"), std::string::npos);

  s.poll();
  EXPECT_EQ(s.engine_starts.size(), 1u);
  s.mic = false;
  s.poll();
  EXPECT_EQ(s.engine_stops, 1);
  ASSERT_FALSE(s.sent.empty());
  const auto* target = std::get_if<ToPrompter::VoiceTarget>(&s.sent.back().value);
  ASSERT_NE(target, nullptr) << "the prompter is told there is no target";
  EXPECT_EQ(*target, ToPrompter::VoiceTarget{});

  // Without a report yet the engine starts from no word.
  FakeSteps fresh;
  fresh.ready_to_follow();
  EXPECT_NE(fresh.poll().printed.find("voice follow listening (word None)"), std::string::npos);
}

// The first state seen after a start only sets the revision to compare with, so revision 1
// restarts nothing. Revision 2 is a move and sends word 40 once, however many polls follow.
// Revision 3 has no word, so it is remembered without a command.
TEST(PollVoiceFollow, AManualMoveRestartsTheEngineButTheFirstStateAfterTheStartDoesNot) {
  FakeSteps s;
  s.ready_to_follow();
  s.poll();  // started before any report
  EXPECT_FALSE(s.ui.voice.position_known);
  s.ui.room.state = reported(5, 1);
  EXPECT_EQ(s.poll().printed.find("starts again"), std::string::npos);
  EXPECT_TRUE(s.manual_words().empty());

  s.ui.room.state = reported(40, 2);
  EXPECT_NE(s.poll().printed.find("corvelin-app: voice follow starts again at word 40 (the prompter was moved)\n"),
            std::string::npos);
  s.poll();
  EXPECT_EQ(s.manual_words(), std::vector<std::int64_t>{40});

  // A move with no word to go to changes nothing but the revision seen.
  s.ui.room.state = reported(std::nullopt, 3);
  s.poll();
  EXPECT_EQ(s.manual_words().size(), 1u);
  EXPECT_EQ(s.ui.voice.position_revision, 3u);

  // A new script goes to the engine once, with the word reported.
  s.ui.room.state = reported(7, 3);
  s.shown_script = script("s2");
  s.poll();
  s.poll();
  ASSERT_EQ(s.commands.size(), 2u);
  const auto* given = std::get_if<prompter::VoiceCommand::Script>(&s.commands.back().value);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->script, script("s2"));
  EXPECT_EQ(given->word, 7);
}

TEST(PollVoiceFollow, TheStatusGoesToTheHelperOnlyWhenItChangesInHundredths) {
  FakeSteps s;
  s.ready_to_follow();
  // Confidence is compared as whole hundredths: 0.12 and 0.124 are both 12, so the second is not
  // sent. 0.125 is 12.5 hundredths and rounds up to 13, so it is, while 0.1251 is still 13. A
  // change of state or highlight is sent even at the same confidence, and the message carries the
  // confidence unrounded.
  struct Case {
    double confidence;
    VoiceSyncState state;
    bool highlight;
    bool sent;
  } cases[] = {
      {0.12, VoiceSyncState::listening, true, true},  {0.124, VoiceSyncState::listening, true, false},
      {0.125, VoiceSyncState::listening, true, true}, {0.125, VoiceSyncState::tracking, true, true},
      {0.125, VoiceSyncState::tracking, false, true}, {0.1251, VoiceSyncState::tracking, false, false},
  };
  for (const Case& c : cases) {
    s.confidence = c.confidence;
    s.state = c.state;
    s.ui.voice.highlight = c.highlight;
    const std::size_t before = s.voice_messages().size();
    s.poll();
    EXPECT_EQ(s.voice_messages().size(), before + (c.sent ? 1 : 0)) << c.confidence;
    if (c.sent) {
      EXPECT_EQ(s.voice_messages().back(), (ToPrompter::Voice{true, c.state, c.confidence, c.highlight}));
    }
  }
  // A relaunched helper's Up makes the next poll send again.
  s.link = {{LinkEvent::Up{2, 1, std::nullopt, false, std::nullopt}}};
  // Used for both checks below: the poll with `Up` adds one message although the status is
  // unchanged, and the poll without a helper adds none although the confidence has jumped.
  const std::size_t before = s.voice_messages().size();
  s.poll();
  EXPECT_EQ(s.voice_messages().size(), before + 1);
  // Nothing goes to a helper that isn't running.
  s.running = false;
  s.confidence = 0.9;
  s.poll();
  EXPECT_EQ(s.voice_messages().size(), before + 1);
}

TEST(PollVoiceFollow, TheTraceWritesALineWheneverSomethingButTheTimeChanged) {
  ScratchHome env("voice-trace");
  const std::filesystem::path trace = env.root() / "trace.log";
  env.set("CORVELIN_VOICE_TRACE", trace.string());
  FakeSteps s;
  s.ready_to_follow();
  s.ui.room.state = reported(3, 1);
  // Four polls give three lines, because a line is compared with the last one without its time. A
  // missing word or reading is written as -1.
  struct Step {
    double wall;
    std::optional<std::int64_t> word;
    std::optional<double> reading;
  } steps[] = {
      {1'700'000'000.25, 3, std::nullopt},
      {1'700'000'001.5, 3, std::nullopt},  // only the time moved: no line
      {1'700'000'002, std::nullopt, 2.5},
      {-5, 9, 2.5},  // a clock before 1970 writes 0
  };
  for (const Step& step : steps) {
    s.wall = step.wall;
    s.ui.room.state->word = step.word;
    s.reading = step.reading;
    s.poll();
  }
  std::stringstream written;
  written << std::ifstream(trace).rdbuf();
  EXPECT_EQ(written.str(),
            "1700000000.250 prompter word=3 progress=0.25000 revision=1 reading=-1\n"
            "1700000002.000 prompter word=-1 progress=0.25000 revision=1 reading=2.5\n"
            "0.000 prompter word=9 progress=0.25000 revision=1 reading=2.5\n");
  struct stat facts {};
  ASSERT_EQ(::stat(trace.c_str(), &facts), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022, for example, the file should have mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(facts.st_mode & 0777, 0666 & ~mask);

  // A path that can't be written is skipped without a word.
  env.set("CORVELIN_VOICE_TRACE", (env.root() / "missing" / "trace.log").string());
  // A new word makes a line due, so the write to the missing directory is really tried. The
  // remembered line moves on even though nothing could be written.
  s.ui.room.state->word = 10;
  EXPECT_EQ(s.poll().printed, "");
  EXPECT_EQ(s.ui.voice.trace_tail, "prompter word=10 progress=0.25000 revision=1 reading=2.5");
}

// Both conditions are needed: the second and third polls have the room shown and the helper
// running, while the first lacks the helper and the last lacks the room. Nothing else changes
// between them, so the redraw comes from these two alone.
TEST(PollRedraw, TheRecordingRoomRedrawsOnEveryPollWhileTheHelperRuns) {
  FakeSteps s;
  s.room_shown = true;
  EXPECT_FALSE(s.poll().redraw);
  s.running = true;
  EXPECT_TRUE(s.poll().redraw);
  EXPECT_TRUE(s.poll().redraw);
  s.room_shown = false;
  EXPECT_FALSE(s.poll().redraw);
}

}  // namespace
}  // namespace corvelin::app::editor
