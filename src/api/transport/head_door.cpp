/*
 * Runs the accept and head-reading loop on the calling thread, with no locks, since the stop flag
 * is the only state shared with other threads. Each turn polls the listener and the waiting
 * connections, reads what has come, offers unjudged heads again, cuts the late ones and only then
 * accepts more. A reading's answer decides whether its connection stays in the list. The overload
 * for HTTP servers supplies a reading that parses with the gate and hands admitted connections on.
 */
#include "api/transport/head_door.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace corvelin::http {

namespace {

using Clock = std::chrono::steady_clock;

// One connection at the door. While `again` is set nothing more is read from it; once `gone` is
// set it is removed in the same turn.
struct Waiting {
  HTTPConnection connection;
  Clock::time_point started;
  std::unique_ptr<HeadReading> reading;
  bool again = false;  // whole, waiting to be judged
  bool gone = false;
};

Clock::duration seconds(double value) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(value, 0.0)));
}

std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a, std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Milliseconds until `when`, rounded up so that a wake-up never comes early; -1 for none.
int milliseconds_until(std::optional<Clock::time_point> when, Clock::time_point now) {
  if (!when) return -1;
  if (*when <= now) return 0;
  const double ms = std::ceil(std::chrono::duration<double, std::milli>(*when - now).count());
  // The cap keeps the cast within int; a longer wait just wakes after a minute and is worked out
  // anew.
  return static_cast<int>(std::min(ms, 60'000.0));
}

// The request reader's parse, judged by the gate once the head is whole.
class GatedHead final : public HeadReading {
 public:
  // Only references are kept, so the gate and the admit function must outlive every reading.
  GatedHead(const HeadGate& gate, const Admit& admit) : gate_(gate), admit_(admit) {}

  Step feed(std::string_view bytes, HTTPConnection& connection) override {
    if (request_.feed(bytes, connection, gate_) == PartialRequest::Step::ended) return Step::out;
    if (!request_.head_passed()) return Step::more;
    // This leaves the entry with a moved-from connection, so the step must be `out`: the entry is
    // then dropped and not polled again.
    admit_(std::move(connection), std::move(request_));
    return Step::out;
  }

 private:
  const HeadGate& gate_;
  const Admit& admit_;
  PartialRequest request_;
};

}  // namespace

void run_door(int listener, const std::atomic<bool>& stopping, const StartReading& start, const DoorLimits& limits) {
  const Clock::duration allowance = seconds(limits.head_allowance_seconds);
  const Clock::duration again_every = seconds(limits.again_seconds);
  const std::size_t read_bytes = std::max<std::size_t>(limits.read_bytes, 1);
  // One buffer serves all connections, so the bytes given to a reading hold only until its feed
  // returns.
  const auto area = std::make_unique_for_overwrite<char[]>(read_bytes);
  std::vector<Waiting> waiting;  // oldest first, so the first also has the nearest deadline
  std::vector<pollfd> polled;
  std::optional<Clock::time_point> paused_until;  // out of descriptors: accepting waits a moment
  Clock::time_point next_again = Clock::now();

  const auto settle = [](Waiting& entry, HeadReading::Step step) {
    entry.gone = step == HeadReading::Step::out;
    entry.again = step == HeadReading::Step::again;
  };
  // One read of a waiting connection.
  const auto read_head = [&](Waiting& entry) {
    const long got = entry.connection.receive(area.get(), read_bytes);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The end of the stream or a failed read cuts the connection without telling its reading.
    if (got <= 0) {
      entry.gone = true;
      return;
    }
    settle(entry, entry.reading->feed(std::string_view(area.get(), static_cast<std::size_t>(got)), entry.connection));
  };

  while (!stopping.load()) {
    Clock::time_point now = Clock::now();
    if (paused_until && *paused_until <= now) paused_until.reset();
    polled.clear();
    // The listener keeps slot 0 even while accepting is paused, so waiting[i] is always polled[i +
    // 1]. Asking for no events then stops a pending connection from waking poll at once, over and
    // over.
    polled.push_back(pollfd{listener, static_cast<short>(paused_until ? 0 : POLLIN), 0});
    bool any_again = false;
    for (const Waiting& entry : waiting) {
      // A head waiting to be judged is read no further; only its hang-up is seen.
      polled.push_back(pollfd{entry.connection.descriptor(), static_cast<short>(entry.again ? 0 : POLLIN), 0});
      any_again = any_again || entry.again;
    }
    std::optional<Clock::time_point> wake = paused_until;
    if (!waiting.empty()) wake = earliest(wake, waiting.front().started + allowance);
    if (any_again) wake = earliest(wake, next_again);
    if (limits.turn_seconds > 0) wake = earliest(wake, now + seconds(limits.turn_seconds));
    const int ready = ::poll(polled.data(), polled.size(), milliseconds_until(wake, now));
    if (stopping.load()) break;
    // Sleeping briefly keeps a poll that fails at once from spinning the thread.
    if (ready < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }

    // What has come first, then the heads waiting to be judged, then the clock, then new connections.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      const short events = polled[i + 1].revents;
      if (events == 0) continue;
      if (!waiting[i].again)
        read_head(waiting[i]);
      else if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        waiting[i].gone = true;
    }
    now = Clock::now();
    if (any_again && now >= next_again) {
      for (Waiting& entry : waiting)
        if (entry.again && !entry.gone) settle(entry, entry.reading->feed({}, entry.connection));
      now = Clock::now();
      next_again = now + again_every;
    }
    // A whole head still waiting to be judged falls under the same allowance.
    for (Waiting& entry : waiting)
      if (now - entry.started >= allowance) entry.gone = true;
    // The order of the rest is kept, so the front stays the oldest, on which the wake time and the
    // cut for too many rely.
    std::erase_if(waiting, [](const Waiting& entry) { return entry.gone; });

    if ((polled[0].revents & POLLIN) == 0) continue;
    // The bound returns the door to its waiting heads between batches of new connections; failed
    // accepts count towards it too.
    for (std::size_t taken = 0; taken < limits.accepts_per_turn; ++taken) {
      const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (socket < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) paused_until = Clock::now() + seconds(limits.pause_seconds);
        break;
      }
      // The connection accepted may be the one made just to wake the door for stopping.
      if (stopping.load()) {
        ::close(socket);
        break;
      }
      HTTPConnection connection(socket);
      std::unique_ptr<HeadReading> reading = start(connection);
      if (!reading) continue;
      // The connection moves here, and again when the vector grows or shrinks, so a reading must
      // not keep the address it was given at the start.
      waiting.push_back(Waiting{std::move(connection), Clock::now(), std::move(reading)});
      // Its head has often come with the connection.
      read_head(waiting.back());
      // With no head waiting to be judged before, next_again may lie in the past; this gives the
      // new one a full interval before its next offer.
      if (waiting.back().again && !any_again) next_again = Clock::now() + again_every;
      if (waiting.back().gone) waiting.pop_back();
      // Connections are added one at a time, so cutting one is enough: with a limit of 256, the
      // 257th pushes out the first.
      if (waiting.size() > std::max<std::size_t>(limits.max_waiting, 1)) waiting.erase(waiting.begin());
    }
  }
}

void run_door(int listener, const std::atomic<bool>& stopping, const HeadGate& gate, const Admit& admit,
              const DoorLimits& limits) {
  run_door(
      listener, stopping,
      [&gate, &admit](HTTPConnection&) -> std::unique_ptr<HeadReading> {
        // Capturing by reference holds because the loop runs inside this call and its readings end
        // with it.
        return std::make_unique<GatedHead>(gate, admit);
      },
      limits);
}

}  // namespace corvelin::http
