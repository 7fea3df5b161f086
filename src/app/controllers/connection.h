#pragma once
// One accepted connection of the controllers server: its reader (`serve`, on a thread of its own) does the
// handshake, decides whether the peer may stay, enrols it, waits for its admission and turns its messages into
// events; after the handshake only the server's writers (writers.h) write to the socket, draining the client's
// queue.

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/controllers/connection_caps.h"
#include "app/controllers/server_shared.h"
#include "app/controllers/socket_address.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers::server {

inline constexpr auto kHandshakeDeadline = std::chrono::seconds(5);
inline constexpr auto kAdmissionDeadline = std::chrono::seconds(5);
// Once admitted (or local) a read time-out only starts the next pass, so a dropped client is noticed this soon.
inline constexpr auto kPassTimeout = std::chrono::milliseconds(500);
inline constexpr std::uint64_t kLargestMessageBeforeAdmission = 65'536;
inline constexpr std::uint64_t kLargestMessage = 16'777'216;
// For each frame as a whole; a peer that stops reading is cut after it.
inline constexpr auto kWriteTimeout = std::chrono::seconds(10);
inline constexpr auto kPauseAfterClose = std::chrono::milliseconds(50);

// A peer on this computer: in 127.0.0.0/8, ::1, or IPv4-mapped into 127.0.0.0/8; never when loopback peers must
// authenticate like network ones.
bool is_local(const SocketAddress& peer, bool loopback_needs_auth);

// A peer turned away: counted as rejected, with the reason as the last refusal (never sent to the peer).
void count_refusal(Shared& shared, std::string refusal);

// Runs on the connection's own thread until the connection ends. The slot is the connection's place under the
// caps, kept until it ends.
void serve(FileDescriptor stream, SocketAddress peer, std::shared_ptr<Shared> shared, ConnectionSlot slot = {});

}  // namespace corvelin::app::controllers::server
