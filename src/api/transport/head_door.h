#pragma once
// The door of the engine's server: one thread accepts every connection and reads every head, all of them at
// once through poll(2), so a caller that trickles its head, or sends none, costs a descriptor and a few
// bytes, never a thread or one of the server's connection slots. As soon as a head is complete the gate
// looks at it: it answers it at the door (a refusal, the health check) or lets the connection in, and only a
// connection let in is handed on. A head that has not come within the allowance is cut without a reply, and
// so is the one that has waited longest when too many are waiting; heads already received are read before
// more connections are taken, so a caller whose head is here is never pushed out by those arriving after it.

#include <atomic>
#include <cstddef>
#include <functional>

#include "api/transport/http_connection.h"
#include "api/transport/request_reader.h"

namespace corvelin::http {

struct DoorLimits {
  double head_allowance_seconds = 3;
  std::size_t max_waiting = 256;
  std::size_t accepts_per_turn = 16;
};

// Takes a connection whose head the gate let in, its socket still non-blocking (make_blocking before
// reading on), with what has come of its request so far.
using Admit = std::function<void(HTTPConnection connection, PartialRequest request)>;

// Accepts on the listening socket (which must be non-blocking) and reads heads until `stopping` is set; a
// connection to the listener wakes it to see the flag. The listener stays open; waiting heads are cut.
void run_door(int listener, const std::atomic<bool>& stopping, const HeadGate& gate, const Admit& admit,
              const DoorLimits& limits = {});

}  // namespace corvelin::http
