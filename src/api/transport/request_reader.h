#pragma once
// Reading the one request of a connection: reads of at most 256 KiB into one growing buffer, all within
// 30 seconds of the start. A gate sees the head as soon as it is complete, before any body is awaited, and
// may answer from the head alone: the connection then closes without the body being read, so a caller that
// checks a token never takes in an unauthenticated body.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "api/errors/service_error.h"
#include "api/transport/http_connection.h"
#include "api/transport/http_request.h"

namespace corvelin::http {

struct GateRefusal {
  ServiceError error;
  std::optional<std::uint16_t> status;  // none: the status of the error's code
};

// A whole reply that needs nothing of the body.
struct GateReply {
  std::uint16_t status = 200;
  std::string content_type;
  std::string body;
};

using HeadAnswer = std::variant<GateRefusal, GateReply>;
// None lets the body be read.
using HeadGate = std::function<std::optional<HeadAnswer>(const HTTPRequest& head)>;

inline constexpr std::size_t read_size = 262'144;
inline constexpr double request_allowance_seconds = 30;

// The request, with the socket's read time-out cleared. None when the peer went away, a read failed, the
// allowance ran out (nothing is written then), the request or its head was refused (the refusal is sent
// with code "badRequest"), or the gate answered the head (its answer is sent).
std::optional<HTTPRequest> read_request(HTTPConnection& connection, const HeadGate& gate = {},
                                        double allowance_seconds = request_allowance_seconds);

}  // namespace corvelin::http
