#include "prompter/run/headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace corvelin::prompter {
namespace {

TEST(HeadlessLayout, ChaptersByFixedRowsFromTheCuePosition) {
  const PrompterLook look;  // cue at 0.35 of 600 points: 210
  struct Case {
    const char* name;
    std::vector<std::string> chapters;
    std::vector<double> tops;
    double content;
  } cases[] = {
      {"one line of 70 characters takes three rows", {std::string(70, 'a')}, {210}, 600 + 3 * 44},
      {"two empty chapters take a row each, 32 points apart", {"", ""}, {210, 210 + 44 + 32}, 600 + 44 + 32 + 44},
      {"no chapters", {}, {}, 600},
      // Characters, not bytes: 34 characters in 36 bytes fill one row; an empty line is a row too.
      {"lines counted in characters, empty ones included",
       {"\xc3\xa9" + std::string(32, 'a') + "\xc3\xa9" + "\r\n\nb\n"},
       {210},
       600 + 3 * 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScrollLayout layout = headless_layout(c.chapters, look);
    EXPECT_EQ(layout.chapter_tops, c.tops);
    EXPECT_EQ(layout.content_height, c.content);
    EXPECT_EQ(layout.viewport_height, 600);
  }
}

TEST(HeadlessWordMap, WordsAtTheirRowsAcrossLinesAndChapters) {
  // "alpha" and the 40-letter word share the first line; the long word starts at character 6, so "omega"
  // (character 47) falls in the second row. The next line starts a row of its own, and the second chapter
  // 32 points lower.
  const std::string long_word(40, 'x');
  const std::vector<std::string> chapters = {"alpha " + long_word + " omega\nnext", "last"};
  const auto map = headless_word_map(chapters);
  ASSERT_EQ(map.size(), 5u);
  const std::size_t omega = 6 + 40 + 1;
  const std::size_t next = omega + 6;
  const std::size_t last = next + 5;
  const std::vector<WordMapEntry> expected = {
      {0, 5, 0, 44},
      {6, 46, 0, 44},
      {omega, omega + 5, 44, 44},
      {next, next + 4, 88, 44},  // the first line took two rows
      {last, last + 4, 88 + 44 + 32, 44},
  };
  EXPECT_EQ(map, expected);
  EXPECT_TRUE(headless_word_map({}).empty());

  // 100,000 words on one line: word k starts at character 2k. Counting from the line's start anew for every
  // word would take minutes here.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "w ";
  const auto big = headless_word_map({many});
  ASSERT_EQ(big.size(), 100000u);
  EXPECT_EQ(big.back().y, std::floor(2.0 * 99999 / 34) * 44);
  // A script that opens with blank lines still starts its map at 0.
  EXPECT_EQ(headless_word_map({"\n\nword"}).front().y, 0);
}

TEST(HeadlessRun, ReportsEvery33MsWhileAnythingMovesElse100) {
  PrompterModel model;
  EXPECT_EQ(report_interval(model), 0.1);
  model.manual = ManualScroll::up;
  EXPECT_EQ(report_interval(model), 0.033);
  model.manual.reset();
  model.voice_on = true;
  EXPECT_EQ(report_interval(model), 0.033);
  model.voice_on = false;
  model.countdown = Countdown{3, 1};
  EXPECT_EQ(report_interval(model), 0.033);
  model.countdown.reset();
  model.playing = true;
  EXPECT_EQ(report_interval(model), 0.033);
}

// A run on a clock that moves on 10 ms at every reading, its reports collected.
struct RecordedRun {
  std::vector<FromPrompter> reports;

  void run(InboundReceiver& inbound, std::optional<double> exit_after) {
    double now = 100;
    HeadlessRun run;
    run.exit_after = exit_after;
    run.video = "svc";
    run.pid = 42;
    run.clock = [&now] { return now += 0.01; };
    run.report = [this](const FromPrompter& report) { reports.push_back(report); };
    run_headless(inbound, std::move(run));
  }
  std::vector<PrompterState> states() const {
    std::vector<PrompterState> out;
    for (const auto& r : reports)
      if (const auto* s = std::get_if<FromPrompter::State>(&r.value)) out.push_back(s->state);
    return out;
  }
};

void queue(ChannelSender<Inbound>& sender, ToPrompter message) {
  sender.send(Inbound{std::make_unique<ToPrompter>(std::move(message))});
}

TEST(HeadlessRun, GreetsThenStopsAtQuitLeavingLaterMessagesUnread) {
  auto [sender, receiver] = make_unbounded_channel<Inbound>();
  queue(sender, ToPrompter{ToPrompter::Script{{"one two"}, false}});
  queue(sender, ToPrompter{ToPrompter::Quit{}});
  queue(sender, ToPrompter{ToPrompter::Seek{0.5}});
  RecordedRun recorded;
  recorded.run(receiver, std::nullopt);  // returns: the sender is still there, so it was "quit"
  ASSERT_FALSE(recorded.reports.empty());
  EXPECT_EQ(recorded.reports.front(), (FromPrompter{FromPrompter::Hello{42, std::nullopt, false, "svc"}}));
  EXPECT_TRUE(recorded.states().empty());
  auto left = receiver.receive_for(0);
  ASSERT_TRUE(left.value);
  EXPECT_EQ(*left.value->message, (ToPrompter{ToPrompter::Seek{0.5}}));
}

TEST(HeadlessRun, LaysOutEachGenerationAndReportsUntilTheInputEnds) {
  auto channel = make_unbounded_channel<Inbound>();
  auto& [sender, receiver] = channel;
  auto& ending = channel.first;
  queue(sender, ToPrompter{ToPrompter::Script{{std::string(70, 'a') + " b"}, false}});
  queue(sender, ToPrompter{ToPrompter::Seek{1}});
  RecordedRun recorded;
  std::thread ender([&ending] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ending.send(Inbound{});
  });
  recorded.run(receiver, std::nullopt);
  ender.join();
  const auto states = recorded.states();
  ASSERT_FALSE(states.empty());
  const PrompterState& last = states.back();
  EXPECT_EQ(last.content_height, 732);
  EXPECT_EQ(last.viewport_height, 600);
  EXPECT_EQ(last.words, 2u);
  EXPECT_EQ(last.offset, 132);  // the seek to the end, once laid out
  EXPECT_EQ(last.applied, 2u);
}

TEST(HeadlessRun, ExitAfterStopsTheLoopEvenWithTheInputOpen) {
  for (const double exit_after : {-1.0, 0.5}) {
    SCOPED_TRACE(exit_after);
    auto [sender, receiver] = make_unbounded_channel<Inbound>();
    RecordedRun recorded;
    recorded.run(receiver, exit_after);
    if (exit_after < 0) {
      EXPECT_EQ(recorded.reports.size(), 1u);  // the hello, then the first check ends it
    }
    EXPECT_LT(recorded.reports.size(), 60u);
  }
}

}  // namespace
}  // namespace corvelin::prompter
