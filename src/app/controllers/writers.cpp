/*
 * Spreads connections over a few threads by client id and writes their queued messages as
 * WebSocket frames. `add` leaves a socket and its queue with one thread, which takes them over on
 * its next pass. Each pass hears the bell, collects arrivals, pushes every connection as far as
 * its socket allows, then sleeps until the bell rings, a full socket has room or the nearest time
 * limit comes. The queues do not wake a thread themselves, so a sender has to queue first and ring
 * afterwards, with the same client id as in `add`.
 */
#include "app/controllers/writers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "app/controllers/connection.h"
#include "app/controllers/server_shared.h"
#include "app/controllers/ws_frame.h"
#include "core/overloaded.h"

namespace corvelin::app::controllers::server {

// Named rather than anonymous: the thread's record below holds these types.
namespace writers_detail {

using Clock = std::chrono::steady_clock;

// One connection as its writing thread keeps it: the frame being written and how far it got.
struct Writing {
  Writing(FileDescriptor stream, ChannelReceiver<Outgoing> outgoing)
      : socket(std::move(stream)), queue(std::move(outgoing)) {}

  FileDescriptor socket;
  ChannelReceiver<Outgoing> queue;
  std::promise<void> done;
  std::shared_ptr<const std::string> frame;  // none: none is being written
  std::size_t written = 0;
  Clock::time_point deadline;
  std::shared_ptr<SendFlag> preview;  // the frame's flag while the frame is a picture
  bool closing = false;               // the frame is a close frame
  // Set once the close frame is fully written; from then on the queue is no longer read.
  std::optional<Clock::time_point> hang_up_at;
  bool wants_room = false;  // waiting for the socket to take more of the frame
  bool ended = false;
};

// A broadcast's frame was made once for every queue it went to; the others are made here.
std::shared_ptr<const std::string> frame_of(const Outgoing& message) {
  // A shared text skips this and only hands on its pointer. Each connection keeps its own
  // `written`, so many can be at different places in the same bytes.
  const auto made = [](std::string bytes) { return std::make_shared<const std::string>(std::move(bytes)); };
  return std::visit(
      Overloaded{
          [&](const Outgoing::Text& text) { return made(ws::frame_bytes(true, ws::opcode::kText, text.text)); },
          [](const Outgoing::SharedText& text) { return text.frame; },
          [&](const Outgoing::Preview& preview) {
            return made(ws::frame_bytes(true, ws::opcode::kText, preview.text));
          },
          [&](const Outgoing::Pong& pong) { return made(ws::frame_bytes(true, ws::opcode::kPong, pong.payload)); },
          [&](const Outgoing::Close& close) {
            return made(ws::frame_bytes(true, ws::opcode::kClose, ws::close_payload(close.code, close.reason)));
          },
      },
      message.value);
}

// Called once per connection, since a promise can be set only once. The socket is given up before
// the promise is set, so whoever waits on the future finds it closed. A picture cut short frees
// its busy flag here but is not counted as sent.
void end_writing(Writing& writing, bool hang_up) {
  if (hang_up) ::shutdown(writing.socket.get(), SHUT_RDWR);
  if (writing.preview) writing.preview->busy.store(false);
  writing.preview.reset();
  writing.socket = FileDescriptor(-1);
  writing.ended = true;
  writing.done.set_value();
}

// Writes what the connection's socket takes without waiting, frame after frame, until its queue is empty, the socket
// is full, or the writing ends.
void advance(Writing& writing, Clock::time_point now) {
  writing.wants_room = false;
  while (!writing.ended) {
    // After a close frame the connection only waits for its time to hang up, so messages queued
    // behind that frame stay unsent.
    if (writing.hang_up_at) {
      if (now >= *writing.hang_up_at) end_writing(writing, true);
      return;
    }
    if (!writing.frame) {
      auto received = writing.queue.receive_for(0);
      if (!received.value) {
        // Looked at only when no message came, so one received in the same call is written first.
        if (received.closed) end_writing(writing, false);
        return;
      }
      writing.frame = frame_of(*received.value);
      writing.written = 0;
      // The limit covers the whole frame and is not extended when part of it gets through.
      writing.deadline = now + kWriteTimeout;
      writing.closing = std::holds_alternative<Outgoing::Close>(received.value->value);
      if (auto* preview = std::get_if<Outgoing::Preview>(&received.value->value)) writing.preview = preview->flag;
    }
    const std::string_view rest = std::string_view(*writing.frame).substr(writing.written);
    ssize_t sent;
    // MSG_DONTWAIT keeps one full socket from holding up the thread's other connections.
    // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE, which by default ends
    // the process.
    do sent = ::send(writing.socket.get(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The time limit is tested only when the socket is full, so a late frame that the socket now
      // takes still goes out.
      if (now >= writing.deadline) {
        end_writing(writing, true);
      } else {
        writing.wants_room = true;
      }
      return;
    }
    if (sent <= 0) {
      end_writing(writing, true);
      return;
    }
    writing.written += static_cast<std::size_t>(sent);
    // After a partial send the loop tries the rest at once; the next full socket is what makes it
    // stop.
    if (writing.written < writing.frame->size()) continue;
    writing.frame.reset();
    if (writing.preview) {
      writing.preview->sent.fetch_add(1);
      writing.preview->busy.store(false);
      writing.preview.reset();
    }
    if (writing.closing) writing.hang_up_at = now + kPauseAfterClose;
  }
}

}  // namespace writers_detail

struct Writers::Thread {
  // Guards `arriving`, `stopping` and the starting of `thread`. The connections being written are
  // local to `run` and need no lock.
  std::mutex mutex;
  std::vector<writers_detail::Writing> arriving;
  bool stopping = false;
  std::optional<std::thread> thread;
  const FileDescriptor bell{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  void ring() const {
    // An eventfd adds up what is written to it, so several rings before the thread looks become
    // one wake-up.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t rung = ::write(bell.get(), &one, sizeof one);
  }

  void run() {
    std::vector<writers_detail::Writing> writings;
    std::vector<pollfd> polled;
    while (true) {
      // Emptied before the queues are looked at: a ring after this point is still heard by the poll.
      std::uint64_t rings = 0;
      [[maybe_unused]] const ssize_t heard = ::read(bell.get(), &rings, sizeof rings);
      bool stop = false;
      {
        std::lock_guard lock(mutex);
        for (writers_detail::Writing& writing : arriving) writings.push_back(std::move(writing));
        arriving.clear();
        stop = stopping;
      }
      if (stop) {
        // The arrivals were collected just before, so connections that were never written to also
        // get their future set.
        for (writers_detail::Writing& writing : writings) writers_detail::end_writing(writing, true);
        return;
      }
      const writers_detail::Clock::time_point now = writers_detail::Clock::now();
      std::optional<writers_detail::Clock::time_point> wake_at;
      // Rebuilt on every pass, because connections end and sockets fill or drain in between. The
      // bell is always the first entry.
      polled.assign(1, pollfd{bell.get(), POLLIN, 0});
      for (writers_detail::Writing& writing : writings) {
        writers_detail::advance(writing, now);
        if (writing.ended) continue;
        std::optional<writers_detail::Clock::time_point> due = writing.hang_up_at;
        // Only a full socket is polled for room. One with an empty queue is nearly always writable
        // and would make the poll return at once, again and again.
        if (writing.wants_room) {
          polled.push_back(pollfd{writing.socket.get(), POLLOUT, 0});
          due = writing.deadline;
        }
        if (due && (!wake_at || *due < *wake_at)) wake_at = due;
      }
      std::erase_if(writings, [](const writers_detail::Writing& writing) { return writing.ended; });
      int timeout = -1;
      if (wake_at) {
        // Rounded up, since poll counts whole milliseconds: with 12.3 ms left it waits 13, where
        // 12 would wake it too early. Longer waits are cut to a minute, after which the loop works
        // out the rest anew.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now).count();
        timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
      }
      ::poll(polled.data(), polled.size(), timeout);
    }
  }
};

Writers::Writers(std::size_t threads) {
  // At least one thread record is made, as client ids are taken modulo their number.
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.push_back(std::make_unique<Thread>());
}

Writers::~Writers() {
  for (const auto& thread : threads_) {
    {
      std::lock_guard lock(thread->mutex);
      thread->stopping = true;
    }
    thread->ring();
    // Joined without the lock, which the thread needs in order to see `stopping`. A record that
    // never had a connection has no thread to join.
    if (thread->thread) thread->thread->join();
  }
}

std::optional<std::future<void>> Writers::add(std::uint64_t client, FileDescriptor socket,
                                              ChannelReceiver<Outgoing> queue) {
  Thread& thread = *threads_[client % threads_.size()];
  if (thread.bell.get() < 0) return std::nullopt;
  writers_detail::Writing writing(std::move(socket), std::move(queue));
  // Taken before the writing is moved to the thread, which may finish it at any time afterwards.
  std::future<void> done = writing.done.get_future();
  {
    std::lock_guard lock(thread.mutex);
    if (thread.stopping) return std::nullopt;
    // The thread starts with the first connection. It may run at once, but waits at the mutex
    // until that connection is in `arriving`.
    if (!thread.thread) {
      try {
        thread.thread.emplace(&Thread::run, &thread);
      } catch (const std::system_error&) {
        return std::nullopt;
      }
    }
    thread.arriving.push_back(std::move(writing));
  }
  thread.ring();
  return done;
}

void Writers::ring(std::uint64_t client) { threads_[client % threads_.size()]->ring(); }

void Writers::ring(std::span<const std::uint64_t> clients) {
  // With 4 threads, clients 1, 5 and 9 all fall to thread 1, which is rung once.
  std::vector<bool> rung(threads_.size());
  for (const std::uint64_t client : clients) {
    const std::size_t which = client % threads_.size();
    if (rung[which]) continue;
    rung[which] = true;
    threads_[which]->ring();
  }
}

}  // namespace corvelin::app::controllers::server
