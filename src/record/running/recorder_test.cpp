/*
 * The tests drive a Recorder without devices or real time, by holding the far ends of the channels
 * its Take talks through. A test sends take events or the take's end, polls events() so that the
 * recorder takes them in, and then reads back the commands the recorder put into the inbox. Time
 * moves only when a test sets it: the take clock decides the recorded seconds, and a separate
 * steady time decides when the disk is asked again.
 */
#include "record/running/recorder.h"

#include <gtest/gtest.h>

#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record {
namespace {

constexpr std::int64_t kSecond = Time::per_second;

// The callbacks built in the constructor capture this, so a Room has to stay where it was built.
// The recorder is declared last and is therefore destroyed first, while the values its callbacks
// read still exist.
struct Room {
  std::shared_ptr<ManualTakeClock> clock = std::make_shared<ManualTakeClock>();
  std::optional<ChannelReceiver<Msg>> inbox;
  std::optional<ChannelSender<TakeEvent>> events;
  std::optional<ChannelSender<TakeEnd>> end;
  // Read afresh at each probe, so a test can change it in the middle of a take; nullopt stands for
  // a probe that gets no answer.
  std::optional<std::uint64_t> free_bytes = 100'000'000'000;
  int probes = 0;
  std::chrono::steady_clock::time_point now{};
  std::unique_ptr<Recorder> recorder;

  Room() {
    auto [inbox_send, inbox_receive] = make_unbounded_channel<Msg>();
    auto [event_send, event_receive] = make_unbounded_channel<TakeEvent>();
    auto [end_send, end_receive] = make_unbounded_channel<TakeEnd>();
    inbox.emplace(std::move(inbox_receive));
    events.emplace(std::move(event_send));
    end.emplace(std::move(end_send));
    auto take = std::make_unique<Take>(std::make_shared<Inbox>(std::move(inbox_send)), std::move(event_receive),
                                       std::move(end_receive), clock, std::make_shared<PrompterSlot>(), nullptr,
                                       nullptr, nullptr);
    TakeSettings settings;
    auto watch = disk_watch_for(
        take_destination::Package{"/library/Talk.nimbrello"}, settings,
        [this](const std::filesystem::path& folder) {
          ++probes;
          EXPECT_EQ(folder, "/library");
          return free_bytes;
        },
        1'603'200);
    recorder = std::make_unique<Recorder>(std::move(take), std::move(watch), session::PlanFacts{}, std::nullopt,
                                          [this] { return now; });
  }

  // Sending alone changes nothing in the recorder; the poll is what makes it see the event. The
  // same poll also makes the first disk probe, and its events are thrown away.
  void roll_at(std::int64_t flicks) {
    events->send(take_event::Rolling{Time{flicks}});
    (void)recorder->events();
  }
  // Draining empties the inbox, so a second call gives just the commands sent since the first. A
  // message other than an App command makes std::get throw and fails the test.
  std::vector<AppCommand> sent() {
    std::vector<AppCommand> out;
    for (auto& message : inbox->drain()) out.push_back(std::get<take_message::App>(message).command);
    return out;
  }
};

TEST(Recorder, BeforeTheTakeRollsOnlyChapterScriptAndPrompterPass) {
  Room room;
  auto& r = *room.recorder;
  EXPECT_FALSE(r.elapsed());
  EXPECT_FALSE(r.toggle_pause());
  EXPECT_FALSE(r.retake());
  EXPECT_FALSE(r.marker());
  EXPECT_FALSE(r.marker_named("Intro"));
  EXPECT_FALSE(r.annotation(AnnotationEvent{}));
  EXPECT_FALSE(r.next_chapter());
  r.chapter(3);
  r.chapter(3);  // told once
  r.script(std::nullopt);
  EXPECT_EQ(r.state(), (TakeState{false, 3, 0, 0, false}));
  const auto sent = room.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::get<app_command::Chapter>(sent[0]).index, 3);
  EXPECT_TRUE(std::holds_alternative<app_command::Script>(sent[1]));
}

TEST(Recorder, ElapsedLeavesPausesOutAndOnlyTheFirstRollingCounts) {
  Room room;
  auto& r = *room.recorder;
  room.roll_at(0);
  room.roll_at(3 * kSecond);  // a later Rolling changes nothing
  // Paused at 10 s, read at 15 s: still 10. Resumed at 15 s, read at 18 s: 10 + 3 = 13. Had the
  // second Rolling moved the start to 3 s, the readings would be 7 and 10.
  room.clock->set(Time{10 * kSecond});
  EXPECT_TRUE(r.toggle_pause());
  room.clock->set(Time{15 * kSecond});
  EXPECT_DOUBLE_EQ(*r.elapsed(), 10.0);
  EXPECT_TRUE(r.toggle_pause());
  room.clock->set(Time{18 * kSecond});
  EXPECT_DOUBLE_EQ(*r.elapsed(), 13.0);
  const auto sent = room.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<app_command::Pause>(sent[0]));
  EXPECT_TRUE(std::holds_alternative<app_command::Resume>(sent[1]));
}

TEST(Recorder, RefusalsTakeTheCountsBackNeverBelowZero) {
  Room room;
  auto& r = *room.recorder;
  room.roll_at(0);
  EXPECT_TRUE(r.marker_named("  Intro  "));
  // A name of nothing but spaces is trimmed to nothing and falls back to "Marker", yet still
  // counts as a marker.
  EXPECT_TRUE(r.marker_named("   "));
  EXPECT_TRUE(r.toggle_pause());
  EXPECT_FALSE(r.marker()) << "no markers while paused";
  EXPECT_TRUE(r.retake());
  EXPECT_TRUE(r.state().retake_pending);
  const auto sent = room.sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(std::get<app_command::Marker>(sent[0]).name, "Intro");
  EXPECT_EQ(std::get<app_command::Marker>(sent[1]).name, "Marker");
  EXPECT_EQ(std::get<app_command::Marker>(sent[1]).kind, format::RecordingMarkerType::manual);

  struct Case {
    std::string what;
    std::uint64_t markers;
    std::uint64_t retakes;
    bool pending;
  };
  // The rows run in order on one recorder, so each starts from the counts the row before left.
  // From 2 markers and 1 retake, the refusal with a reason after "retake:" takes the retake to 0
  // and clears the pending flag. The second "retake" and the third "marker" find a count of 0 and
  // leave it there.
  const Case cases[] = {
      {"markers", 2, 1, true},  // only exactly "marker" counts
      {"pause", 2, 1, true},   {"retake: there's nothing to retake yet", 2, 0, false},
      {"marker", 1, 0, false}, {"retake", 1, 0, false},
      {"marker", 0, 0, false}, {"marker", 0, 0, false},
  };
  for (const auto& c : cases) {
    room.events->send(take_event::Refused{c.what});
    const auto events = r.events();
    ASSERT_EQ(events.size(), 1u) << "every event is handed on";
    EXPECT_EQ(r.state().markers, c.markers) << c.what;
    EXPECT_EQ(r.state().retakes, c.retakes) << c.what;
    EXPECT_EQ(r.state().retake_pending, c.pending) << c.what;
    EXPECT_TRUE(r.state().paused) << "a refused pause leaves the room's state as the toggle set it";
  }
  EXPECT_TRUE(r.retake());
  EXPECT_TRUE(r.toggle_pause());
  EXPECT_FALSE(r.state().retake_pending) << "resuming clears a waiting retake";
}

TEST(Recorder, ChaptersCountOnFromTheCurrentOne) {
  Room room;
  auto& r = *room.recorder;
  room.roll_at(0);
  EXPECT_EQ(r.next_chapter(), 1);
  EXPECT_EQ(r.next_chapter(), 2);
  // Chapter 2 is already the current one, so this sends nothing and the inbox holds just the two
  // from next_chapter().
  r.chapter(2);
  const auto sent = room.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::get<app_command::Chapter>(sent[1]).index, 2);
}

TEST(Recorder, TheDiskWarningComesOnceAndOnlyAfterRolling) {
  Room room;
  auto& r = *room.recorder;
  room.free_bytes = 1'999'999'999;
  EXPECT_TRUE(r.events().empty());
  EXPECT_EQ(room.probes, 0) << "not before the take rolls";
  room.events->send(take_event::Rolling{Time{0}});
  const auto first = r.events();
  ASSERT_EQ(room.probes, 1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<take_event::Rolling>(first[0]));
  EXPECT_TRUE(std::holds_alternative<take_event::Warning>(first[1])) << "the warning comes after the events";
  // After the one warning no poll asks again.
  room.free_bytes = 1'000'000;
  // Five seconds is well past the interval at which the disk would be asked again, so the
  // unchanged probe count comes from the warning already given.
  room.now += std::chrono::seconds(5);
  EXPECT_TRUE(r.events().empty());
  EXPECT_EQ(room.probes, 1);
}

TEST(Recorder, TheDiskIsAskedOncePerIntervalAndAMissingAnswerWarnsNothing) {
  Room room;
  auto& r = *room.recorder;
  room.free_bytes = std::nullopt;
  room.roll_at(0);
  // The first probe was at 0 ms. At 500 ms the interval isn't over, at 1000 ms it is, so the
  // second probe comes with the later poll.
  room.now += std::chrono::milliseconds(500);
  (void)r.events();
  EXPECT_EQ(room.probes, 1);
  room.free_bytes = 1'999'999'999;
  room.now += std::chrono::milliseconds(500);
  const auto events = r.events();
  EXPECT_EQ(room.probes, 2);
  ASSERT_EQ(events.size(), 1u);
  const auto& warning = std::get<take_event::Warning>(events[0]);
  // Finding the text at position 0 makes this a test of how the sentence begins; 1,999,999,999
  // bytes round to 2.0 GB.
  EXPECT_EQ(warning.sentence.rfind("The disk is filling up: 2.0 GB free", 0), 0u) << warning.sentence;
}

TEST(Recorder, StopSendsStopAndGivesAnEndThatAlreadyArrived) {
  Room room;
  auto& r = *room.recorder;
  EXPECT_FALSE(r.try_end());
  TakeEnd report;
  report.finished = true;
  // The end is in the channel before stop() is called, so stop() finds it at once and needn't use
  // its five seconds.
  room.end->send(report);
  const auto end = r.stop(std::chrono::seconds(5));
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->finished);
  const auto sent = room.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app_command::Stop>(sent[0]));
  // The end is handed out once: stop() took it, so a later wait runs out empty.
  EXPECT_FALSE(r.wait_for_end(std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace corvelin::record
