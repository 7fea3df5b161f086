#pragma once
// The door of a loopback server: one thread accepts every connection and reads every head, all of them at
// once through poll(2), so a caller that trickles its head, or sends none, costs a descriptor and a few
// bytes, never a thread or one of the server's connection slots. Each connection's head is read by a
// reading of the server's own, which looks at it as soon as it is complete: it answers it at the door (a
// refusal, the health check) or lets the connection in, and only a connection let in is handed on. A head
// that has not come within the allowance is cut without a reply, and so is the one that has waited longest
// when too many are waiting; heads already received are read before more connections are taken, so a
// caller whose head is here is never pushed out by those arriving after it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "api/transport/http_connection.h"
#include "api/transport/request_reader.h"

namespace corvelin::http {

struct DoorLimits {
  double head_allowance_seconds = 3;
  std::size_t max_waiting = 256;
  std::size_t accepts_per_turn = 16;
  // The most one read of a waiting connection takes.
  std::size_t read_bytes = read_size;
  // The door looks at its stop flag at least this often (0: only when woken by a connection).
  double turn_seconds = 0;
  // How soon a head that could not be judged yet is offered again.
  double again_seconds = 0.005;
  // Accepting rests this long after it failed for want of descriptors or memory.
  double pause_seconds = 0.005;
};

// One connection's head as it comes in, read on the door's thread.
class HeadReading {
 public:
  enum class Step {
    more,   // waits for more bytes
    again,  // the head is whole but cannot be judged yet: offered again soon, with no bytes and nothing read
    out,    // it has left the door: answered, refused or let in (a reading that lets it in takes the connection)
  };

  virtual ~HeadReading() = default;
  // The bytes of one read, or none when a head that asked to be offered again is offered again.
  virtual Step feed(std::string_view bytes, HTTPConnection& connection) = 0;
};

// The reading of a newly accepted connection (its socket non-blocking), or none to cut it at once.
using StartReading = std::function<std::unique_ptr<HeadReading>(HTTPConnection& connection)>;

// Accepts on the listening socket (which must be non-blocking) and reads heads until `stopping` is set; a
// connection to the listener wakes it to see the flag. The listener stays open; waiting heads are cut.
void run_door(int listener, const std::atomic<bool>& stopping, const StartReading& start,
              const DoorLimits& limits = {});

// Takes a connection whose head the gate let in, its socket still non-blocking (make_blocking before
// reading on), with what has come of its request so far.
using Admit = std::function<void(HTTPConnection connection, PartialRequest request)>;

// The door of an HTTP server whose gate judges each head as the request reader parses it.
void run_door(int listener, const std::atomic<bool>& stopping, const HeadGate& gate, const Admit& admit,
              const DoorLimits& limits = {});

}  // namespace corvelin::http
