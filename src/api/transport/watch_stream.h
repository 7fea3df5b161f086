#pragma once
// The server-sent event stream of GET /v1/watch: a greeting with the project's revision and the hub's last
// event number, the kept events after the client's resume point, then live events and keep-alive comments
// until the client goes, the server stops, a write fails or the hub finishes its subscriptions.

#include <atomic>
#include <cstdint>
#include <optional>

#include "api/events/event_hub.h"
#include "api/transport/http_connection.h"

namespace corvelin::http {

inline constexpr double keep_alive_seconds = 15;
// A client that takes no bytes for this long is dropped.
inline constexpr double watch_send_timeout_seconds = 10;

// Runs on the connection's thread. `done` is set when the client goes away (a reader thread watches the
// socket); `stopping` is the server's. Both are checked at least every 250 ms. Every thread it starts has
// ended when it returns; the socket is shut down in both directions then.
void stream_events(HTTPConnection& connection, const EventHub& hub, std::optional<std::int64_t> after,
                   std::int64_t revision, std::atomic<bool>& done, const std::atomic<bool>& stopping,
                   double keep_alive_period = keep_alive_seconds, double send_timeout = watch_send_timeout_seconds);

}  // namespace corvelin::http
