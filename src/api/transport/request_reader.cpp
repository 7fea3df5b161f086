#include "api/transport/request_reader.h"

#include <chrono>
#include <memory>

namespace corvelin::http {

std::optional<HTTPRequest> read_request(HTTPConnection& connection, const HeadGate& gate, double allowance_seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Left uninitialised: zeroing 256 KiB for every request touched every page of it, even for a
  // request of a few hundred bytes.
  const auto area = std::make_unique_for_overwrite<char[]>(read_size);
  RequestAssembler assembler;
  bool gated = false;
  const auto refused_by_gate = [&]() -> bool {
    if (gated || !assembler.head()) return false;
    gated = true;
    if (!gate) return false;
    const std::optional<HeadAnswer> answer = gate(*assembler.head());
    if (!answer) return false;
    if (const auto* refusal = std::get_if<GateRefusal>(&*answer))
      connection.send_error(refusal->error, refusal->status);
    else if (const auto* reply = std::get_if<GateReply>(&*answer))
      connection.send(reply->status, reply->content_type, reply->body);
    return true;
  };

  while (true) {
    const double left = allowance_seconds - std::chrono::duration<double>(Clock::now() - start).count();
    if (!(left > 0)) return std::nullopt;
    connection.set_receive_timeout(left);
    const long got = connection.receive(area.get(), read_size);
    if (got <= 0) return std::nullopt;
    ParseOutcome outcome = assembler.feed(std::string_view(area.get(), static_cast<std::size_t>(got)));
    if (refused_by_gate()) return std::nullopt;
    if (std::holds_alternative<Incomplete>(outcome)) continue;
    if (auto* refusal = std::get_if<Refusal>(&outcome)) {
      connection.send_error(ServiceError::create(ServiceErrorCode::badRequest, refusal->message), refusal->status);
      return std::nullopt;
    }
    connection.set_receive_timeout(0);
    return std::move(std::get<HTTPRequest>(outcome));
  }
}

}  // namespace corvelin::http
