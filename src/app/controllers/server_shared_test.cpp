/*
 * Checks the shared state of the controllers server through fake remotes, whose queues and sockets
 * the tests read directly, and then the server built on top of it. The first group drives
 * admission, broadcasts, drops, events and previews step by step on one thread and compares exact
 * texts, events and counters. The second starts a real ControllerServer to check token changes,
 * shutdown and the client list, and ends with a run where several threads work at once. Reading
 * texts or events takes them away, so each check sees only what came since the last one.
 */
#include "app/controllers/server_shared.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/controller_server.h"
#include "app/controllers/testing/remotes.h"

namespace corvelin::app::controllers::server {
namespace {

using testing::Remote;
using testing::Remotes;
using Texts = std::vector<std::string>;

// Two states made with the same offset have equal broadcast keys, so a test changes the key by
// changing the offset.
wire::StateData scrolling(double offset) {
  wire::StateData state;
  state.is_playing = true;
  state.scroll_speed = 1;
  state.scroll_offset = offset;
  return state;
}

// Only for states that can be written: the result is dereferenced without a check.
std::string state_text(const wire::StateData& state) { return *wire::state_message(state); }

TEST(ServerShared, IdsStartAtOneAndAreNeverReused) {
  Remotes server;
  Remote first = server.connect();
  Remote second = server.connect();
  EXPECT_EQ(first.id, 1u);
  EXPECT_EQ(second.id, 2u);
  // The first call takes the client out and hands it back; the second finds nothing.
  EXPECT_TRUE(server.shared->forget(second.id).has_value());
  EXPECT_FALSE(server.shared->forget(second.id).has_value());
  // The next id is 3 although 2 has left the table, because ids come from a counter and not from
  // the table's size.
  EXPECT_EQ(server.connect().id, 3u);
  EXPECT_FALSE(server.shared->send(second.id, {Outgoing::Text{"gone"}}));
  // A client that was never admitted leaves without Left.
  EXPECT_EQ(server.drained_events(), Texts{});
}

TEST(ServerShared, TheTickResendsOnlyWhenTheKeyChangesAndOnlyToAdmittedClients) {
  Remotes server;
  Remote waiting = server.connect();
  Remote remote = server.connect();
  server.publish(scrolling(10));

  // Nobody admitted: nothing goes out and the key is left alone.
  server.shared->tick();
  // The tick returns before it looks at the state, so the key isn't stored and the published state
  // isn't mistaken for one already sent.
  EXPECT_FALSE(server.has_last_key());
  EXPECT_EQ(remote.texts(), Texts{});

  // Admission sends the state at once and remembers its key.
  server.shared->admit(remote.id);
  server.shared->admit(remote.id);  // a second admission does nothing
  // One Joined for two calls, and 2 is the id because the waiting remote was enrolled first.
  EXPECT_EQ(server.drained_events(), Texts{"Joined 2"});
  EXPECT_EQ(remote.texts(), Texts{state_text(scrolling(10))});
  EXPECT_TRUE(server.has_last_key());

  // Speed, progress, chapter, count-down and script are not in the key.
  wire::StateData quiet = scrolling(10);
  quiet.scroll_speed = 3;
  quiet.scroll_progress = 0.5;
  quiet.current_chapter = 4;
  quiet.countdown_value = 2;
  quiet.script_name = "Other";
  server.publish(quiet);
  server.shared->tick();
  EXPECT_EQ(remote.texts(), Texts{});

  // The offset is: the next tick sends the whole state, once.
  wire::StateData moved = quiet;
  moved.scroll_offset = 11;
  server.publish(moved);
  server.shared->tick();
  server.shared->tick();
  EXPECT_EQ(remote.texts(), Texts{state_text(moved)});

  // A state that can't be written is not sent, by the tick or at once.
  wire::StateData broken = moved;
  // The new offset changes the key, so the tick gets past its comparison and it is the NaN speed
  // that stops the message. With the offset still at 11 the tick would return early and prove
  // nothing.
  broken.scroll_offset = 12;
  broken.scroll_speed = std::numeric_limits<double>::quiet_NaN();
  server.publish(broken);
  server.shared->tick();
  server.shared->broadcast_state();
  EXPECT_EQ(remote.texts(), Texts{});

  // It has been in the table throughout, but broadcasts pass over clients that aren't admitted.
  EXPECT_EQ(waiting.texts(), Texts{});
  const Stats stats = server.stats();
  EXPECT_EQ(stats.admitted, 1u);
  EXPECT_EQ(stats.states, 1u);  // the admission's; the unwritable state counts nowhere
  // Of the tick calls, one had nobody admitted, two found the key unchanged and one couldn't write
  // its state, which leaves the single send of offset 11.
  EXPECT_EQ(stats.ticks, 1u);
}

TEST(ServerShared, AdmissionSendsTheStateToEveryoneAndTheScriptToTheNewcomer) {
  Remotes server;
  Remote first = server.connect();
  Remote second = server.connect();
  const wire::ScriptData script{"ID", "Talk", {"one"}, 1};
  {
    std::lock_guard lock(server.shared->script.mutex);
    server.shared->script.value = script;
  }
  // No state yet: only the script.
  server.shared->admit(first.id);
  EXPECT_EQ(first.texts(), Texts{wire::script_loaded_message(script)});

  server.publish(scrolling(1));
  server.shared->admit(second.id);
  // The earlier client gets the state again when another is admitted, but not the script, which
  // goes to the newcomer alone.
  EXPECT_EQ(first.texts(), Texts{state_text(scrolling(1))});
  // The order matters: admission broadcasts the state first and queues the script after it.
  EXPECT_EQ(second.texts(), (Texts{state_text(scrolling(1)), wire::script_loaded_message(script)}));
  EXPECT_EQ(server.shared->admitted_ids(), (std::vector<std::uint64_t>{1, 2}));
}

TEST(ServerShared, AClientWhoseQueueIsFullIsDroppedAndTheOthersStillServed) {
  Remotes server;
  Remote slow = server.connect();
  Remote quick = server.connect();
  // With no state or script stored, admission queues nothing, so all 256 places are still free for
  // the loop.
  server.shared->admit(slow.id);
  server.shared->admit(quick.id);
  server.drained_events();

  // The messages m0 to m255 exactly fill the slow remote's queue, while the quick one is emptied
  // after each. The next broadcast, the 257th, is the first to find a full queue.
  for (std::size_t i = 0; i < kQueueRoom; ++i) {
    server.shared->broadcast("m" + std::to_string(i));
    quick.texts();
  }
  server.shared->broadcast("one too many");
  EXPECT_EQ(quick.texts(), Texts{"one too many"});
  // The Note comes before Left, and both come once.
  EXPECT_EQ(server.drained_events(), (Texts{"Note A remote that couldn't keep up was dropped.", "Left 1"}));
  EXPECT_EQ(server.stats().dropped, 1u);
  EXPECT_TRUE(slow.hung_up());
  EXPECT_FALSE(quick.hung_up());
  EXPECT_EQ(server.shared->admitted_ids(), std::vector<std::uint64_t>{2});
  EXPECT_FALSE(server.shared->send(slow.id, {Outgoing::Text{"late"}}));

  // A writer that has ended takes nothing, and its client stays until its connection forgets it.
  quick.queue.close();
  // A closed queue is reported as a gone receiver, not as a full one, so this send fails without
  // dropping the client.
  EXPECT_FALSE(server.shared->send(quick.id, {Outgoing::Text{"nobody reads"}}));
  EXPECT_EQ(server.shared->admitted_ids(), std::vector<std::uint64_t>{2});
}

TEST(ServerShared, DropAllDisconnectsEveryClientButTellsOnlyOfTheAdmittedOnes) {
  Remotes server;
  Remote admitted = server.connect();
  Remote waiting = server.connect();
  server.publish(scrolling(1));
  server.shared->admit(admitted.id);
  server.shared->send(admitted.id, {Outgoing::Text{"still queued"}});
  // Takes away the Joined, so that the next check sees only what drop_all reports.
  server.drained_events();

  server.shared->drop_all();
  EXPECT_EQ(server.drained_events(), Texts{"Left 1"});
  EXPECT_FALSE(server.has_last_key());
  EXPECT_TRUE(admitted.hung_up());
  EXPECT_TRUE(waiting.hung_up());
  // The writer still gets what was queued before its queue ends.
  EXPECT_EQ(admitted.texts(), (Texts{state_text(scrolling(1)), "still queued"}));
  // Closed shows only after the queued texts have been taken.
  EXPECT_TRUE(admitted.queue.receive_for(0).closed);
  EXPECT_TRUE(server.shared->admitted_ids().empty());
}

TEST(ServerShared, EventsRingTheDoorbellAndOutliveTheirOwner) {
  Remotes server;
  EXPECT_FALSE(server.shared->doorbell->wait(0.01));
  server.shared->event({ServerEvent::Note{"hello"}});
  // The ring came before this wait and is remembered, so it returns at once.
  EXPECT_TRUE(server.shared->doorbell->wait(1));
  // The wait before has cleared the ring, and zero seconds only polls.
  EXPECT_FALSE(server.shared->doorbell->wait(0));
  EXPECT_EQ(server.drained_events(), Texts{"Note hello"});

  server.events.close();
  server.shared->event({ServerEvent::Note{"nobody listens"}});  // dropped, the bell still rings
  EXPECT_TRUE(server.shared->doorbell->wait(0));
}

TEST(ServerShared, OnePreviewInFlightPerClient) {
  Remotes server;
  Remote remote = server.connect();
  ServerHandle handle(server.shared);
  auto flag = std::make_shared<SendFlag>();

  EXPECT_TRUE(handle.send_preview(remote.id, "first", flag));
  // Refused at the flag, so the second picture never reaches the queue and only the first is read
  // below.
  EXPECT_FALSE(handle.send_preview(remote.id, "second", flag));
  EXPECT_EQ(flag->skipped.load(), 1u);
  EXPECT_EQ(remote.texts(), Texts{"first"});

  // The writer clears the flag once it has written the picture; a failed queueing clears it at once.
  flag->busy = false;
  // No client has the id 99, so the send fails after the flag was set, and the handle has to clear
  // it again.
  EXPECT_FALSE(handle.send_preview(99, "to nobody", flag));
  EXPECT_FALSE(flag->busy.load());
  EXPECT_TRUE(handle.send(remote.id, "text"));
  EXPECT_EQ(remote.texts(), Texts{"text"});
}

TEST(ControllerServer, ANewTokenDisconnectsEveryoneOnlyWhenItReplacesAnother) {
  auto started = ControllerServer::start({});
  ASSERT_TRUE(started) << started.error();
  ControllerServer& server = **started;
  Remote remote = Remotes::connect_to(*server.shared);

  struct Step {
    std::string token;
    bool disconnects;
  };
  // Each step starts from the token the one before left: none stays none, "first" replaces none,
  // "first" is set again unchanged, and only "second" replaces a different token.
  const Step steps[] = {{"", false}, {"first", false}, {"first", false}, {"second", true}};
  for (const Step& step : steps) {
    server.set_token(step.token);
    EXPECT_EQ(remote.hung_up(), step.disconnects) << step.token;
    EXPECT_EQ(server.clients().size(), step.disconnects ? 0u : 1u) << step.token;
  }
}

TEST(ControllerServer, ShutdownDoesItsWorkOnce) {
  auto started = ControllerServer::start({});
  ASSERT_TRUE(started) << started.error();
  ControllerServer& server = **started;
  Remote before = Remotes::connect_to(*server.shared);
  server.shutdown();
  EXPECT_TRUE(before.hung_up());
  EXPECT_FALSE(server.ticker.has_value());

  // Connected after the first shutdown, so it would be hung up if the second call did the work
  // again.
  Remote after = Remotes::connect_to(*server.shared);
  server.shutdown();
  EXPECT_FALSE(after.hung_up());
  EXPECT_EQ(server.clients().size(), 1u);
}

TEST(ControllerServer, ClientsAreListedByIdWithHowLongTheyHaveBeenConnected) {
  testing::HandClock hand;
  auto started = ControllerServer::start({}, hand.clock());
  ASSERT_TRUE(started) << started.error();
  ControllerServer& server = **started;
  Remote first = Remotes::connect_to(*server.shared, true);
  hand.advance(2);
  Remote second = Remotes::connect_to(*server.shared);
  server.shared->admit(second.id);
  hand.advance(1);

  const std::vector<ClientInfo> clients = server.clients();
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].id, 1u);
  EXPECT_TRUE(clients[0].local);
  EXPECT_FALSE(clients[0].admitted);
  // The hand clock moves 2 seconds and then 1: the first remote connected at 0 and has 3 seconds,
  // the second connected at 2 and has 1.
  EXPECT_EQ(clients[0].connected_for, std::chrono::seconds(3));
  EXPECT_EQ(clients[1].id, 2u);
  EXPECT_TRUE(clients[1].admitted);
  EXPECT_EQ(clients[1].connected_for, std::chrono::seconds(1));
  EXPECT_EQ(server.stats().admitted, 1u);
}

// The tick thread, the owner publishing and connections coming, being admitted and going, all at once: what each
// side sees stays consistent (and the thread sanitizer's build of these tests sees every lock).
TEST(ControllerServer, TheTickRunsAlongsideOwnerAndConnections) {
  auto started = ControllerServer::start({});
  ASSERT_TRUE(started) << started.error();
  ControllerServer& server = **started;
  std::atomic<bool> done{false};

  std::thread owner([&] {
    // The offset grows on each pass, so the key keeps changing and the tick has something to send.
    for (int i = 0; !done; ++i) {
      server.set_state(scrolling(i));
      server.set_script(wire::ScriptData{"ID", "Talk", {"one"}, 1});
      server.shared->broadcast_state();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<Remote> kept;
  for (int i = 0; i < 40; ++i) {
    Remote remote = Remotes::connect_to(*server.shared);
    server.shared->admit(remote.id);
    // Even rounds forget their client at once and odd ones keep it, 20 of each.
    if (i % 2 == 0) {
      server.shared->forget(remote.id);
    } else {
      kept.push_back(std::move(remote));
    }
    // This sets a token where there was none, so it disconnects nobody.
    if (i == 30) server.set_token("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  owner.join();
  server.shutdown();

  std::size_t joined = 0;
  std::size_t left = 0;
  for (const std::string& event : Remotes::words_of(server.events)) {
    joined += event.rfind("Joined", 0) == 0;
    // Each client leaves the table only once, so it gives one Left whether it is forgotten,
    // dropped for a full queue or disconnected at shutdown: 20 from the loop and 20 from the kept
    // ones.
    left += event.rfind("Left", 0) == 0;
  }
  EXPECT_EQ(joined, 40u);
  EXPECT_EQ(left, 40u);  // forgotten, or dropped when the server shut down
  EXPECT_EQ(server.stats().admitted, 40u);
  // Which path sends a given state depends on the threads' timing, so only the sum is checked.
  EXPECT_GT(server.stats().ticks + server.stats().states, 0u);
  for (Remote& remote : kept) {
    EXPECT_TRUE(remote.hung_up());
    EXPECT_FALSE(remote.texts().empty());
  }
}

}  // namespace
}  // namespace corvelin::app::controllers::server
