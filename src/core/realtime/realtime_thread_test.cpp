/*
 * Checks the order of raises against a scripted system that never touches real scheduling, then
 * runs one real thread on the host. The scripted steps record each request and answer from flags,
 * and its threads run inline, so results can be read as soon as a spawn returns. The host test
 * waits for its thread through a promise and accepts whatever the machine grants, provided the
 * spoken line agrees with it.
 */
#include "core/realtime/realtime_thread.h"

#include <sched.h>
#include <sys/resource.h>

#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace corvelin::realtime {
namespace {

// A system whose steps grant as told and note what they were asked, and whose threads run at once, inline.
struct ScriptedSystem {
  // In the order a realtime raise tries them; the table test fills these by position, so
  // reordering them would change what its rows mean.
  bool fifo = false, kit = false, nice = false, kit_nice = false;
  std::vector<std::string> asked;
  std::vector<std::string> said;

  // The functions returned point back into this object, so it has to stay alive and in place while
  // they are used.
  RealtimeSystem system() {
    const auto step = [this](const char* name, const bool& grant) {
      // Captures the flag itself, not its value, so a change made after system() still counts.
      return [this, name, &grant](std::int64_t thread_id) {
        asked.push_back(std::string(name) + " " + std::to_string(thread_id));
        return grant;
      };
    };
    return {[](std::function<void()> body) -> Result<void, std::string> {
              body();
              return {};
            },
            step("fifo", fifo),
            step("kit", kit),
            step("nice", nice),
            step("kit nice", kit_nice),
            [this](std::string_view line) { said.emplace_back(line); }};
  }
};

// One string lets a single comparison check the order, the ids and that no further step was asked,
// as in "fifo 7, kit 7".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

TEST(RealtimeThread, RaisesAsFarAsTheSystemGrantsAndSaysWhenItGrantsNothing) {
  struct Case {
    bool fifo, kit, nice, kit_nice;
    Reach reach;
    Granted granted;
    std::string_view asked;
  };
  // The flags say what would be granted and the last column what was actually asked. In the second
  // row fifo refuses and the kit grants, so neither nice step is tried although both would grant.
  const Case cases[] = {
      {true, true, true, true, Reach::realtime, Granted::fifo, "fifo 7"},
      {false, true, true, true, Reach::realtime, Granted::realtime_kit, "fifo 7, kit 7"},
      {false, false, true, true, Reach::realtime, Granted::nice, "fifo 7, kit 7, nice 7"},
      {false, false, false, true, Reach::realtime, Granted::nice, "fifo 7, kit 7, nice 7, kit nice 7"},
      {false, false, false, false, Reach::realtime, Granted::normal, "fifo 7, kit 7, nice 7, kit nice 7"},
      // Work without a bound never asks for real time, which would cut it off, even where it would be granted.
      {true, true, true, true, Reach::nice_only, Granted::nice, "nice 7"},
      {true, true, false, true, Reach::nice_only, Granted::nice, "nice 7, kit nice 7"},
      {true, true, false, false, Reach::nice_only, Granted::normal, "nice 7, kit nice 7"},
  };
  for (const Case& c : cases) {
    // A fresh script for each row, so requests and lines do not carry over.
    ScriptedSystem scripted{c.fifo, c.kit, c.nice, c.kit_nice, {}, {}};
    SCOPED_TRACE(::testing::Message() << c.asked << " reach " << static_cast<int>(c.reach));
    EXPECT_EQ(raise(7, "viewer audio output", c.reach, scripted.system()), c.granted);
    EXPECT_EQ(joined(scripted.asked), c.asked);
    if (c.granted == Granted::normal) {
      EXPECT_EQ(joined(scripted.said),
                "corvelin: the viewer audio output thread runs at normal priority (no raised scheduling allowed here)");
    } else {
      EXPECT_TRUE(scripted.said.empty());
    }
  }
  // Steps a system leaves out refuse.
  EXPECT_EQ(raise(7, "monitor", Reach::realtime, RealtimeSystem{}), Granted::normal);
}

TEST(RealtimeThread, ARefusedThreadStillRunsItsCallbackAndOneThatCannotStartIsAnError) {
  ScriptedSystem refusing;
  int runs = 0;
  const auto count = [&] { ++runs; };
  EXPECT_TRUE(spawn_realtime_thread("sound callback", count, refusing.system()).has_value());
  EXPECT_EQ(runs, 1);
  // The body runs inline, so the thread raising itself is the test's own, and its id is the one
  // all four steps should have seen.
  EXPECT_EQ(joined(refusing.asked), fmt::format("fifo {0}, kit {0}, nice {0}, kit nice {0}", this_thread_id()))
      << "the thread asks for itself";
  // Four refusals make one line, because only the end of the ladder speaks.
  EXPECT_EQ(refusing.said.size(), 1u);

  // Only the way to start a thread is replaced; the run count below then shows that the callback
  // was dropped without running.
  RealtimeSystem unable = refusing.system();
  unable.start_thread = [](std::function<void()>) -> Result<void, std::string> {
    return unexpected(std::string("Resource temporarily unavailable"));
  };
  auto spawned = spawn_realtime_thread("sound callback", count, unable);
  ASSERT_FALSE(spawned.has_value());
  EXPECT_EQ(spawned.error(), "failed to spawn thread: Resource temporarily unavailable");
  EXPECT_EQ(runs, 1);
}

TEST(RealtimeThread, AHostThreadRunsItsCallbackRaisedOrSaysItIsNot) {
  // A copy with only `say` replaced: the host's own prints just the process's first line, so it
  // could not be counted here.
  RealtimeSystem host = host_realtime_system();
  std::mutex lock;
  std::vector<std::string> said;
  host.say = [&](std::string_view line) {
    std::lock_guard hold(lock);
    said.emplace_back(line);
  };
  struct Seen {
    std::thread::id thread;
    int policy = 0;
    int nice = 0;
  };
  std::promise<Seen> ran;
  auto spawned = spawn_realtime_thread(
      "sound callback",
      [&] {
        // On Linux both read the calling thread's own scheduling.
        const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        ran.set_value({std::this_thread::get_id(), policy, getpriority(PRIO_PROCESS, 0)});
      },
      host);
  ASSERT_TRUE(spawned.has_value());
  // The thread is detached and cannot be joined, so the promise is what the test waits on. The
  // raise comes before the callback, so its line, if there is one, is already in `said` by now.
  const Seen seen = ran.get_future().get();
  EXPECT_NE(seen.thread, std::this_thread::get_id());
  // Granted real time (as root, or under a generous RLIMIT_RTPRIO or RealtimeKit), a raised nice level, or
  // nothing, as most test machines grant: then the thread runs all the same, and says so.
  const bool raised = seen.policy == SCHED_FIFO || seen.policy == SCHED_RR || seen.nice < 0;
  std::lock_guard hold(lock);
  EXPECT_EQ(said.size(), raised ? 0u : 1u) << "policy " << seen.policy << ", nice " << seen.nice;
}

}  // namespace
}  // namespace corvelin::realtime
