/*
 * Checks the teleprompter link from its small parts outward. The first tests feed plain values to
 * the restore, relaunch, status and path logic; later ones launch child processes, either the
 * built helper or shell scripts that play one kind of helper behaviour. Watched gathers a link's
 * events into a growing list, and the tests wait on conditions over that list. A quit sent as a
 * message ends the helper but leaves the link free to launch another within its exit limit,
 * whereas stop() ends both. Environment settings meant for a helper must be in place before
 * started(), because the child inherits them at launch.
 */
#include "record/prompter/prompter_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <png.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/host_clock.h"
#include "core/testing/checkout.h"
#include "media/io/ffmpeg/child_process.h"
#include "record/prompter/video_sender.h"
#include "record/screen/testing/window_hints.h"
#include "record/screen/testing/xvfb_fixture.h"

namespace corvelin::prompter {
namespace {

namespace fs = std::filesystem;

// The helper from the build tree. The end-to-end test asserts that it exists before running, so an
// unbuilt helper fails once and plainly there.
const fs::path kHelper = checkout::build() / "nimbrello-prompter";

// With `keep` false the script drops the remembered position; with it true the position and the
// playing state carry over to the new text.
ToPrompter script_of(std::vector<std::string> chapters, bool keep = false) {
  return ToPrompter{ToPrompter::Script{std::move(chapters), keep}};
}
// These builders return equal messages on each call, so a test can send one and later compare a
// replayed or recorded message with a fresh one.
ToPrompter look_message() {
  PrompterLook look;
  look.fontSize = 48;
  return ToPrompter{ToPrompter::Look{look, false}};
}
ToPrompter colours_message() {
  return ToPrompter{ToPrompter::Colours{PrompterColours{"#101010", "#f0f0f0", "#ff8800", "Inter", {}}}};
}
ToPrompter overlay_message() {
  OverlaySettings overlay;
  overlay.bgOpacity = 0.5;
  return ToPrompter{ToPrompter::Overlay{overlay}};
}
ToPrompter place_message() { return ToPrompter{ToPrompter::Place{PlaceMode::external, Frame{10, 20, 800, 450}}}; }
ToPrompter voice_message() { return ToPrompter{ToPrompter::Voice{true, VoiceSyncState::tracking, 0.75, false}}; }
ToPrompter voice_target_message() { return ToPrompter{ToPrompter::VoiceTarget{12, 11}}; }

TEST(PrompterRestore, RecordsWhatANewHelperMustBeToldAndReplaysItInOrder) {
  Restore restore;
  // Fed in an order far from the expected one, with the voice target first and the look late, so a
  // replay that merely repeated the order of arrival would fail.
  for (const auto& message :
       {voice_target_message(), voice_message(), script_of({"one", "two"}), ToPrompter{ToPrompter::Play{}},
        ToPrompter{ToPrompter::Speed{90}}, ToPrompter{ToPrompter::Seek{0.25}}, ToPrompter{ToPrompter::Elapsed{12}},
        place_message(), overlay_message(), colours_message(), look_message(), ToPrompter{ToPrompter::Chapter{1}},
        ToPrompter{ToPrompter::Show{}}, ToPrompter{ToPrompter::Manual{ManualScroll::down}},
        ToPrompter{ToPrompter::Quit{}}})
    restore.take(message);
  // Eleven of the fifteen messages come back; chapter, show, manual and quit leave no trace. The
  // script has to precede seek and play, because a script without `keep` forgets the position and
  // stops playing.
  const std::vector<ToPrompter> expected = {
      look_message(),
      colours_message(),
      overlay_message(),
      place_message(),
      script_of({"one", "two"}, false),
      ToPrompter{ToPrompter::Speed{90}},
      ToPrompter{ToPrompter::Seek{0.25}},
      ToPrompter{ToPrompter::Elapsed{12}},
      ToPrompter{ToPrompter::Play{}},
      voice_message(),
      voice_target_message(),
  };
  EXPECT_EQ(restore.replay(), expected);
}

TEST(PrompterRestore, ScriptsPauseAndResetForgetThePositionAsTheyShould) {
  // Each starts from a helper that was playing at 0.5 of a script with 30 s elapsed.
  Restore playing;
  playing.chapters = std::vector<std::string>{"a"};
  playing.seek = 0.5;
  playing.elapsed = 30;
  playing.playing = true;
  // Expected state after one message. A new script drops the position and stops playing but leaves
  // the 30 s elapsed alone. An empty script clears everything even when asked to keep its place,
  // since the chapters are either absent or a list with something in it. Reset keeps the script;
  // pause changes only `playing`.
  struct Case {
    const char* name;
    ToPrompter message;
    std::optional<std::vector<std::string>> chapters;
    std::optional<double> seek;
    std::optional<double> elapsed;
    bool playing;
  } cases[] = {
      {"a new script", script_of({"b"}), std::vector<std::string>{"b"}, std::nullopt, 30, false},
      {"a new script keeping its place", script_of({"b"}, true), std::vector<std::string>{"b"}, 0.5, 30, true},
      {"an empty script", script_of({}), std::nullopt, std::nullopt, std::nullopt, false},
      {"an empty script keeping its place", script_of({}, true), std::nullopt, std::nullopt, std::nullopt, false},
      {"reset", ToPrompter{ToPrompter::Reset{}}, std::vector<std::string>{"a"}, std::nullopt, std::nullopt, false},
      {"pause", ToPrompter{ToPrompter::Pause{}}, std::vector<std::string>{"a"}, 0.5, 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one message's effect doesn't leak into the next.
    Restore restore = playing;
    restore.take(c.message);
    EXPECT_EQ(restore.chapters, c.chapters);
    EXPECT_EQ(restore.seek, c.seek);
    EXPECT_EQ(restore.elapsed, c.elapsed);
    EXPECT_EQ(restore.playing, c.playing);
  }

  // Colours set to none are still told; a voice target alone is not; elapsed 0 is not.
  Restore partial;
  // Sets the outer optional and leaves the inner one empty, which differs from colours never
  // having been mentioned: the first is replayed, the second is not.
  partial.take(ToPrompter{ToPrompter::Colours{std::nullopt}});
  partial.take(voice_target_message());
  partial.take(ToPrompter{ToPrompter::Elapsed{0}});
  EXPECT_EQ(partial.replay(), (std::vector<ToPrompter>{ToPrompter{ToPrompter::Colours{std::nullopt}}}));
}

TEST(PrompterRelaunches, AtMostTwoRelaunchesWithinAMinute) {
  Relaunches quick;
  // The count includes the exit being recorded. With the default limit of 3, counts 1 and 2 still
  // allow a relaunch and 3 does not, hence two relaunches.
  EXPECT_EQ(quick.record_exit(0), 1u);
  EXPECT_EQ(quick.record_exit(0.1), 2u);
  EXPECT_EQ(quick.record_exit(0.2), 3u);
  Relaunches spread;
  EXPECT_EQ(spread.record_exit(0), 1u);
  EXPECT_EQ(spread.record_exit(30), 2u);
  // At 70 the exit at 0 is 70 s old and is forgotten, while the one at 30 is 40 s old and stays:
  // 30 and 70 make two.
  EXPECT_EQ(spread.record_exit(70), 2u);  // the exit at 0 is more than a minute old
  // The exit at 30 is now exactly 60 s old. Only those more than `span` seconds old are dropped,
  // so it still counts.
  EXPECT_EQ(spread.record_exit(90), 3u);  // 30, 70 and 90
}

TEST(PrompterDescribe, WaitStatuses) {
  // In a wait status the exit code sits in the second byte and the signal in the low seven bits,
  // so 3 << 8 is a normal exit with code 3 and a bare 9 is death by signal 9.
  EXPECT_EQ(describe(3 << 8), "exited with 3");
  EXPECT_EQ(describe(0), "exited with 0");
  EXPECT_EQ(describe(9), "killed by signal 9");
  EXPECT_EQ(describe(15 | 0x80), "killed by signal 15");  // the core-dump bit is not part of the signal
  // A low byte of 0x7F marks a stopped process, with the stopping signal (19) above it. It has
  // neither an exit code nor a killing signal, so the plain word is used.
  EXPECT_EQ(describe((19 << 8) | 0x7F), "ended");
}

// A folder of its own under the temporary folder, removed at the end.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer of its own, not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "corvelin-link-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    // The overload that takes an error code reports failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path script(const std::string& name, const std::string& body) const {
    const fs::path file = path / name;
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    // Linux refuses to execute a file that is still open for writing, so it must not stay open
    // until the link starts the script.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    ::chmod(file.c_str(), 0755);
    return file;
  }
};

TEST(PrompterBundledPath, InstalledLayoutFirstThenBesideTheExecutable) {
  ScratchFolder scratch;
  fs::create_directories(scratch.path / "bin");
  // A second bin folder with no libexec beside it, which makes bundled_path fall back to the
  // executable's own folder.
  fs::create_directories(scratch.path / "other/bin");
  fs::create_directories(scratch.path / "libexec/corvelin");
  std::ofstream(scratch.path / "libexec/corvelin/nimbrello-prompter") << "";
  EXPECT_EQ(bundled_path(scratch.path / "bin/corvelin-app"), scratch.path / "libexec/corvelin/nimbrello-prompter");
  EXPECT_EQ(bundled_path(scratch.path / "other/bin/corvelin-app"), scratch.path / "other/bin/nimbrello-prompter");
  // A bare name has no folder part, so the answer is relative as well. The next case, an
  // executable directly in the root, must keep its slash.
  EXPECT_EQ(bundled_path("corvelin-app"), fs::path("nimbrello-prompter"));
  EXPECT_EQ(bundled_path("/corvelin-app"), fs::path("/nimbrello-prompter"));

  ::setenv("CORVELIN_PROMPTER_ARGS",
           " --headless\t--exit-after\xc2\xa0"
           "5 ",
           1);
  // The variable set above mixes a leading space, a tab, a no-break space (C2 A0 in UTF-8) and a
  // trailing space; they all separate arguments and none yields an empty one. Its literal is
  // broken before the 5 because a hex escape would otherwise swallow that digit.
  const LinkOptions options = application_link_options("/opt/corvelin/bin/corvelin-app");
  ::unsetenv("CORVELIN_PROMPTER_ARGS");
  EXPECT_EQ(options.program, fs::path("/opt/corvelin/bin/nimbrello-prompter"));
  EXPECT_EQ(options.args, (std::vector<std::string>{"--headless", "--exit-after", "5"}));
  EXPECT_FALSE(options.show_on_hello);
}

// One link to watch: its events as they arrive.
class Watched {
 public:
  explicit Watched(PrompterLink link) : link_(std::move(link)) {}
  PrompterLink& link() { return link_; }

  // Waits (10 s at most) until the events seen so far satisfy `done`.
  bool wait_for(const std::function<bool(const std::vector<LinkEvent>&)>& done) {
    const double limit = host_seconds() + 10;
    for (;;) {
      for (auto& event : link_.drain()) {
        arrival_.push_back(host_seconds());
        seen_.push_back(std::move(event));
      }
      // Tested after draining and before the time limit, so a condition that already holds returns
      // at once, and events that came in during the last sleep still count.
      if (done(seen_)) return true;
      if (host_seconds() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  template <class T>
  std::vector<T> all() const {
    // Looks only at events already drained by a wait; it doesn't fetch new ones. The copies stay
    // valid when a later wait grows `seen_`.
    std::vector<T> out;
    for (const auto& event : seen_)
      if (const auto* e = std::get_if<T>(&event.value)) out.push_back(*e);
    return out;
  }
  template <class T>
  bool wait_count(std::size_t count) {
    // `count` is the total since the link started, not the number still to come. To wait for one
    // more event, pass the present count plus one.
    return wait_for([&](const auto&) { return all<T>().size() >= count; });
  }
  // When the first event of that kind arrived, for the launch given where it has one.
  template <class T>
  double arrival_of(std::uint32_t launch) const {
    // Reads the event's `launch`, so it compiles only for kinds that carry one, Up and Down.
    for (std::size_t i = 0; i < seen_.size(); ++i)
      if (const auto* e = std::get_if<T>(&seen_[i].value); e && e->launch == launch) return arrival_[i];
    // No such event has been seen. Callers wait for the event first, so they don't subtract this
    // value as if it were a time.
    return -1;
  }
  const std::vector<LinkEvent>& seen() const { return seen_; }

 private:
  PrompterLink link_;
  std::vector<LinkEvent> seen_;
  // Runs parallel to `seen_`, index for index. It holds the time an event was drained, not when it
  // happened, so it is accurate to about the 5 ms poll only while a wait is running.
  std::vector<double> arrival_;
};

// The lines a recorder launch wrote down, decoded.
std::vector<ToPrompter> recorded(const fs::path& file) {
  // A file that doesn't exist yet gives an empty list, so callers may poll for a launch before its
  // recorder has created the file.
  std::ifstream in(file);
  std::vector<ToPrompter> out;
  for (std::string line; std::getline(in, line);)
    if (auto message = ToPrompter::decode(line)) out.push_back(*message);
  return out;
}

// For conditions outside the link, such as a file's contents. Unlike Watched::wait_for it doesn't
// drain events, so nothing new shows up in seen() meanwhile.
bool wait_until(const std::function<bool()>& done) {
  const double limit = host_seconds() + 10;
  while (!done()) {
    if (host_seconds() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A helper that says hello, then (in the mode "state") one state report whose `applied` is 0, and writes
// every line it is sent to launch-N in its folder until "quit".
const char* const kRecorder = R"(dir="$1"; mode="$2"
n=1; while [ -e "$dir/launch-$n" ]; do n=$((n+1)); done
out="$dir/launch-$n"; : > "$out"
printf '{"kind":"hello","pid":%d}\n' $$
if [ "$mode" = state ]; then
  if [ $n -eq 1 ]; then p=0.25; else p=0.9; fi
  printf '{"applied":0,"isPlaying":false,"kind":"state","progress":%s}\n' $p
fi
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$out"
  case "$line" in *'"kind":"quit"'*) exit 0 ;; esac
done
)";

struct Scenario {
  const char* name;
  // A failed ASSERT inside `run` returns from that lambda only, so the check for leftover children
  // and the remaining scenarios still go ahead.
  std::function<void(ScratchFolder&)> run;
};

// `limit` counts exits, not relaunches: with 1 the first exit already makes the link give up,
// which suits scenarios that want a single launch.
LinkOptions helper_options(std::vector<std::string> args, std::size_t limit = 3) {
  LinkOptions options;
  options.program = kHelper;
  options.args = std::move(args);
  options.relaunches.limit = limit;
  return options;
}

std::optional<Watched> started(LinkOptions options) {
  auto link = PrompterLink::start(std::move(options));
  // The error text is evaluated only when the check fails, so error() isn't called on a successful
  // result. EXPECT is used because ASSERT can't return from a function that yields a value; the
  // caller asserts on the empty optional.
  EXPECT_TRUE(link.has_value()) << link.error();
  if (!link) return std::nullopt;
  return Watched(std::move(*link));
}

// To the link this is a message like the others: the helper exits with 0, and the link treats that
// as an exit to recover from. Only stop() and stop_waiting() tell it not to relaunch.
const ToPrompter kQuit{ToPrompter::Quit{}};

TEST(PrompterLinkEndToEnd, Scenarios) {
  ASSERT_TRUE(fs::exists(kHelper)) << kHelper;
  // The describe() text for signal 9 followed by the link's own reason. A kill that follows from
  // stop_waiting has the first part alone, as the stopping scenarios below check.
  const std::string killed_silent = "killed by signal 9. (killed: it closed its output but didn't end)";
  Scenario scenarios[] = {
      {"a relaunched helper is told what the last one knew, in order, then shown on hello",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         options.program = scratch.script("recorder", kRecorder);
         options.args = {scratch.path.string(), "record"};
         options.show_on_hello = true;
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(1));
         // Sent in another order than the replay's; the moments among them are not replayed.
         for (const auto& message :
              {voice_message(), voice_target_message(), script_of({"one", "two"}), ToPrompter{ToPrompter::Play{}},
               ToPrompter{ToPrompter::Speed{90}}, ToPrompter{ToPrompter::Seek{0.25}},
               ToPrompter{ToPrompter::Elapsed{12}}, look_message(), colours_message(), overlay_message(),
               place_message(), ToPrompter{ToPrompter::Chapter{1}}, ToPrompter{ToPrompter::Show{}},
               ToPrompter{ToPrompter::Manual{ManualScroll::up}}})
           watched->link().send(message);
         watched->link().send(kQuit);
         ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(2));
         const fs::path second = scratch.path / "launch-2";
         // Twelve lines are eleven replayed messages plus the show that follows the hello. The Up
         // event can arrive before the recorder has written them down, hence the polling.
         ASSERT_TRUE(wait_until([&] { return recorded(second).size() >= 12; }));
         const std::vector<ToPrompter> expected = {look_message(),
                                                   colours_message(),
                                                   overlay_message(),
                                                   place_message(),
                                                   script_of({"one", "two"}),
                                                   ToPrompter{ToPrompter::Speed{90}},
                                                   ToPrompter{ToPrompter::Seek{0.25}},
                                                   ToPrompter{ToPrompter::Elapsed{12}},
                                                   ToPrompter{ToPrompter::Play{}},
                                                   voice_message(),
                                                   voice_target_message(),
                                                   ToPrompter{ToPrompter::Show{}}};
         EXPECT_EQ(recorded(second), expected);
         // The count began again with launch 2. The sixteen lines the first helper got (show on
         // hello, fourteen messages, quit) are no longer in it.
         EXPECT_EQ(watched->link().written(), 12u);
         const auto up = watched->all<LinkEvent::Up>();
         const auto down = watched->all<LinkEvent::Down>();
         ASSERT_EQ(down.size(), 1u);
         EXPECT_EQ(up[0].launch, 1u);
         EXPECT_EQ(up[1].launch, 2u);
         // The script reports its shell's own process number, which matches the process the link
         // started because no other process stands between them.
         EXPECT_EQ(static_cast<int>(up[0].pid), down[0].pid);
         EXPECT_EQ(down[0].status, "exited with 0");
         EXPECT_TRUE(down[0].relaunching);
         watched->link().stop();
         // stop() has waited for the recorder to end, and the recorder writes a line down before
         // acting on it, so the quit is in the file by now.
         EXPECT_EQ(recorded(second).back(), kQuit);
       }},
      {"the real helper carries on where the last one was",
       [](ScratchFolder&) {
         auto watched = started(helper_options({"--headless"}));
         ASSERT_TRUE(watched);
         watched->link().send(look_message());
         watched->link().send(script_of({std::string(34 * 20, 'a')}));
         watched->link().send(ToPrompter{ToPrompter::Seek{0.5}});
         // Builds a condition that holds only for reports from the given launch: the latest Up
         // decides whose reports follow. Without that, the first helper's report at 0.5 would
         // satisfy the wait for the second. The launch number is captured by value because the
         // returned lambda outlives this call.
         auto at_half = [](std::uint32_t from_launch) {
           return [from_launch](const std::vector<LinkEvent>& events) {
             bool in_launch = false;
             for (const auto& event : events) {
               if (const auto* up = std::get_if<LinkEvent::Up>(&event.value)) in_launch = up->launch == from_launch;
               const auto* state = std::get_if<LinkEvent::State>(&event.value);
               if (in_launch && state && state->state.progress == 0.5 && state->state.look) return true;
             }
             return false;
           };
         };
         ASSERT_TRUE(watched->wait_for(at_half(1)));
         watched->link().send(kQuit);
         ASSERT_TRUE(watched->wait_for(at_half(2)));
         watched->link().stop();
         // The link thread is finished, but events it sent before ending can still be drained.
         ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(2));
         const auto down = watched->all<LinkEvent::Down>();
         ASSERT_EQ(down.size(), 2u);
         EXPECT_TRUE(down[0].relaunching);
         EXPECT_FALSE(down[1].relaunching);
         EXPECT_EQ(down[1].status, "exited with 0");
       }},
      {"a helper that ends at once three times is given up on the third",
       [](ScratchFolder&) {
         auto watched = started(helper_options({"--headless", "--exit-after", "0"}));
         ASSERT_TRUE(watched);
         // GaveUp follows the last Down, so waiting for it ensures that all three Down events have
         // been collected.
         ASSERT_TRUE(watched->wait_count<LinkEvent::GaveUp>(1));
         const auto down = watched->all<LinkEvent::Down>();
         ASSERT_EQ(down.size(), 3u);
         for (std::uint32_t i = 0; i < 3; ++i) {
           EXPECT_EQ(down[i].launch, i + 1);
           EXPECT_EQ(down[i].status, "exited with 0");
           EXPECT_EQ(down[i].relaunching, i < 2);
         }
         EXPECT_EQ(watched->all<LinkEvent::GaveUp>().front().deaths, 3u);
         EXPECT_TRUE(std::holds_alternative<LinkEvent::GaveUp>(watched->seen().back().value));
         watched->link().stop();
       }},
      {"exits at 0, 30 and 70 s are all relaunched",
       [](ScratchFolder&) {
         // Shared and atomic because the clock function is copied into the link, which may call it
         // on its own thread while the test moves the shift.
         auto shift = std::make_shared<std::atomic<double>>(0);
         LinkOptions options = helper_options({"--headless"});
         options.clock = [shift] { return host_seconds() + shift->load(); };
         auto watched = started(options);
         ASSERT_TRUE(watched);
         for (const double at : {0.0, 30.0, 70.0}) {
           const std::size_t before = watched->all<LinkEvent::Up>().size();
           ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(before == 0 ? 1 : before));
           shift->store(at);
           watched->link().send(kQuit);
           // The next shift must wait for the new helper's Up, which shows that the previous exit
           // has been recorded at its own time. At 70 the exit at 0 is out of the span, leaving
           // two, below the limit of 3.
           ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(watched->all<LinkEvent::Up>().size() + 1)) << at;
         }
         watched->link().stop();
         // Three exits that were relaunched and one caused by stop(), which is reported as not
         // relaunching.
         ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(4));
         const auto down = watched->all<LinkEvent::Down>();
         ASSERT_EQ(down.size(), 4u);
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(down[i].relaunching) << i;
         EXPECT_FALSE(down[3].relaunching);
         EXPECT_TRUE(watched->all<LinkEvent::GaveUp>().empty());
       }},
      {"lines that do not decode are skipped between reports",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         options.program = scratch.script("chatty", R"(printf '{"kind":"hello","pid":%d}\n' $$
echo 'not json'
echo '{"kind":"window","id":7}'
echo '{"kind":"Closed"}'
echo '{"kind":"moved","frame":[1,2,300,200]}'
printf '{"kind":"closed"}\r\n'
exit 3
)");
         options.relaunches.limit = 1;
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::GaveUp>(1));
         const auto& seen = watched->seen();
         // Of six output lines two don't decode: the plain text and the kind with a capital C. The
         // four good ones, including the one ending in a carriage return, are followed by Down and
         // GaveUp.
         ASSERT_EQ(seen.size(), 6u);
         EXPECT_TRUE(std::holds_alternative<LinkEvent::Up>(seen[0].value));
         EXPECT_EQ(seen[1], (LinkEvent{LinkEvent::Window{7}}));
         EXPECT_EQ(seen[2], (LinkEvent{LinkEvent::Moved{Frame{1, 2, 300, 200}}}));
         EXPECT_EQ(seen[3], (LinkEvent{LinkEvent::Closed{}}));
         const auto& down = std::get<LinkEvent::Down>(seen[4].value);
         EXPECT_EQ(down.status, "exited with 3");
         EXPECT_FALSE(down.relaunching);
         EXPECT_EQ(seen[5], (LinkEvent{LinkEvent::GaveUp{1}}));
       }},
      {"a state report from before the replay was applied leaves the remembered position alone",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         options.program = scratch.script("recorder", kRecorder);
         options.args = {scratch.path.string(), "state"};
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::State>(1));  // 0.25 at launch 1: nothing was replayed
         watched->link().send(kQuit);
         ASSERT_TRUE(watched->wait_count<LinkEvent::State>(2));  // 0.9 at launch 2, before its replay applied
         watched->link().send(kQuit);
         ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(3));
         const fs::path third = scratch.path / "launch-3";
         ASSERT_TRUE(wait_until([&] { return !recorded(third).empty(); }));
         // Launch 2 was sent the seek to 0.25, but its 0.9 came with `applied` at 0, so it
         // described the helper before that line took effect. Taking it in would have moved the
         // position to 0.9 for launch 3.
         EXPECT_EQ(recorded(third).front(), (ToPrompter{ToPrompter::Seek{0.25}}));
         watched->link().stop();
       }},
      {"stopping a helper that ignores quit kills it after the time-out",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         // exec turns the shell itself into the sleeper, so the process the link kills is the one
         // that sleeps. A child sleep would outlive the shell.
         options.program = scratch.script("stubborn", "exec sleep 600\n");
         auto watched = started(options);
         ASSERT_TRUE(watched);
         const double before = host_seconds();
         watched->link().stop_waiting(0.3);
         const double took = host_seconds() - before;
         // The lower bound shows that the helper gets its whole time-out before it is killed.
         EXPECT_GE(took, 0.3);
         EXPECT_LT(took, 10.0) << "the helper would sleep for ten minutes";
         ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
         const auto down = watched->all<LinkEvent::Down>().front();
         EXPECT_EQ(down.status, "killed by signal 9");
         EXPECT_FALSE(down.relaunching);
       }},
      {"a stop ends a helper that no longer reads instead of waiting on a write stuck in its full input",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         options.program = scratch.script("deaf", "exec sleep 600\n");
         auto watched = started(options);
         ASSERT_TRUE(watched);
         LinkSender sender = watched->link().sender();
         std::atomic<bool> sent{false};
         // The send blocks once the pipe is full, so it needs a thread of its own. It uses a
         // copied LinkSender, leaving the link object to this thread.
         std::thread writer([&] {
           sender.send(script_of({std::string(512 * 1024, 'a')}));  // far beyond what a pipe holds
           sent = true;
         });
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         EXPECT_FALSE(sent);
         const double before = host_seconds();
         watched->link().stop_waiting(0.3);
         EXPECT_LT(host_seconds() - before, 1.5);
         // The join returns only if killing the helper released the blocked write. It must also
         // come before `sent` goes out of scope, since the thread refers to it.
         writer.join();
         EXPECT_TRUE(sent);
         ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
         EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, "killed by signal 9");
       }},
      {"stopping a link whose helper has ended returns at once",
       [](ScratchFolder&) {
         auto watched = started(helper_options({"--headless", "--exit-after", "0"}, 1));
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::GaveUp>(1));
         const double before = host_seconds();
         // The five seconds allowed are far above the one second checked, so a stop that waited
         // out its time with no helper left would be noticed.
         watched->link().stop_waiting(5);
         EXPECT_LT(host_seconds() - before, 1);
         watched->link().send(ToPrompter{ToPrompter::Play{}});  // recorded, written nowhere
         EXPECT_EQ(watched->link().written(), 0u);
       }},
      {"the helper's --exit-after 2 ends it about two seconds after it began",
       [](ScratchFolder&) {
         auto watched = started(helper_options({"--headless", "--exit-after", "2"}, 1));
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
         // One wait collects both events while polling, so the difference is good to a few
         // milliseconds and leaves out the time the process needed to start.
         const double lived = watched->arrival_of<LinkEvent::Down>(1) - watched->arrival_of<LinkEvent::Up>(1);
         EXPECT_GT(lived, 1.8);
         EXPECT_LT(lived, 3.5);
         EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, "exited with 0");
         // It reported all along, 100 ms apart while nothing moves.
         EXPECT_GT(watched->all<LinkEvent::State>().size(), 10u);
       }},
      {"a helper that closes its output but keeps running is killed after a second",
       [&](ScratchFolder& scratch) {
         LinkOptions options;
         options.program =
             scratch.script("silent", "printf '{\"kind\":\"hello\",\"pid\":1}\\n'\nexec >&-\nexec sleep 600\n");
         options.relaunches.limit = 1;
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::GaveUp>(1));
         const double silent_for = watched->arrival_of<LinkEvent::Down>(1) - watched->arrival_of<LinkEvent::Up>(1);
         EXPECT_GT(silent_for, 0.9);
         EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, killed_silent);
       }},
      {"output that is not UTF-8 counts as closed output",
       [&](ScratchFolder& scratch) {
         LinkOptions options;
         options.program = scratch.script(
             "garbled",
             "printf '{\"kind\":\"hello\",\"pid\":1}\\n\\377\\n{\"kind\":\"window\",\"id\":1}\\n'\nexec sleep 600\n");
         options.relaunches.limit = 1;
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::GaveUp>(1));
         // Byte 0xFF (octal 377) can't occur in UTF-8. Reading stops there, so the valid window
         // line after it is not reported, and the helper is killed as if it had closed its output.
         EXPECT_TRUE(watched->all<LinkEvent::Window>().empty());
         EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, killed_silent);
       }},
      {"a relaunch that cannot start ends the link with its text",
       [](ScratchFolder& scratch) {
         LinkOptions options;
         // The script deletes its own file during the first launch, so the first start succeeds
         // and the relaunch finds nothing to run.
         options.program = scratch.script("vanishing", "rm -f -- \"$0\"\nexit 0\n");
         auto watched = started(options);
         ASSERT_TRUE(watched);
         ASSERT_TRUE(watched->wait_count<LinkEvent::CouldNotStart>(1));
         EXPECT_EQ(watched->all<LinkEvent::CouldNotStart>().front().text,
                   "The prompter (" + options.program.string() + ") couldn't be started: No such file or directory");
         // Down announces the relaunch before it has been tried, so `relaunching` is no promise
         // that another Up will follow.
         EXPECT_TRUE(watched->all<LinkEvent::Down>().front().relaunching);
         watched->link().stop();
       }},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    {
      // The scenario's Watched, and with it the link, is destroyed when `run` returns, so no
      // helper is still using the folder when it is removed.
      ScratchFolder scratch;
      scenario.run(scratch);
    }
    // Every helper the link started has been reaped: this process has no child left, ended or not.
    errno = 0;
    // With WNOHANG a living child would give 0 and an unreaped one its process number. Only -1
    // with ECHILD means there is no child at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

TEST(PrompterLinkStart, AProgramThatCannotRunIsAClearError) {
  LinkOptions options;
  options.program = "/nonexistent/nimbrello-prompter";
  // A failure of the very first start comes back as the result's error; the CouldNotStart event is
  // for relaunches.
  auto link = PrompterLink::start(options);
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error(),
            "The prompter (/nonexistent/nimbrello-prompter) couldn't be started: No such file or directory");
}

// The helper program itself, outside any link.
TEST(PrompterHelperProgram, EndsWhenItsInputClosesAndRefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"--headless"}, 0, ""},
      {{"--headless", "--bogus"}, 2, "corvelin-prompter: unexpected argument --bogus\n"},
      {{"--measure"}, 2, "corvelin-prompter: --measure needs a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    auto child = av::ChildProcess::spawn(kHelper, c.args);
    ASSERT_TRUE(child.has_value()) << child.error();
    const double before = host_seconds();
    // End of input is what tells the helper in the first case to finish. The other two are refused
    // for their arguments, whatever their input does.
    child->input().close();
    std::string error;
    // Both outputs are read at the same time. Reading one to its end first could hang if the child
    // filled the other pipe and stopped to wait for a reader.
    std::thread reader([&] { error = av::read_to_end(child->error().get()); });
    const std::string output = av::read_to_end(child->output().get());
    reader.join();
    auto status = child->wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_LT(host_seconds() - before, 1.0);
    EXPECT_EQ(status->code, c.status);
    EXPECT_EQ(error, c.error);
    if (c.status == 0) {
      // rfind from position 0 tests for a prefix. It stops before the process number, which
      // differs from run to run.
      EXPECT_EQ(output.rfind("{\"excludedBySelf\":false,\"kind\":\"hello\",\"pid\":", 0), 0u) << output;
    }
  }
}

// A PNG file as straight RGBA rows; empty when it does not read.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  // Four bytes, red first, with rows packed without gaps: in a picture 640 wide, (2, 2) starts at
  // byte (2 * 640 + 2) * 4 = 5128. Nothing checks the range, so callers assert the size first.
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(y * width + x) * 4]; }
};
Picture read_picture(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Set after the header is read, which fills in the file's own format; libpng then converts to
  // 8-bit RGBA whatever the file holds. The buffer size below depends on this choice.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return Picture{};
  // The size is filled in only after a complete read, so a failed one leaves it at 0 and the
  // caller's size check catches it.
  out.width = image.width;
  out.height = image.height;
  return out;
}

// The helper with its window, on the offscreen platform, driven through the link as the application does.
TEST(PrompterWindowMode, ShowsTheScriptReportsAndEndsCleanly) {
  ScratchFolder folder;
  const fs::path picture = folder.path / "frame.png";
  const fs::path log = folder.path / "frames.csv";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("CORVELIN_PROMPTER_FRAME_PNG", picture.c_str(), 1);
  // The helper inherits the environment as it starts, so the picture variable can be removed
  // straight afterwards and doesn't reach helpers of later tests. A limit of 1 keeps a second
  // helper from starting after the quit.
  auto watched = started(helper_options({"--frame", "0,0,640,360", "--frame-log", log.string()}, 1));
  ::unsetenv("CORVELIN_PROMPTER_FRAME_PNG");
  ASSERT_TRUE(watched);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(1));
  const auto up = watched->all<LinkEvent::Up>().front();
  EXPECT_TRUE(up.window.has_value()) << "the hello names the window";
  EXPECT_FALSE(up.excluded_by_self);

  PrompterLook look;
  look.fontSize = 24;
  look.fontMultiplier = 1;
  look.cuePosition = 0.5;
  look.cueThickness = 4;
  look.cueOpacity = 1;
  // The edge blur and the progress bar are turned off so that the pixel checks below meet only the
  // stage, the cue line and the text.
  look.edgeBlurEnabled = false;
  look.showProgressBar = false;
  look.margin = 0.25;
  look.textWidth = TextWidth::narrow;
  watched->link().send(ToPrompter{ToPrompter::Look{look, false}});
  watched->link().send(
      ToPrompter{ToPrompter::Colours{PrompterColours{"102030", "ffffff", "00ff00", std::nullopt, {}}}});
  std::string script;
  for (int k = 0; k < 200; ++k) script += "word ";
  watched->link().send(script_of({script}));
  watched->link().send(ToPrompter{ToPrompter::Show{}});
  watched->link().send(ToPrompter{ToPrompter::Seek{0.5}});
  ASSERT_TRUE(watched->wait_for([](const std::vector<LinkEvent>& events) {
    for (const auto& event : events) {
      const auto* state = std::get_if<LinkEvent::State>(&event.value);
      // All three must hold in the same report: the window is shown, the seek has been applied and
      // the script has been laid out.
      if (state && state->state.shown && state->state.progress == 0.5 && state->state.content_height > 0) return true;
    }
    return false;
  }));

  // The picture and the log are read only after the helper has exited, when it can no longer be
  // writing them.
  watched->link().send(kQuit);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
  EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, "exited with 0");
  watched->link().stop();

  std::ifstream frames(log);
  std::string header;
  std::getline(frames, header);
  EXPECT_EQ(header, "frame,drawn,presented,offset,moved");
  std::string row;
  EXPECT_TRUE(static_cast<bool>(std::getline(frames, row))) << "frames were drawn";

  const Picture shot = read_picture(picture);
  ASSERT_EQ(shot.width, 640u);
  ASSERT_EQ(shot.height, 360u);
  // The stage colour in the corner, the green cue line across the middle row, and white text only inside the
  // script column (from 160, a quarter in, to 160 + 320).
  EXPECT_EQ(shot.at(2, 2)[0], 0x10);
  EXPECT_EQ(shot.at(2, 2)[2], 0x30);
  EXPECT_EQ(shot.at(320, 180)[1], 0xFF);
  EXPECT_EQ(shot.at(320, 180)[0], 0x00);
  int text_inside = 0;
  int text_outside = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    // The cue lies at 0.5 * 360 = 180 and is 4 thick; skipping rows 176 to 184 leaves some room on
    // both sides of it.
    if (y >= 176 && y <= 184) continue;  // the cue line
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = shot.at(x, y);
      // Requiring all three channels above 0x80 leaves out the dark stage and the pure green cue.
      // The bounds are ten pixels wider than the column's 160 to 480, so a glyph's edge may
      // overhang slightly.
      if (p[0] > 0x80 && p[1] > 0x80 && p[2] > 0x80) (x >= 150 && x < 490 ? text_inside : text_outside)++;
    }
  }
  EXPECT_GT(text_inside, 500);
  EXPECT_EQ(text_outside, 0);
}

// On X11 the helper's window is the reader's own: named, a utility window off the taskbar, and on every
// virtual desktop, so switching desktops mid-take never leaves the script behind. Read back from the window's
// properties on a private server.
class PrompterOnX11 : public record::screen::XvfbTest {};

TEST_F(PrompterOnX11, ItsWindowIsANamedUtilityWindowOnEveryDesktop) {
  // Copies the value into a string, because the pointer getenv returns may no longer be valid once
  // setenv changes the variable.
  const auto kept = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> platform = kept("QT_QPA_PLATFORM"), own_display = kept("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("DISPLAY", display().c_str(), 1);
  auto watched = started(helper_options({"--frame", "0,0,320,180"}, 1));
  // Put back right after the launch and before the first ASSERT, so an early return can't leave
  // the private display set for other tests. A variable that was absent is removed, not set to an
  // empty value.
  for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, std::pair{"DISPLAY", own_display}}) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ASSERT_TRUE(watched);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(1));
  const auto up = watched->all<LinkEvent::Up>().front();
  ASSERT_TRUE(up.window.has_value());
  auto x = record::screen::XConnection::open(display());
  ASSERT_TRUE(x) << x.error();
  record::screen::WindowHints hints;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The window's states may appear some time after the hello, so its properties are read again
  // until both are there. At the deadline the last reading goes on to the checks, which then show
  // what is missing.
  do {
    hints = record::screen::window_hints(**x, *up.window);
    if (hints.has_state("_NET_WM_STATE_STICKY") && hints.has_state("_NET_WM_STATE_SKIP_TASKBAR")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_EQ(hints.title, "Devovoru");
  EXPECT_EQ(hints.types, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"});
  EXPECT_TRUE(hints.has_state("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(hints.has_state("_NET_WM_STATE_STICKY"));
  EXPECT_TRUE(hints.has_state("_NET_WM_STATE_ABOVE")) << "Qt's own state is kept";
  // In the window manager conventions for X11 this desktop number means every desktop.
  EXPECT_EQ(hints.desktop, 0xFFFFFFFFu);

  watched->link().send(kQuit);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
  EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, "exited with 0");
  watched->link().stop();
}

// The application's video sender connected to the helper through the name in its hello: the picture shows
// behind the script at the overlay's opacity, and each shown frame is a row of the video log.
TEST(PrompterWindowMode, ShowsTheVideoBehindTheScript) {
  ScratchFolder folder;
  const fs::path picture = folder.path / "frame.png";
  const fs::path video_log = folder.path / "video.csv";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("CORVELIN_PROMPTER_FRAME_PNG", picture.c_str(), 1);
  auto watched = started(helper_options({"--frame", "0,0,320,180", "--video-log", video_log.string()}, 1));
  ::unsetenv("CORVELIN_PROMPTER_FRAME_PNG");
  ASSERT_TRUE(watched);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Up>(1));
  const auto up = watched->all<LinkEvent::Up>().front();
  ASSERT_TRUE(up.video.has_value()) << "the hello names the video channel";

  VideoSender sender = VideoSender::create();
  // Only the helper this link started is taken.
  EXPECT_FALSE(sender.connect(*up.video, static_cast<pid_t>(up.pid) + 1));
  // The refused attempt above doesn't use up the channel: the same name still works with the right
  // process.
  const auto connected = sender.connect(*up.video, static_cast<pid_t>(up.pid));
  ASSERT_TRUE(connected) << connected.error();

  OverlaySettings overlay;
  overlay.mode = OverlayMode::capture;
  overlay.layout = OverlayLayout::overlay;
  overlay.videoOpacity = 0.5;
  watched->link().send(
      ToPrompter{ToPrompter::Colours{PrompterColours{"000000", "ffffff", "00ff00", std::nullopt, {}}}});
  watched->link().send(ToPrompter{ToPrompter::Overlay{overlay}});
  watched->link().send(script_of({"word"}));
  watched->link().send(ToPrompter{ToPrompter::Show{}});

  // A BGRA camera picture of blue 0x20, green 0x80, red 0xC0, the window's shape.
  av::libav::Frame frame = av::libav::make_frame();
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = 64;
  frame->height = 36;
  // The format and size must be set first, since the allocation is computed from them.
  ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Rows are stepped by `linesize`, which may be more than the 64 * 4 = 256 bytes of pixels
      // because FFmpeg can pad them.
      std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + 4 * x;
      p[0] = 0x20;
      p[1] = 0x80;
      p[2] = 0xC0;
      p[3] = 0xFF;
    }
  }
  const auto buffer = std::make_shared<const av::platform::PixelBuffer>(std::move(frame), 0);
  // A stamp of 705600000 is one second, as the log's 1.000000 confirms below.
  sender.offer(buffer, Time{705600000});
  ASSERT_TRUE(wait_until([&] { return sender.stats().sent >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few ticks of the window
  // Offered only after the first picture was sent and had time to be shown, so that each gets a
  // row of its own in the log.
  sender.offer(buffer, Time{2 * 705600000LL});
  ASSERT_TRUE(wait_until([&] { return sender.stats().sent >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  watched->link().send(kQuit);
  ASSERT_TRUE(watched->wait_count<LinkEvent::Down>(1));
  EXPECT_EQ(watched->all<LinkEvent::Down>().front().status, "exited with 0");
  watched->link().stop();

  const Picture shot = read_picture(picture);
  ASSERT_EQ(shot.width, 320u);
  // Half the picture over the black background, at the left edge away from the script, the cue and the fades.
  const std::uint8_t* corner = shot.at(3, 60);
  // Half of each channel over black: red 0xC0 gives 0x60, green 0x80 gives 0x40 and blue 0x20
  // gives 0x10. The frame was filled blue first, but the PNG is read red first.
  EXPECT_NEAR(corner[0], 0x60, 2);
  EXPECT_NEAR(corner[1], 0x40, 2);
  EXPECT_NEAR(corner[2], 0x10, 2);

  std::ifstream log(video_log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // The header and one row for each of the two pictures.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "seq,stamp,sent,received,set");
  // Eleven characters cover the sequence number and the stamp; the columns after them are times
  // that differ between runs.
  EXPECT_EQ(lines[1].substr(0, 11), "1,1.000000,");
  EXPECT_EQ(lines[2].substr(0, 11), "2,2.000000,");
}

// Closing its input ends the helper with its window within about a second.
TEST(PrompterWindowMode, EndsWhenTheApplicationGoes) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto child = av::ChildProcess::spawn(kHelper, {});
  ASSERT_TRUE(child.has_value()) << child.error();
  // Keeps the error pipe empty throughout, so the helper can't get stuck writing to it while this
  // thread reads the output.
  std::thread drain_errors([&] { (void)av::read_to_end(child->error().get()); });
  // Wait for the hello, so the window is up before the input closes.
  std::string hello;
  // Read one byte at a time so that nothing beyond the first line is consumed. The loop also ends
  // if the output closes early, and the check on the hello then fails.
  char c = 0;
  while (::read(child->output().get(), &c, 1) == 1 && c != '\n') hello += c;
  EXPECT_NE(hello.find("\"window\":"), std::string::npos) << hello;
  const double before = host_seconds();
  // After this the output is read to its end before waiting, so reports still on their way can't
  // fill the pipe and keep the helper from exiting.
  child->input().close();
  (void)av::read_to_end(child->output().get());
  auto status = child->wait();
  drain_errors.join();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_LT(host_seconds() - before, 1.5);
}

}  // namespace
}  // namespace corvelin::prompter
