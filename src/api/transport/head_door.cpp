#include "api/transport/head_door.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace corvelin::http {

namespace {

using Clock = PartialRequest::Clock;

struct Waiting {
  HTTPConnection connection;
  PartialRequest request;
  bool gone = false;
};

// Milliseconds until `when`, rounded up so that a wake-up never comes early; -1 for none.
int milliseconds_until(std::optional<Clock::time_point> when, Clock::time_point now) {
  if (!when) return -1;
  if (*when <= now) return 0;
  const double ms = std::ceil(std::chrono::duration<double, std::milli>(*when - now).count());
  return static_cast<int>(std::min(ms, 60'000.0));
}

}  // namespace

void run_door(int listener, const std::atomic<bool>& stopping, const HeadGate& gate, const Admit& admit,
              const DoorLimits& limits) {
  const auto allowance = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::max(limits.head_allowance_seconds, 0.0)));
  const auto area = std::make_unique_for_overwrite<char[]>(read_size);
  std::vector<Waiting> waiting;  // oldest first, so the first also has the nearest deadline
  std::vector<pollfd> polled;
  std::optional<Clock::time_point> paused_until;  // out of descriptors: accepting waits a moment

  // One read of a waiting connection; marks it gone once it is answered, let in or ended.
  const auto read_head = [&](Waiting& entry) {
    const long got = entry.connection.receive(area.get(), read_size);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      entry.gone = true;
      return;
    }
    const PartialRequest::Step step =
        entry.request.feed(std::string_view(area.get(), static_cast<std::size_t>(got)), entry.connection, gate);
    if (step == PartialRequest::Step::ended) {
      entry.gone = true;
    } else if (entry.request.head_passed()) {
      entry.gone = true;
      admit(std::move(entry.connection), std::move(entry.request));
    }
  };

  while (!stopping.load()) {
    Clock::time_point now = Clock::now();
    if (paused_until && *paused_until <= now) paused_until.reset();
    polled.clear();
    polled.push_back(pollfd{listener, static_cast<short>(paused_until ? 0 : POLLIN), 0});
    for (const Waiting& entry : waiting) polled.push_back(pollfd{entry.connection.descriptor(), POLLIN, 0});
    std::optional<Clock::time_point> wake = paused_until;
    if (!waiting.empty()) {
      const Clock::time_point deadline = waiting.front().request.started() + allowance;
      wake = wake ? std::min(*wake, deadline) : deadline;
    }
    const int ready = ::poll(polled.data(), polled.size(), milliseconds_until(wake, now));
    if (stopping.load()) break;
    if (ready < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }

    // What has come first, then the clock, then new connections.
    for (std::size_t i = 0; i < waiting.size(); ++i)
      if (polled[i + 1].revents != 0) read_head(waiting[i]);
    now = Clock::now();
    for (Waiting& entry : waiting)
      if (now - entry.request.started() >= allowance) entry.gone = true;
    std::erase_if(waiting, [](const Waiting& entry) { return entry.gone; });

    if ((polled[0].revents & POLLIN) == 0) continue;
    for (std::size_t taken = 0; taken < limits.accepts_per_turn; ++taken) {
      const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (socket < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) paused_until = Clock::now() + std::chrono::milliseconds(5);
        break;
      }
      if (stopping.load()) {
        ::close(socket);
        break;
      }
      waiting.push_back(Waiting{HTTPConnection(socket), PartialRequest(Clock::now())});
      // Its head has often come with the connection.
      read_head(waiting.back());
      if (waiting.back().gone) waiting.pop_back();
      if (waiting.size() > std::max<std::size_t>(limits.max_waiting, 1)) waiting.erase(waiting.begin());
    }
  }
}

}  // namespace corvelin::http
