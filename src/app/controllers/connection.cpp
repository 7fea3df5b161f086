/*
 * Takes one accepted socket from the WebSocket handshake to its end. serve() enrols the peer in
 * the shared client table, gives its outgoing queue to a writer and then reads messages on its own
 * thread until the connection is over. Replies such as pongs and closes go through the queue and
 * aren't written by the reader. The table is what ties the sides together: each pass looks the
 * client up again, so an admission or a removal made elsewhere takes effect at the next pass.
 */
#include "app/controllers/connection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <future>

#include <fmt/format.h>

#include "api/transport/http_connection.h"
#include "app/controllers/admission.h"
#include "app/controllers/ws_conn.h"
#include "app/controllers/ws_message.h"
#include "core/overloaded.h"

namespace corvelin::app::controllers::server {

namespace {

// Close codes of the WebSocket protocol. 1005 only stands for a close frame that carried no code
// and must not be sent itself.
constexpr std::uint16_t kNoStatus = 1005;
constexpr std::uint16_t kNormal = 1000;
constexpr std::uint16_t kTooBig = 1009;

// A second descriptor for the same socket, with a lifetime of its own; it holds -1 when the call
// fails, which serve() checks.
FileDescriptor duplicate(int fd) { return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// A shutdown acts on the socket and not on one descriptor, so it ends the connection for the
// duplicates as well.
void hang_up(int fd) { ::shutdown(fd, SHUT_RDWR); }

// Where a client stands at the start of a pass.
enum class Standing { gone, waiting, admitted };

// The lock is held for the lookup alone, so the answer can be out of date as soon as it is
// returned.
Standing standing_of(Shared& shared, std::uint64_t id) {
  std::lock_guard lock(shared.clients.mutex);
  const auto found = shared.clients.value.find(id);
  if (found == shared.clients.value.end()) return Standing::gone;
  return found->second.admitted ? Standing::admitted : Standing::waiting;
}

bool still_enrolled(Shared& shared, std::uint64_t id) { return standing_of(shared, id) != Standing::gone; }

// Annotation messages are recognised by their type first, and everything else is tried as a
// command. A text that doesn't decode is dropped without a reply, and the connection goes on.
void read_admitted_text(Shared& shared, std::uint64_t id, const std::string& text) {
  const std::optional<std::string> type = wire::message_type(text);
  if (type == "annotation_delta") {
    if (auto delta = record::feedback::AnnotationDeltaMessage::decode(text))
      shared.event({ServerEvent::AnnotationDelta{
          id, std::make_unique<record::feedback::AnnotationDeltaMessage>(std::move(*delta))}});
    return;
  }
  if (type == "annotation_snapshot") {
    if (auto snapshot = record::feedback::AnnotationSnapshotMessage::decode(text))
      shared.event({ServerEvent::AnnotationSnapshot{
          id, std::make_unique<record::feedback::AnnotationSnapshotMessage>(std::move(*snapshot))}});
    return;
  }
  std::optional<wire::Command> command = wire::Command::decode(text);
  if (!command) return;
  {
    // The lock ends with this block, before the event goes out. The name is copied here because
    // the command is moved into the event.
    std::lock_guard lock(shared.stats.mutex);
    ++shared.stats.value.commands;
    shared.stats.value.last_command = command->command;
  }
  shared.event({ServerEvent::Command{id, std::move(*command)}});
}

// Before admission only "auth" and "pair" count; whatever else arrives is ignored.
void read_waiting_text(Shared& shared, std::uint64_t id, const std::string& text) {
  // Nothing is returned about the attempt: the caller finds its outcome in the client table.
  const std::optional<wire::AuthMessage> auth = wire::AuthMessage::decode(text);
  if (!auth) return;
  if (auth->command == "auth") admission::token_attempt(shared, id, auth->token);
  if (auth->command == "pair") admission::pairing_attempt(shared, id, auth->code);
}

// The passes of an enrolled connection, until it ends for any reason.
void read_messages(Shared& shared, std::uint64_t id, std::chrono::steady_clock::time_point enrolled_at, ws::Conn& conn,
                   bool local) {
  // Stays empty for a local peer, which is admitted right away. For others it counts from the
  // enrolment, so ignored messages don't extend it.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (local)
    shared.admit(id);
  else
    deadline = enrolled_at + kAdmissionDeadline;

  // One assembler serves all passes, because a read that times out is followed by another call on
  // it.
  ws::Assembler assembler;
  while (true) {
    // A connection still in its handshake when the server shut down enrols after drop_all: it leaves here.
    if (shared.stopping.load()) return;
    const Standing standing = standing_of(shared, id);
    if (standing == Standing::gone) return;
    // The admission may have come from another thread; without this the client would still be cut
    // when its time ran out.
    if (standing == Standing::admitted) deadline.reset();
    auto wait = std::chrono::duration<double>(kPassTimeout);
    if (deadline) {
      const auto left = std::chrono::duration<double>(*deadline - shared.now());
      // This has to come before the timeout is set: a socket receive timeout of zero means waiting
      // without end.
      if (left.count() <= 0) {
        count_refusal(shared, "no auth inside 5 s");
        return;
      }
      // Passes stay short while waiting too, so an admission from elsewhere is seen soon.
      wait = std::min(wait, left);
    }
    http::set_socket_timeout(conn.descriptor(), SO_RCVTIMEO, wait.count());

    // Both the size limit and the handling of the text follow the standing seen at the start of
    // the pass. A client admitted during the read is treated as admitted from the next pass on.
    const bool admitted = standing == Standing::admitted;
    auto message = assembler.next(conn, true, admitted ? kLargestMessage : kLargestMessageBeforeAdmission);
    if (!message) {
      // Only a timeout leads to another pass. A protocol error or an oversized message queues a
      // close with its code first; after an I/O error there is no one left to tell.
      const bool go_on = std::visit(Overloaded{
                                        [](const ws::WsError::TimedOut&) { return true; },
                                        [&](const ws::WsError::Protocol& protocol) {
                                          shared.send(id, {Outgoing::Close{protocol.code, protocol.reason}});
                                          return false;
                                        },
                                        [&](const ws::WsError::TooBig&) {
                                          shared.send(id, {Outgoing::Close{kTooBig, "too big"}});
                                          return false;
                                        },
                                        [](const ws::WsError::Io&) { return false; },
                                    },
                                    message.error().value);
      if (go_on) continue;
      return;
    }
    const bool go_on =
        std::visit(Overloaded{
                       [&](const ws::Message::Text& text) {
                         if (admitted) {
                           read_admitted_text(shared, id, text.text);
                           return true;
                         }
                         read_waiting_text(shared, id, text.text);
                         // A failed attempt may have cost the client its place in the table, and
                         // then reading ends here.
                         return still_enrolled(shared, id);
                       },
                       [](const ws::Message::Binary&) { return true; },
                       [](const ws::Message::Pong&) { return true; },
                       [&](const ws::Message::Ping& ping) {
                         // The protocol wants the ping's own bytes back.
                         shared.send(id, {Outgoing::Pong{ping.bytes}});
                         return true;
                       },
                       [&](const ws::Message::Close& close) {
                         // The peer's code is sent back, so 1001 is answered with 1001, while a
                         // close without a code (1005) is answered with 1000.
                         shared.send(id, {Outgoing::Close{close.code == kNoStatus ? kNormal : close.code, {}}});
                         return false;
                       },
                   },
                   message->value);
    if (!go_on) return;
  }
}

}  // namespace

// Each refusal adds to the count, but only the text of the latest is kept.
void count_refusal(Shared& shared, std::string refusal) {
  std::lock_guard lock(shared.stats.mutex);
  ++shared.stats.value.rejected;
  shared.stats.value.last_refusal = std::move(refusal);
}

bool is_local(const SocketAddress& peer, bool loopback_needs_auth) {
  // With this set, loopback peers count as remote in everything below: they get the admission
  // deadline and need `lan_allowed` too.
  if (loopback_needs_auth) return false;
  if (peer.storage.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer.storage);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer.storage);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

void serve(FileDescriptor stream, SocketAddress peer, std::shared_ptr<Shared> shared, ConnectionSlot slot) {
  // The plain number is kept for hang_up(), since the descriptor itself moves into `conn`, which
  // holds it until serve() returns.
  const int socket = stream.get();
  // The writer and the client's record each get a descriptor to own, so that either can close its
  // copy without closing the reader's.
  FileDescriptor for_writer = duplicate(socket);
  if (for_writer.get() < 0) return;
  FileDescriptor for_record = duplicate(socket);
  if (for_record.get() < 0) return;

  ws::Conn conn(std::move(stream));
  // A local handshake whose head is arriving is kept over those that have sent less (connection_caps.h). A local
  // peer is admitted as it is answered, so one that finds every place taken is refused then, not answered and cut.
  const bool local = is_local(peer, shared->loopback_needs_auth);
  auto request = ws::server_handshake(
      conn, std::chrono::steady_clock::now() + kHandshakeDeadline, [&slot](std::size_t bytes) { slot.heard(bytes); },
      [&] { return !local || slot.admitted(); });
  if (!request) {
    if (std::holds_alternative<ws::HandshakeError::Unavailable>(request.error().value))
      count_refusal(*shared, std::string(kTooManyConnections));
    if (const auto* forbidden = std::get_if<ws::HandshakeError::Forbidden>(&request.error().value)) {
      shared->event({ServerEvent::Note{fmt::format("A web page ({}) was refused.", forbidden->origin)}});
      count_refusal(*shared, fmt::format("origin {}", forbidden->origin));
    }
    hang_up(socket);
    return;
  }

  // Checked after the handshake and before enrolling, so a refused remote never appears in the
  // client table.
  if (!local && !shared->lan_allowed.load()) {
    count_refusal(*shared, "remotes_disabled (cut at accept)");
    hang_up(socket);
    return;
  }

  auto [sender, queue] = make_bounded_channel<Outgoing>(kQueueRoom);
  const auto enrolled_at = shared->now();
  // The slot outlives the client's place in the table: the client is forgotten below before the slot goes.
  const std::uint64_t id = shared->enrol({std::move(sender), std::move(request->origin), std::move(request->user_agent),
                                          enrolled_at, peer, std::move(for_record), local, false, false, &slot});
  // Without a writer nothing can be said to the peer: it goes as if it had closed.
  std::optional<std::future<void>> written = shared->writers.add(id, std::move(for_writer), std::move(queue));
  if (written) read_messages(*shared, id, enrolled_at, conn, local);

  // Empty when the client has already been taken out of the table elsewhere; then there is no
  // record here to clean up.
  if (std::optional<Client> gone = shared->forget(id)) {
    shared->end_queue(id, *gone);
    gone->stream = FileDescriptor(-1);
  }
  // The writer is waited for before the socket is shut, so that a close queued by the reader still
  // has a chance to go out.
  if (written) written->wait();
  hang_up(socket);
}

}  // namespace corvelin::app::controllers::server
