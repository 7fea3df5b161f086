// Any local process may send any bytes to the engine's server. They are read through a socket the way the
// server reads them, the first input byte choosing whether the request carries the token. Reading never
// crashes; a request comes out only with the token and is exactly what the parser makes of the bytes; without
// the token the answer is made from the head alone; whatever is sent back is one HTTP reply.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "api/transport/api_token.h"
#include "api/transport/http_connection.h"
#include "api/transport/http_request.h"
#include "api/transport/request_reader.h"
#include "core/files/file_descriptor.h"

namespace {

const std::string kToken(64, 'a');

std::string authorization(const corvelin::http::HTTPRequest& request) {
  const auto found = request.headers.find("authorization");
  return found == request.headers.end() ? std::string() : found->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  // What one write can leave in the socket's buffer before anyone reads.
  if (size == 0 || size > 65'536) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    // The token as the request's first header.
    const std::size_t line_end = bytes.find("\r\n");
    const std::size_t at = line_end == std::string::npos ? bytes.size() : line_end + 2;
    bytes.insert(
        at, (line_end == std::string::npos ? "\r\n" : "") + std::string("Authorization: Bearer ") + kToken + "\r\n");
  }

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  const int peer = pair[1];
  if (!write_all(peer, bytes)) {  // the server end stays open, so nothing is refused for want of a reader
    ::close(pair[0]);
    ::close(peer);
    return 0;
  }
  ::shutdown(peer, SHUT_WR);

  bool answered_from_head = false;
  const http::HeadGate gate = [&](const http::HTTPRequest& head) -> std::optional<http::HeadAnswer> {
    if (api_token::bearer_matches(authorization(head), kToken)) return std::nullopt;
    answered_from_head = true;
    if (head.path == "/v1/health") return http::GateReply{200, std::string(http::json_content_type), "{}"};
    return http::GateRefusal{ServiceError::create(ServiceErrorCode::unauthorized, "Missing token."), std::nullopt};
  };
  std::optional<http::HTTPRequest> request;
  {
    http::HTTPConnection connection(pair[0]);
    request = http::read_request(connection, gate, 5);
  }

  const http::ParseOutcome parsed = http::parse(bytes);
  const auto* whole = std::get_if<http::HTTPRequest>(&parsed);
  if (request) {
    if (answered_from_head || !api_token::bearer_matches(authorization(*request), kToken)) std::abort();
    if (whole == nullptr || !(*whole == *request)) std::abort();
  } else if (whole != nullptr && api_token::bearer_matches(authorization(*whole), kToken)) {
    std::abort();  // a whole request with the token was lost
  }

  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  ::close(peer);
  if (!reply.empty() && !reply.starts_with("HTTP/1.1 ")) std::abort();
  if (answered_from_head && reply.empty()) std::abort();
  return 0;
}
