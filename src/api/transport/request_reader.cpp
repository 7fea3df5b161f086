/*
 * Reads one HTTP request piece by piece and lets a gate answer from its head. Bytes go through
 * feed into the assembler, which yields a whole request, a refusal or neither yet; finish_request
 * repeats this until the request is whole, ended or out of time.
 */
#include "api/transport/request_reader.h"

#include <memory>

namespace corvelin::http {

PartialRequest::Step PartialRequest::feed(std::string_view bytes, HTTPConnection& connection, const HeadGate& gate) {
  outcome_ = assembler_.feed(bytes);
  if (!gated_ && assembler_.head()) {
    gated_ = true;
    if (gate) {
      // The gate runs before a parser refusal is looked at, so when one read brings both a
      // complete head and a fault, the gate's answer is the one sent.
      if (const std::optional<HeadAnswer> answer = gate(*assembler_.head())) {
        if (const auto* refusal = std::get_if<GateRefusal>(&*answer))
          connection.send_error(refusal->error, refusal->status);
        else if (const auto* reply = std::get_if<GateReply>(&*answer))
          connection.send(reply->status, reply->content_type, reply->body);
        ended_ = true;
        return Step::ended;
      }
    }
  }
  if (const auto* refusal = std::get_if<Refusal>(&outcome_)) {
    connection.send_error(ServiceError::create(ServiceErrorCode::badRequest, refusal->message), refusal->status);
    ended_ = true;
  }
  return step();
}

PartialRequest::Step PartialRequest::step() const {
  // Tested first because a single read may hold the entire request: the outcome is then whole
  // although the gate has already answered.
  if (ended_) return Step::ended;
  return std::holds_alternative<HTTPRequest>(outcome_) ? Step::whole : Step::more;
}

std::optional<HTTPRequest> finish_request(HTTPConnection& connection, PartialRequest request, const HeadGate& gate,
                                          double allowance_seconds) {
  using Clock = PartialRequest::Clock;
  // Made only when a read is needed, and left uninitialised: zeroing 256 KiB for every request touched every
  // page of it, even for a request of a few hundred bytes.
  std::unique_ptr<char[]> area;
  for (PartialRequest::Step step = request.step();;) {
    if (step == PartialRequest::Step::ended) return std::nullopt;
    if (step == PartialRequest::Step::whole) {
      connection.set_receive_timeout(0);
      return request.take();
    }
    const double left = allowance_seconds - std::chrono::duration<double>(Clock::now() - request.started()).count();
    // Must come before the time-out is set, since zero there means no time-out. With 30 seconds
    // allowed and 12 gone, the next read gets 18, so trickled bytes cannot extend the total.
    if (!(left > 0)) return std::nullopt;
    if (!area) area = std::make_unique_for_overwrite<char[]>(read_size);
    connection.set_receive_timeout(left);
    const long got = connection.receive(area.get(), read_size);
    if (got <= 0) return std::nullopt;
    step = request.feed(std::string_view(area.get(), static_cast<std::size_t>(got)), connection, gate);
  }
}

std::optional<HTTPRequest> read_request(HTTPConnection& connection, const HeadGate& gate, double allowance_seconds) {
  return finish_request(connection, PartialRequest(), gate, allowance_seconds);
}

}  // namespace corvelin::http
