/*
 * Exercises the hub through its public calls: numbering and replay, the limits on kept events, the
 * ways a subscription ends, and waiting with next. The last test covers the JSON form of an event.
 * Most tests publish from the test thread and then drain without waiting, which works because
 * publish has queued the event by the time it returns.
 */
#include "api/events/event_hub.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::http {
namespace {

ServiceEvent change(std::int64_t revision, ServiceEventKind kind = ServiceEventKind::edit) {
  ServiceEvent event;
  event.kind = kind;
  event.revision = revision;
  event.label = "Edit";
  event.author = "user";
  return event;
}

ServiceEvent jobs_event() {
  ServiceEvent event;
  event.kind = ServiceEventKind::jobs;
  event.jobs = std::vector<JobStatus>{};
  return event;
}

// Stops at the first read without a value, so it does not tell an empty open channel from a closed
// one; tests that care check closed separately.
std::vector<std::int64_t> drain(EventSubscription& subscription) {
  std::vector<std::int64_t> seqs;
  while (auto received = subscription.receive_now().value) seqs.push_back(received->seq);
  return seqs;
}

std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> out;
  for (std::int64_t s = first; s <= last; ++s) out.push_back(s);
  return out;
}

TEST(EventHub, NumbersKeepsAndReplays) {
  EventHub hub;
  EXPECT_EQ(hub.subscribe_from(std::nullopt).second, 0);
  EXPECT_EQ(hub.publish(change(1)).seq, 1);
  for (int i = 2; i <= 10; ++i) hub.publish(change(i));
  // Events 6 to 10 come from the replay and 11 arrives live, in one unbroken run.
  auto resumed = hub.subscribe(5);
  hub.publish(change(11));
  EXPECT_EQ(drain(resumed), range(6, 11));
  auto live = hub.subscribe();
  hub.publish(change(12));
  EXPECT_EQ(drain(live), range(12, 12));

  EventHub many;
  // Makes 500 events, half of them changes, and the next loop adds 100 more. Of the 600, numbers
  // 101 to 600 are kept; of the 250 changes, the last 200 remain, which are revisions 51 to 250.
  for (int i = 1; i <= 250; ++i) {
    many.publish(change(i));
    many.publish(jobs_event());
  }
  for (int i = 0; i < 100; ++i) many.publish(jobs_event());
  const auto changes = many.recent_changes();
  ASSERT_EQ(changes.size(), 200u);
  EXPECT_EQ(changes.front().revision, 51);
  EXPECT_EQ(changes.back().revision, 250);
  // Asking for everything after 0 is not refused although events 1 to 100 are gone; the replay
  // starts at the oldest one kept.
  auto replay = many.subscribe(0);
  EXPECT_EQ(drain(replay), range(101, 600));
}

TEST(EventHub, FinishingAndFallingBehindEndSubscriptions) {
  EventHub hub;
  auto subscription = hub.subscribe();
  hub.publish(change(1));
  hub.finish_all();
  // An event queued before the finish is still delivered, and only the read after it reports the
  // channel closed.
  EXPECT_EQ(subscription.receive_now().value->seq, 1);
  EXPECT_TRUE(subscription.receive_now().closed);
  auto later = hub.subscribe();
  hub.publish(change(2));
  EXPECT_EQ(drain(later), range(2, 2));

  auto idle = hub.subscribe();
  // The loop runs 1001 times against a room of 1000. The last send finds the channel full and
  // closes it, so the reader gets 1000 events and then the end.
  for (std::size_t i = 0; i <= EventHub::subscription_room; ++i) hub.publish(jobs_event());
  EXPECT_EQ(drain(idle).size(), EventHub::subscription_room);
  EXPECT_TRUE(idle.receive_now().closed);
}

TEST(EventHub, NextWaitsForAnAcceptedEvent) {
  EventHub hub;
  const auto is_change_event = [](const ServiceEvent& e) { return is_change(e.kind); };
  EXPECT_FALSE(hub.next([] { return true; }, is_change_event, 10).has_value());  // at once

  std::thread publisher([&] {
    // Gives next time to subscribe first, because it asks for no replay and would not see an event
    // published earlier.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hub.publish(jobs_event());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hub.publish(change(7));
  });
  const auto found = hub.next([] { return false; }, is_change_event, 10);
  publisher.join();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->revision, 7);

  // Whether this event arrives before or after next subscribes, the result is the same: it is not
  // a change, so the wait runs out.
  std::thread jobs([&] { hub.publish(jobs_event()); });
  EXPECT_FALSE(hub.next([] { return false; }, is_change_event, 0.1).has_value());
  jobs.join();
}

TEST(EventHub, EventJson) {
  ServiceEvent event = change(3);
  event.seq = 9;
  event.date = Date{10};
  ExportJob job = ExportJob::create("x1", "/tmp/a.mp4", "1080p");
  job.progress = 0.5;
  event.export_ = job;
  const Json json = JsonCodec<ServiceEvent>::write(event);
  // A failed read falls back to a default event, which differs from the one written, so the
  // comparison fails instead of reading a missing value.
  EXPECT_EQ(JsonCodec<ServiceEvent>::read(json).value_or(ServiceEvent{}), event);

  const auto refused = [](std::string_view text) {
    const auto read = JsonCodec<ServiceEvent>::read(*parse(text));
    return read ? std::string("read") : read.error().to_string();
  };
  EXPECT_EQ(refused(R"({"seq":1,"kind":"Edit","date":"2001-01-01T00:00:00Z"})"),
            "kind: cannot initialize ServiceEventKind from invalid String value Edit");
  // The path names the missing key itself, which is why describe drops the last part when it words
  // such an error.
  EXPECT_EQ(refused(R"({"kind":"edit","date":"2001-01-01T00:00:00Z"})"), "seq: no value for key \"seq\"");
  EXPECT_EQ(refused(R"({"seq":1,"kind":"export","date":"2001-01-01T00:00:00Z","export":{"id":"a","output":"o",)"
                    R"("preset":"p","progress":0,"state":"paused"}})"),
            "export.state: cannot initialize ExportJobState from invalid String value paused");
}

}  // namespace
}  // namespace corvelin::http
