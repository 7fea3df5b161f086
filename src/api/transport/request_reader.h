#pragma once
// Reading the one request of a connection: reads of at most 256 KiB into one growing buffer, all within
// 30 seconds of the start. A gate sees the head as soon as it is complete, before any body is awaited, and
// may answer from the head alone: the connection then closes without the body being read, so a caller that
// checks a token never takes in an unauthenticated body. The reading may be begun on one thread (the
// server's door reads every head) and finished on another.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// A request as its bytes come in.
class PartialRequest {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Step {
    more,   // more bytes are needed
    ended,  // the request ends here: a refusal or the gate's answer has been sent
    whole,  // the request is complete (take it)
  };

  explicit PartialRequest(Clock::time_point started = Clock::now()) : started_(started) {}

  // Takes the bytes of one read. A refusal of the parser, or the gate's answer once the head is complete,
  // is sent on the connection; a head the gate lets through is never shown to it again.
  Step feed(std::string_view bytes, HTTPConnection& connection, const HeadGate& gate);
  // Whether the head is complete and the gate (if any) has let it through.
  bool head_passed() const { return gated_ && assembler_.head().has_value(); }
  Step step() const;
  HTTPRequest take() { return std::move(std::get<HTTPRequest>(outcome_)); }
  Clock::time_point started() const { return started_; }

 private:
  RequestAssembler assembler_;
  ParseOutcome outcome_ = Incomplete{};
  bool gated_ = false;
  bool ended_ = false;
  Clock::time_point started_;
};

// The request, with the socket's read time-out cleared. None when the peer went away, a read failed, the
// allowance ran out (nothing is written then), the request or its head was refused (the refusal is sent
// with code "badRequest"), or the gate answered the head (its answer is sent).
std::optional<HTTPRequest> read_request(HTTPConnection& connection, const HeadGate& gate = {},
                                        double allowance_seconds = request_allowance_seconds);
// The same for a request begun elsewhere, its allowance counted from when that reading started; a head that
// has passed is not gated again.
std::optional<HTTPRequest> finish_request(HTTPConnection& connection, PartialRequest request, const HeadGate& gate = {},
                                          double allowance_seconds = request_allowance_seconds);

}  // namespace corvelin::http
