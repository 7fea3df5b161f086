#include "api/transport/request_reader.h"

#include <chrono>
#include <string>
#include <vector>

namespace corvelin::http {

std::optional<HTTPRequest> read_request(HTTPConnection& connection, const HeadGate& gate, double allowance_seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::vector<char> area(read_size);
  std::string buffer;
  RequestParser parser;
  bool gated = false;
  const auto refused_by_gate = [&]() -> bool {
    if (gated || !parser.head()) return false;
    gated = true;
    if (!gate) return false;
    const auto refusal = gate(*parser.head());
    if (!refusal) return false;
    connection.send_error(refusal->error, refusal->status);
    return true;
  };

  while (true) {
    const double left = allowance_seconds - std::chrono::duration<double>(Clock::now() - start).count();
    if (!(left > 0)) return std::nullopt;
    connection.set_receive_timeout(left);
    const long got = connection.receive(area.data(), area.size());
    if (got <= 0) return std::nullopt;
    buffer.append(area.data(), static_cast<std::size_t>(got));
    ParseOutcome outcome = parser.advance(buffer);
    if (refused_by_gate()) return std::nullopt;
    if (std::holds_alternative<Incomplete>(outcome)) {
      // Room for the whole request at once, so a large body is not copied again and again as it grows.
      if (const auto total = parser.total_size(); total && buffer.capacity() < *total) buffer.reserve(*total);
      continue;
    }
    if (auto* refusal = std::get_if<Refusal>(&outcome)) {
      connection.send_error(ServiceError::create(ServiceErrorCode::badRequest, refusal->message), refusal->status);
      return std::nullopt;
    }
    connection.set_receive_timeout(0);
    return std::move(std::get<HTTPRequest>(outcome));
  }
}

}  // namespace corvelin::http
