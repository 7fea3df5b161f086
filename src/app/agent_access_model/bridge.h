#pragma once
// The loopback endpoint through which outside agents reach the script service: one strict "POST /agent"
// request per connection, a bearer token of a live grant, a JSON body naming one of four tools. Every answer
// has status 200 and carries a failure only as its word; a request that breaks any rule, comes too slowly or
// finds sixteen calls already running gets no answer at all, only a closed connection.
//
// Heads are read at a door (api/transport/head_door.h) that holds every waiting connection on one thread: a
// head is judged there as soon as it is whole, and only one bearing a live grant's token takes one of the
// sixteen call slots. Any other head is answered "connection_denied" at the door, and one that is not whole
// within three seconds is cut, so however many callers without a token trickle their heads, a caller with
// one is answered in its usual time.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "api/transport/http_connection.h"
#include "app/agent_access_model/grants.h"
#include "app/agent_access_model/service.h"
#include "core/result.h"

namespace corvelin::app::agent_access::bridge {

inline constexpr std::size_t kMaxBodyBytes = 524'288;
inline constexpr std::size_t kMaxHeadBytes = 8'192;
inline constexpr std::size_t kMaxBufferBytes = 532'480;
inline constexpr std::size_t kMaxAuthorizationBytes = 128;
inline constexpr std::size_t kReadChunkBytes = 8'192;
inline constexpr std::size_t kMaxCalls = 16;
// Heads waiting at the door beyond this cut the one that has waited longest.
inline constexpr std::size_t kMaxWaitingHeads = 256;
inline constexpr std::int64_t kDefaultListLimit = 50;

// What the facade and every bridge thread share. One lock guards it all, and a call holds it for its whole
// request (the service's file work included), so requests never overlap and a revocation applies to the next.
struct State {
  grants::Store store;
  service::Service service;
  service::Busy busy;
};

struct SharedState {
  explicit SharedState(State s) : state(std::move(s)) {}

  std::mutex mutex;
  State state;
};

// The bridge's clocks; tests shorten them.
struct Timing {
  std::chrono::milliseconds deadline{5000};    // from accept to a complete request
  std::chrono::milliseconds head{3000};        // from accept to a complete head, at most the deadline
  std::chrono::milliseconds idle_sleep{25};    // how soon the door sees its stop flag
  std::chrono::milliseconds error_sleep{100};  // accepting rests after a failed accept
};

struct Incomplete {};
struct Reject {};
struct Request {
  std::string body;
  std::string authorization;
};
using Parsed = std::variant<Incomplete, Reject, Request>;

// Classifies the bytes received so far on a connection.
Parsed parse(std::string_view bytes);

// The compact JSON answer of one request. The caller holds the state's lock.
std::string run(std::string_view body, std::string_view authorization, State& state);

Json snapshot_json(const service::Snapshot& snapshot);
Json mutation_json(const service::Mutation& mutation);

// Serves a connection that the door let in, from the bytes it has sent so far to its close, which it always
// does: the rest of the request must come before `end`, and a peer that stops reading the answer is cut after
// `send_limit`.
void serve(http::HTTPConnection connection, std::string received, std::chrono::steady_clock::time_point end,
           SharedState& state, std::atomic<std::uint64_t>& served, std::chrono::milliseconds send_limit);

// A running bridge on 127.0.0.1. Setting `stop` ends the door within one idle sleep and closes the listening
// socket, cutting the heads that wait there; calls already running still answer. Dropping the listener sets
// `stop` and waits for the door (never for the calls).
class Listener {
 public:
  static Result<Listener, std::error_code> start(std::shared_ptr<SharedState> state, Timing timing = {});

  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  ~Listener();

  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<std::atomic<std::uint64_t>> served;
  // The connections being served now.
  std::shared_ptr<std::atomic<std::size_t>> active;
  std::uint16_t port = 0;

 private:
  Listener() = default;
  void finish();

  std::thread accept_thread_;
};

}  // namespace corvelin::app::agent_access::bridge
