/*
 * Drives a PrompterRoom in three ways: against a shell script that logs each line it is sent, with
 * link events handed straight to take(), and against the built prompter program. In the script
 * tests the room starts the helper with the scratch folder as its argument, and the test reads
 * launch-N back through ToPrompter::decode to compare messages. The log is written by another
 * process, so a fence message marks the point up to which it can be compared. Whatever the helper
 * reports is seen through poll(), which is why the waits call it inside their conditions.
 */
#include "app/prompter/prompter_room.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/prompter/prompter_settings.h"
#include "app/prompter/testing/scratch.h"
#include "core/testing/checkout.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::prompter {
namespace {

namespace fs = std::filesystem;
namespace cp = corvelin::prompter;
using cp::LinkEvent;
using cp::ToPrompter;

using testing::Scratch;
using testing::wait_until;

// A stand-in helper: says hello and writes down every line it is sent in launch-N of its folder. A chapter
// jump is answered with a report from before it (nothing applied, still chapter 0), a seek with one that has
// applied everything and stands in chapter 1.
const char* const kFakeHelper = R"(dir="$1"
n=1; while [ -e "$dir/launch-$n" ]; do n=$((n+1)); done
out="$dir/launch-$n"; : > "$out"
printf '{"kind":"hello","pid":%d,"window":77}\n' $$
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$out"
  case "$line" in
    *'"kind":"chapter"'*) printf '{"applied":0,"chapter":0,"isPlaying":false,"kind":"state","progress":0}\n' ;;
    *'"kind":"seek"'*) printf '{"applied":1000,"chapter":1,"isPlaying":false,"kind":"state","progress":0.5}\n' ;;
    *'"kind":"quit"'*) exit 0 ;;
  esac
done
)";

// A file that isn't there yet gives an empty list, and a line that doesn't decode is skipped. A
// caller that looks too early gets a shorter list and can simply read again.
std::vector<ToPrompter> written_down(const fs::path& file) {
  std::ifstream in(file);
  std::vector<ToPrompter> out;
  for (std::string line; std::getline(in, line);)
    if (auto message = ToPrompter::decode(line)) out.push_back(*message);
  return out;
}

// Sends a fence of its own and waits until the launch wrote it down: everything sent before it is in the file,
// which comes back without the fence.
std::vector<ToPrompter> through_fence(PrompterRoom& room, const fs::path& file) {
  // The counter lives as long as the process, so no two fences are equal. With a repeated value, a
  // second fence on the same log would match the first one at once, before the messages sent in
  // between had arrived.
  static int fences = 0;
  const ToPrompter fence{ToPrompter::Elapsed{static_cast<double>(++fences)}};
  room.send(fence);
  std::vector<ToPrompter> seen;
  EXPECT_TRUE(wait_until([&] {
    seen = written_down(file);
    // Nothing else is sent while this waits, so the fence becomes the last line once the helper
    // has caught up. The fake helper has no answer for it, so no extra report is caused.
    return !seen.empty() && seen.back() == fence;
  }));
  // The wait can time out with nothing written, and pop_back on an empty vector is undefined.
  if (!seen.empty()) seen.pop_back();
  return seen;
}

const Placement kFloating{{240, 180, 960, 540}, cp::PlaceMode::floating};

// Shared ownership lets a test keep its own handle and look into the sender after the room has
// been given it, as the capture test below does.
std::shared_ptr<cp::VideoSender> idle_sender() {
  return std::make_shared<cp::VideoSender>(cp::VideoSender::create_idle());
}

TEST(PrompterRoom, StartsTellingTheHelperEverythingInOrderAndStartsAgainCleanly) {
  Scratch scratch;
  const fs::path helper = scratch.script("helper", kFakeHelper);
  PrompterRoom room(idle_sender());
  const cp::PrompterColours colours{"102030", "ffffff", "00ff00", std::nullopt, {}};
  room.set_colours(colours);  // kept while stopped, sent at the start
  PrompterSettings settings;
  // The speed crosses the link in another unit: 1.25 is expected as 75, which is 1.25 × 60.
  settings.speed = 1.25;
  // The count-down has no message of its own; it is expected as the second field of Look.
  settings.countdown = false;
  const PrompterScript script{"s1", {"one", "two"}};
  // The whole list is compared, so an extra, missing or reordered message fails the test just as a
  // wrong value does.
  const std::vector<ToPrompter> expected = {
      ToPrompter{ToPrompter::Look{settings.look, false}},
      ToPrompter{ToPrompter::Colours{colours}},
      ToPrompter{ToPrompter::Overlay{settings.overlay}},
      ToPrompter{ToPrompter::Place{cp::PlaceMode::floating, kFloating.frame}},
      ToPrompter{ToPrompter::Speed{75}},
      ToPrompter{ToPrompter::Script{{"one", "two"}, false}},
  };

  // The scratch folder arrives in the script as $1, where it looks for the first free launch
  // number.
  ASSERT_TRUE(room.start(helper, {scratch.path.string()}, kFloating, settings, script).has_value());
  EXPECT_TRUE(room.running());
  EXPECT_EQ(room.output(), cp::PlaceMode::floating);
  EXPECT_EQ(through_fence(room, scratch.path / "launch-1"), expected);

  // Started again without a stop() in between. The script finds launch-1 taken and logs to
  // launch-2, which keeps the two launches apart.
  ASSERT_TRUE(room.start(helper, {scratch.path.string()}, kFloating, settings, script).has_value());
  // The first helper was told to quit before the second started, and the second hears it all again.
  const std::vector<ToPrompter> first = written_down(scratch.path / "launch-1");
  // Has to end the test here, because back() on an empty vector below is undefined.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), ToPrompter{ToPrompter::Quit{}});
  EXPECT_EQ(through_fence(room, scratch.path / "launch-2"), expected);

  room.stop();
  EXPECT_FALSE(room.running());
  EXPECT_FALSE(room.output());
  room.send(ToPrompter{ToPrompter::Play{}});  // dropped without a helper
}

TEST(PrompterRoom, ScriptsAreSentOnlyWhenTheyChange) {
  Scratch scratch;
  const fs::path helper = scratch.script("helper", kFakeHelper);
  const fs::path log = scratch.path / "launch-1";
  PrompterRoom room(idle_sender());
  ASSERT_TRUE(room.start(helper, {scratch.path.string()}, kFloating, PrompterSettings{}, std::nullopt).has_value());
  // The number of messages the start itself caused. through_fence leaves its fence out of this
  // count, but the fence stays in the log.
  const std::size_t told = through_fence(room, log).size();

  room.set_script(std::nullopt);  // nothing shown, nothing sent
  room.set_script(PrompterScript{"s1", {"one", "two"}});
  room.set_script(PrompterScript{"s1", {"one", "two"}});
  // Same id with changed text: the message goes out with its second field true, marking an edit of
  // the script already shown.
  room.set_script(PrompterScript{"s1", {"one", "two, edited"}});
  // A new id is sent even though the chapters are the same, and this time the second field is
  // false.
  room.set_script(PrompterScript{"s2", {"one", "two, edited"}});
  // Taking the script away is sent as one with no chapters. The repeat on the next line sends
  // nothing, so seven calls make four messages.
  room.set_script(std::nullopt);
  room.set_script(std::nullopt);
  std::vector<ToPrompter> seen = through_fence(room, log);
  // Guards the erase below, which needs at least told + 1 elements. If told were 5, indexes 0 to 4
  // would be the start's messages, 5 its fence, and the comparison would begin at 6.
  ASSERT_GT(seen.size(), told + 1);
  seen.erase(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(told + 1));  // the start's and its fence
  EXPECT_EQ(seen, (std::vector<ToPrompter>{
                      ToPrompter{ToPrompter::Script{{"one", "two"}, false}},
                      ToPrompter{ToPrompter::Script{{"one", "two, edited"}, true}},
                      ToPrompter{ToPrompter::Script{{"one", "two, edited"}, false}},
                      ToPrompter{ToPrompter::Script{{}, false}},
                  }));
  EXPECT_FALSE(room.last_script());
}

TEST(PrompterRoom, AChapterJumpShowsUntilAReportCountsIt) {
  Scratch scratch;
  const fs::path helper = scratch.script("helper", kFakeHelper);
  PrompterRoom room(idle_sender());
  ASSERT_TRUE(room.start(helper, {scratch.path.string()}, kFloating, PrompterSettings{}, std::nullopt).has_value());
  // start() returns before the hello has been taken in, so the window and process id can be
  // checked only after a poll has brought an event.
  ASSERT_TRUE(wait_until([&] { return !room.poll().empty(); }));  // the hello
  EXPECT_EQ(room.window(), 77);
  EXPECT_EQ(room.pending_keep_out, 77);
  EXPECT_TRUE(room.helper_pid);

  // The script answers with applied 0 and chapter 0, a report that doesn't yet count this jump.
  // The room must go on showing 2, or the display would jump back for a moment.
  room.chapter(2);
  ASSERT_TRUE(room.pending_chapter());
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    return room.state.has_value();
  }));
  EXPECT_EQ(room.state->chapter, 2) << "the stale report shows the requested chapter";
  EXPECT_TRUE(room.pending_chapter());

  room.chapter(2);  // a state is held now: it shows the chapter at once
  // The seek's answer claims 1000 messages applied, more than were sent, so it covers the jump.
  // From then on the helper's own chapter, 1, replaces the requested 2.
  room.send(ToPrompter{ToPrompter::Seek{0.5}});
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    // The jump's stale report may come in first and still show 2, so the wait is for the chapter
    // and not for the next event. The state can be dereferenced because the earlier wait saw it
    // set.
    return room.state->chapter == 1;
  }));
  EXPECT_FALSE(room.pending_chapter());
  EXPECT_EQ(room.state->progress, 0.5);
  room.stop();
  EXPECT_FALSE(room.pending_chapter());
  EXPECT_FALSE(room.window());
}

// No helper is started here; take() gets the events directly, which allows orders and values a
// real launch would rarely give.
TEST(PrompterRoom, EventsInAnyOrder) {
  PrompterRoom room(idle_sender());
  cp::PrompterState report;
  report.chapter = 3;
  room.take({LinkEvent{LinkEvent::State{report}}});  // a report before any hello
  EXPECT_EQ(room.state, report);

  room.take({LinkEvent{LinkEvent::Up{1, 4321, std::nullopt, false, std::nullopt}}});
  EXPECT_EQ(room.pending_keep_out, 0) << "no window yet: 0 keeps out only our own";
  EXPECT_EQ(room.helper_pid, 4321u);
  // 2^40 doesn't fit in 32 bits, so this fails if the window id is narrowed anywhere on its way
  // through the room.
  room.take({LinkEvent{LinkEvent::Window{std::int64_t{1} << 40}}});
  EXPECT_EQ(room.window(), std::int64_t{1} << 40);
  EXPECT_EQ(room.pending_keep_out, std::int64_t{1} << 40);

  // The last field tells whether another launch follows. With true the process id and window are
  // cleared but no error is shown; with false, as in the next Down, the reason goes into the error
  // line.
  room.take({LinkEvent{LinkEvent::Down{1, 4321, "killed by signal 9", true}}});
  EXPECT_FALSE(room.error_line()) << "relaunching";
  EXPECT_FALSE(room.helper_pid);
  EXPECT_FALSE(room.window());
  room.take({LinkEvent{LinkEvent::Down{2, 4400, "exited with 3", false}}});
  EXPECT_EQ(room.error_line(), "The prompter stopped (exited with 3).");
  EXPECT_EQ(room.downs(), 2u);
  room.take({LinkEvent{LinkEvent::Up{3, 4500, 9, false, std::nullopt}}});
  EXPECT_FALSE(room.error_line()) << "a new hello clears it";
  EXPECT_EQ(room.launch(), 3u);

  const auto events = room.take({LinkEvent{LinkEvent::CouldNotStart{"The prompter couldn't be started: gone"}},
                                 LinkEvent{LinkEvent::Moved{{1, 2, 3, 4}}}});
  EXPECT_EQ(events.size(), 2u) << "every event goes back to the caller";
  EXPECT_EQ(room.error_line(), "The prompter couldn't be started: gone");
  EXPECT_FALSE(room.helper_pid);
}

TEST(PrompterRoom, AHelperThatKeepsDyingIsGivenUpOn) {
  Scratch scratch;
  // Says hello and then exits with 3 each time, so each launch counts as up before it goes down.
  const fs::path helper = scratch.script("dying", "printf '{\"kind\":\"hello\",\"pid\":%d}\\n' $$\nexit 3\n");
  PrompterRoom room(idle_sender());
  ASSERT_TRUE(room.start(helper, {}, kFloating, PrompterSettings{}, std::nullopt).has_value());
  std::vector<LinkEvent> seen;
  ASSERT_TRUE(wait_until([&] {
    // One poll may return several events or none, so they are gathered over all polls; the last
    // one gathered has to be the giving up.
    for (auto& event : room.poll()) seen.push_back(std::move(event));
    return !room.running();
  }));
  EXPECT_TRUE(std::holds_alternative<LinkEvent::GaveUp>(seen.back().value));
  EXPECT_EQ(room.downs(), 3u);
  EXPECT_EQ(room.error_line(),
            "The prompter stopped 3 times in a minute, so it wasn't started again. Turn it on to try again.");
  EXPECT_FALSE(room.output());

  // A relaunch that can't start.
  const fs::path vanishing = scratch.script("vanishing", "rm -f -- \"$0\"\nexit 0\n");
  // The script deletes its own file and exits. The first start therefore works, and the relaunch
  // finds no program to run.
  ASSERT_TRUE(room.start(vanishing, {}, kFloating, PrompterSettings{}, std::nullopt).has_value());
  EXPECT_FALSE(room.error_line()) << "a start forgets the last trouble";
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    return !room.running();
  }));
  ASSERT_TRUE(room.error_line());
  EXPECT_NE(room.error_line()->find("couldn't be started"), std::string::npos) << *room.error_line();

  // A program that can't start at all is the link's text, and nothing runs.
  auto failed = room.start("/nonexistent/helper", {}, kFloating, PrompterSettings{}, std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("/nonexistent/helper"), std::string::npos);
  EXPECT_FALSE(room.running());
}

TEST(PrompterRoom, TheVideoSenderKeepsItsPictureOnlyForCapture) {
  Scratch scratch;
  const fs::path helper = scratch.script("helper", kFakeHelper);
  // Off and transparent must ask the sender to clear its picture; capture must not.
  for (const auto mode : {cp::OverlayMode::off, cp::OverlayMode::transparent, cp::OverlayMode::capture}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto sender = idle_sender();
    PrompterRoom room(sender);
    PrompterSettings settings;
    settings.overlay.mode = mode;
    settings.overlay.videoBrightness = 1.2;
    ASSERT_TRUE(room.start(helper, {scratch.path.string()}, kFloating, settings, std::nullopt).has_value());
    EXPECT_EQ(sender->inspect([](const cp::SenderState& s) { return s.clear_requested; }),
              mode != cp::OverlayMode::capture);
    // Only the brightness was changed, so the filter's second value, the contrast, is still its
    // default of 1.0.
    EXPECT_EQ(sender->inspect([](const cp::SenderState& s) { return s.filter; }), (cp::VideoFilter{1.2, 1.0}));
    room.stop();
  }
}

TEST(PrompterRoomWithTheHelper, ShowsTheScriptAndReportsIt) {
  const fs::path program = checkout::build() / "nimbrello-prompter";
  ASSERT_TRUE(fs::exists(program)) << program;
  Scratch scratch;
  const fs::path frames = scratch.path / "frames.csv";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrompterRoom room;
  PrompterSettings settings;
  settings.look.fontSize = 24;
  const PrompterScript script{"s1", {"one two three", "four five six"}};
  ASSERT_TRUE(room.start(program, {"--frame-log", frames.string()}, kFloating, settings, script).has_value());
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    return room.helper_pid.has_value();
  }));
  EXPECT_TRUE(room.pending_keep_out);
  room.send(ToPrompter{ToPrompter::Show{}});
  // Worked out here from the same look and count-down the room was given. When the helper reports
  // an equal digest, it has taken up this look and not an earlier one.
  const std::string digest = cp::look_digest(settings.look, settings.countdown);
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    return room.state && room.state->shown && room.state->chapters == 2 && room.state->look == digest;
  })) << (room.state ? room.state->look.value_or("no look") : "no report");

  // Chapters count from 0, so this asks for the second of the two.
  room.chapter(1);
  ASSERT_TRUE(wait_until([&] {
    room.poll();
    return !room.pending_chapter();
  }));
  EXPECT_EQ(room.state->chapter, 1);

  room.stop();
  std::ifstream log(frames);
  std::string header, row;
  std::getline(log, header);
  EXPECT_EQ(header, "frame,drawn,presented,offset,moved");
  // One row after the header is enough, since the number of frames drawn depends on timing.
  EXPECT_TRUE(static_cast<bool>(std::getline(log, row))) << "frames were drawn";
}

}  // namespace
}  // namespace corvelin::app::prompter
