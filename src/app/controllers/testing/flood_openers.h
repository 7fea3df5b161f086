#pragma once
// For tests: a local process flooding the controllers server, opening connections at a steady rate on a thread
// of its own and sending nothing on them, or one byte, or a byte a second.

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>

#include "api/testing/loopback_dial.h"
#include "app/controllers/connection_caps.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers::server::testing {

// What a flooding connection sends after it opens.
enum class Sends { nothing, one_byte, a_byte_a_second };

// A local process opening connections at a steady rate and sending nothing on them (or one byte, or a byte a
// second), each kept open until a few pools' worth of newer ones have been made (the server has cut it by then),
// on a thread of its own until dropped.
class SilentOpeners {
 public:
  SilentOpeners(std::uint16_t port, int per_second, Sends sends = Sends::nothing)
      : thread_([this, port, per_second, sends] {
          run(port, std::chrono::nanoseconds(1'000'000'000 / per_second), sends);
        }) {}
  SilentOpeners(const SilentOpeners&) = delete;
  SilentOpeners& operator=(const SilentOpeners&) = delete;
  ~SilentOpeners() {
    stopping_ = true;
    thread_.join();
  }

 private:
  void run(std::uint16_t port, std::chrono::nanoseconds every, Sends sends) {
    // The flood is another process's: on a machine short of cores its thread must not take the test's own
    // controller's turn between its connect and its first bytes, which no server can tell from a silent opener.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    std::deque<FileDescriptor> open;
    auto next = std::chrono::steady_clock::now();
    auto next_byte = next + std::chrono::seconds(1);
    while (!stopping_.load()) {
      open.emplace_back(testing_support::dial_loopback(port));
      if (sends != Sends::nothing) (void)::send(open.back().get(), "G", 1, MSG_NOSIGNAL);
      if (open.size() > 4 * kMostLocalHandshakes) open.pop_front();
      if (sends == Sends::a_byte_a_second && std::chrono::steady_clock::now() >= next_byte) {
        for (const FileDescriptor& each : open) (void)::send(each.get(), "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        next_byte += std::chrono::seconds(1);
      }
      // A steady rate: after a stall (a busy machine) the next opens a step on, not in a burst that makes up for it.
      next = std::max(next + every, std::chrono::steady_clock::now());
      std::this_thread::sleep_until(next);
    }
  }

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace corvelin::app::controllers::server::testing
