/*
 * Exercises the event stream end to end: replay after a resume point, live events, keep-alives, a
 * client that leaves and one that stops reading. Each test calls start, which runs the stream on
 * its own thread, then reads the client's socket and publishes to the shared hub. The atomics
 * carry the stop request and the end of the stream between the threads.
 */
#include "api/transport/watch_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace corvelin::http {
namespace {

// The sequence number is left alone here; the tests expect the hub to number events from 1.
ServiceEvent edit(std::int64_t revision) {
  ServiceEvent event;
  event.kind = ServiceEventKind::edit;
  event.revision = revision;
  return event;
}

// A stream served on its own thread over a socket pair; the test reads the client's side.
class WatchStreamTest : public testing::Test {
 protected:
  void start(std::optional<std::int64_t> after, double keep_alive, double send_timeout = 10) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client_ = fds[1];
    server_ = std::thread([this, fd = fds[0], after, keep_alive, send_timeout] {
      HTTPConnection connection(fd);
      stream_events(connection, hub_, after, 12, done_, stopping_, keep_alive, send_timeout);
      // Set after stream_events has returned, so it also shows that the call joined its reader.
      ended_ = true;
    });
  }
  void TearDown() override {
    // Ends a stream that a failed test left running; the thread uses this fixture's members and
    // must be joined before they go.
    stopping_ = true;
    if (server_.joinable()) server_.join();
    if (client_ >= 0) ::close(client_);
  }
  // What arrives until `text` has been seen (or two seconds pass).
  std::string read_until(std::string_view text) {
    // Text accumulates across calls, so something already received is found without polling. The
    // limit is 200 polls of 10 ms.
    for (int i = 0; i < 200 && received_.find(text) == std::string::npos; ++i) {
      pollfd p{client_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(client_, chunk, sizeof chunk);
      if (got <= 0) break;
      received_.append(chunk, static_cast<std::size_t>(got));
    }
    return received_;
  }
  bool ends_within(double seconds) {
    for (int i = 0; i < seconds * 1000 && !ended_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ended_;
  }

  EventHub hub_;
  std::atomic<bool> done_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::thread server_;
  int client_ = -1;
  std::string received_;
};

TEST_F(WatchStreamTest, GreetsReplaysAndFollows) {
  for (int i = 1; i <= 10; ++i) hub_.publish(edit(i));
  // Resuming after 5 with ten events published replays 6 to 10, while the greeting reports 10 as
  // the last number.
  start(5, 60);
  const std::string greeting =
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"
      "retry: 2000\nevent: hello\ndata: {\"revision\":12,\"seq\":10}\n\n";
  const std::string replayed = read_until("id: 10\n");
  EXPECT_TRUE(replayed.starts_with(greeting + "id: 6\nevent: edit\ndata: {\"date\":")) << replayed;
  EXPECT_EQ(replayed.find("id: 5\n"), std::string::npos);
  hub_.publish(edit(11));
  EXPECT_NE(read_until("id: 11\n").find("\"revision\":11,\"seq\":11}\n\n"), std::string::npos);
  hub_.finish_all();
  EXPECT_TRUE(ends_within(2));
}

TEST_F(WatchStreamTest, KeepsAliveAndNoticesADepartedClient) {
  start(std::nullopt, 0.05);
  EXPECT_NE(read_until(": keep-alive\n\n").find("\"seq\":0}\n\n: keep-alive\n\n"), std::string::npos) << received_;
  ::close(client_);
  // Keeps TearDown from closing the descriptor a second time.
  client_ = -1;
  EXPECT_TRUE(ends_within(1));
  EXPECT_TRUE(done_);
}

TEST_F(WatchStreamTest, DropsAStalledClient) {
  start(std::nullopt, 60, 0.2);
  read_until("\"seq\":0}\n\n");
  // The client reads nothing more: the socket's buffers fill, a write times out and the stream ends.
  ServiceEvent big = edit(1);
  big.label = std::string(64 * 1024, 'x');
  // Up to 200 events of 64 KiB come to 12.5 MiB, and the loop stops early once the stream has
  // ended.
  for (int i = 0; i < 200 && !ended_; ++i) hub_.publish(big);
  EXPECT_TRUE(ends_within(3));
}

}  // namespace
}  // namespace corvelin::http
