// A remote on a real TCP connection to this computer's loopback: the handshake, the frames behind it and the
// admission answer, end to end. The connection is served here by a small loop of the test's own, with the
// transport and admission as the server uses them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/admission.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/ws_conn.h"
#include "app/controllers/ws_message.h"

namespace corvelin::app::controllers {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kLargestBeforeAdmission = 65'536;
constexpr std::array<std::uint8_t, 4> kMask = {0x37, 0xfa, 0x21, 0x3d};

struct Listener {
  FileDescriptor socket;
  std::uint16_t port = 0;
};

Listener listen_on_loopback() {
  Listener listener{FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
  EXPECT_GE(listener.socket.get(), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listener.socket.get(), 4), 0);
  socklen_t length = sizeof address;
  EXPECT_EQ(::getsockname(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  listener.port = ntohs(address.sin_port);
  return listener;
}

// One connection as the server serves a network peer until it is admitted or refused: the handshake, then
// admission requests, with whatever admission queues written back as frames.
void serve_one(server::Shared& shared, const Listener& listener) {
  FileDescriptor accepted(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_GE(accepted.get(), 0);
  FileDescriptor writer(::fcntl(accepted.get(), F_DUPFD_CLOEXEC, 0));
  // However the loop ends, the remote reads the end of the stream (the table keeps a duplicate of the socket).
  struct HangUp {
    int socket;
    ~HangUp() { ::shutdown(socket, SHUT_RDWR); }
  } hang_up{writer.get()};
  ws::Conn conn(std::move(accepted));
  const auto request = ws::server_handshake(conn, std::chrono::steady_clock::now() + 5s);
  if (!request) return;

  auto [sender, queue] = make_bounded_channel<server::Outgoing>(server::kQueueRoom);
  const std::uint64_t id = shared.enrol({std::move(sender),
                                         request->origin,
                                         request->user_agent,
                                         shared.now(),
                                         {},
                                         FileDescriptor(::fcntl(writer.get(), F_DUPFD_CLOEXEC, 0)),
                                         false,
                                         false,
                                         false});
  ws::Assembler assembler;
  while (true) {
    const auto message = assembler.next(conn, true, kLargestBeforeAdmission);
    if (!message) return;
    const auto* text = std::get_if<ws::Message::Text>(&message->value);
    if (!text) continue;
    const auto auth = wire::AuthMessage::decode(text->text);
    if (!auth) continue;
    if (auth->command == "auth") admission::token_attempt(shared, id, auth->token);
    if (auth->command == "pair") admission::pairing_attempt(shared, id, auth->code);
    for (server::Outgoing& out : queue.drain()) {
      if (const auto* t = std::get_if<server::Outgoing::Text>(&out.value)) {
        ASSERT_TRUE(send_all(writer.get(), ws::frame_bytes(true, ws::opcode::kText, t->text)));
      }
      if (const auto* t = std::get_if<server::Outgoing::SharedText>(&out.value)) {
        ASSERT_TRUE(send_all(writer.get(), *t->frame));
      }
      if (const auto* close = std::get_if<server::Outgoing::Close>(&out.value)) {
        ASSERT_TRUE(send_all(writer.get(),
                             ws::frame_bytes(true, ws::opcode::kClose, ws::close_payload(close->code, close->reason))));
        return;
      }
    }
    return;  // admitted: the rest of the connection's life is not what this test looks at
  }
}

struct Answer {
  std::string head;
  std::vector<ws::Frame> frames;
};

// Connects, sends the bytes in one write and reads until the server ends the connection.
Answer talk_to(std::uint16_t port, std::string_view bytes) {
  FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(send_all(client.get(), bytes));
  timeval limit{5, 0};
  ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string received;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = ::recv(client.get(), chunk, sizeof chunk, 0)) > 0)
    received.append(chunk, static_cast<std::size_t>(got));

  Answer answer;
  const std::size_t end = received.find("\r\n\r\n");
  if (end == std::string::npos) return {received, {}};
  answer.head = received.substr(0, end + 4);
  std::string_view rest = std::string_view(received).substr(end + 4);
  while (true) {
    const auto frame = ws::parse_frame(rest, false, 1 << 20);
    if (!frame || !*frame) break;
    rest.remove_prefix((*frame)->consumed);
    answer.frames.push_back(std::move(**frame));
  }
  return answer;
}

std::string upgrade(std::string_view headers, std::string_view first_message) {
  std::string bytes =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  bytes += headers;
  bytes += "\r\n";
  // The first frame travels in the same write as the request head.
  if (!first_message.empty()) bytes += ws::frame_bytes(true, ws::opcode::kText, first_message, kMask);
  return bytes;
}

TEST(LoopbackAdmission, ARemoteIsAnsweredAdmittedOrRefusedOverTcp) {
  server::ServerOptions options;
  options.token = "secret";
  options.allow_lan = true;
  auto started = server::ControllerServer::start(options);
  ASSERT_TRUE(started) << started.error();
  server::ControllerServer& server = **started;
  server.set_state(wire::StateData{});
  const Listener listener = listen_on_loopback();
  const std::string kSwitching =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

  struct Case {
    std::string_view name;
    std::string headers;
    std::string first_message;
    std::string head;
    std::vector<std::pair<std::uint8_t, std::string>> frames;  // opcode and payload
  };
  const std::vector<Case> cases = {
      {"the right token",
       "Origin: http://localhost:3000\r\n",
       R"({"command":"auth","token":"secret"})",
       kSwitching,
       {{ws::opcode::kText, *wire::state_message(wire::StateData{})}}},
      {"a wrong token",
       "",
       R"({"command":"auth","token":"secreT"})",
       kSwitching,
       {{ws::opcode::kText, wire::auth_failed_message("bad_token")},
        {ws::opcode::kClose, ws::close_payload(1008, "bad_token")}}},
      {"a pairing code when none is on offer",
       "",
       R"({"command":"pair","code":"123456"})",
       kSwitching,
       {{ws::opcode::kText, wire::auth_failed_message("code_expired")},
        {ws::opcode::kClose, ws::close_payload(1008, "code_expired")}}},
      {"a web page elsewhere",
       "Origin: https://example.com\r\n",
       R"({"command":"auth","token":"secret"})",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       {}},
      {"a sandboxed page",
       "Origin: null\r\n",
       "",
       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       {}},
  };
  for (const Case& c : cases) {
    std::thread serving([&] { serve_one(*server.shared, listener); });
    const Answer answer = talk_to(listener.port, upgrade(c.headers, c.first_message));
    serving.join();
    EXPECT_EQ(answer.head, c.head) << c.name;
    std::vector<std::pair<std::uint8_t, std::string>> frames;
    for (const ws::Frame& frame : answer.frames) frames.emplace_back(frame.opcode, frame.payload);
    EXPECT_EQ(frames, c.frames) << c.name;
  }
  const server::Stats stats = server.stats();
  EXPECT_EQ(stats.admitted, 1u);
  EXPECT_EQ(stats.rejected, 2u);  // the foreign origins are refused by the connection, which this loop leaves out
  EXPECT_EQ(server.shared->admitted_ids(), std::vector<std::uint64_t>{1});
}

}  // namespace
}  // namespace corvelin::app::controllers
