/*
 * Serves one client's event stream from greeting to shutdown. The calling thread does the writing,
 * taking events from the hub subscription, while a second thread reads the socket just to learn
 * that the client has left. The two share the done flag.
 */
#include "api/transport/watch_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "api/codecs/service_json.h"

namespace corvelin::http {
namespace {

constexpr double check_seconds = 0.25;

std::string event_text(const ServiceEvent& event) {
  return fmt::format("id: {}\nevent: {}\ndata: {}\n\n", event.seq, word_of(event.kind),
                     to_compact(service_json::conforming(JsonCodec<ServiceEvent>::write(event))));
}

// Reads and drops what the client sends until it goes away, then sets `done`.
std::thread watch_departure(int socket, std::atomic<bool>& done) {
  // The reader owns a duplicate descriptor, which it closes itself. Both descriptors name the same
  // socket, so a shutdown on either ends the blocked read.
  const int copy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {};
  try {
    return std::thread([copy, &done] {
      char scratch[1024];
      while (true) {
        const ssize_t got = ::read(copy, scratch, sizeof scratch);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
      }
      done = true;
      ::close(copy);
    });
  } catch (const std::system_error&) {
    ::close(copy);  // without the reader a departed client is noticed when a write fails
    return {};
  }
}

}  // namespace

void stream_events(HTTPConnection& connection, const EventHub& hub, std::optional<std::int64_t> after,
                   std::int64_t revision, std::atomic<bool>& done, const std::atomic<bool>& stopping,
                   double keep_alive_period, double send_timeout) {
  auto [subscription, last_seq] = hub.subscribe_from(after);
  connection.set_send_timeout(send_timeout);
  const std::string greeting = fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n"
      "retry: 2000\nevent: hello\ndata: {{\"revision\":{},\"seq\":{}}}\n\n",
      revision, last_seq);
  if (!connection.write_all(greeting)) return;

  std::thread reader = watch_departure(connection.descriptor(), done);
  using Clock = std::chrono::steady_clock;
  // The floor of 10 ms keeps a zero or negative period from turning the loop into a busy spin.
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(keep_alive_period, 0.01)));
  Clock::time_point next_keep_alive = Clock::now() + period;
  while (!done && !stopping) {
    const double until_keep_alive = std::chrono::duration<double>(next_keep_alive - Clock::now()).count();
    // Waits no longer than 0.25 seconds even with a keep-alive 15 seconds away, because neither
    // flag wakes the subscription.
    auto received = subscription.receive_for(std::min(until_keep_alive, check_seconds));
    if (received.value) {
      if (!connection.write_all(event_text(*received.value))) break;
    } else if (received.closed) {
      // The hub finished this subscription.
      break;
    } else if (Clock::now() >= next_keep_alive) {
      // Reached when a wait brought no event. Events do not postpone the due time, so after a long
      // burst the comment goes out at the first empty wait.
      if (!connection.write_all(": keep-alive\n\n")) break;
      next_keep_alive = Clock::now() + period;
    }
  }
  // Wakes the reader (the shutdown reaches its duplicate too) so that nothing outlives this call.
  ::shutdown(connection.descriptor(), SHUT_RDWR);
  // The reader holds a reference to the caller's done flag, so it has to end before this call
  // returns.
  if (reader.joinable()) reader.join();
}

}  // namespace corvelin::http
