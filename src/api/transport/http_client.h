#pragma once
// How a process reaches the engine API of the process that holds a project: one operation per loopback
// connection, and the watch stream read as events. Every failure is a ServiceError whose code says whether
// trying again makes sense: "unavailable" when nothing answered, "interrupted" when the exchange broke off
// after the request may have arrived.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/codecs/service_json.h"
#include "api/errors/service_error.h"
#include "api/events/service_event.h"
#include "api/service/service_operation.h"
#include "api/transport/sse_parser.h"
#include "core/files/file_descriptor.h"
#include "core/json/parse.h"
#include "core/result.h"

namespace corvelin::http {

struct TransportFailure {
  enum class Kind { unreachable, lost };
  Kind kind = Kind::lost;
  std::string message;

  friend bool operator==(const TransportFailure&, const TransportFailure&) = default;
};

// "unavailable" for an unreachable server, "interrupted" for a lost exchange, each with its sentence.
ServiceError wrap(const TransportFailure& failure);
// The status of a reply's status line ("HTTP/1.1 200 OK" gives 200); none when it is not one.
std::optional<std::uint16_t> status_of_line(std::string_view line);

struct Reply {
  std::uint16_t status = 0;
  std::string body;

  friend bool operator==(const Reply&, const Reply&) = default;
};

// A whole reply as read until the server closed: head, status and body cut to its Content-Length.
Result<Reply, TransportFailure> parse_reply(std::string_view bytes);

// POST of a JSON body to `path` (such as "/agent") on 127.0.0.1:`port` with a bearer token, on a connection
// of its own that the request closes; the reply whatever its status.
Result<Reply, TransportFailure> post_json(std::uint16_t port, std::string_view path, std::string_view token,
                                          std::string_view body, double timeout_seconds);

// Shuts a stream's socket down from another thread, which ends the stream for its reader.
class StreamCloser {
 public:
  explicit StreamCloser(int descriptor) : descriptor_(descriptor) {}
  void close_stream() const;

 private:
  FileDescriptor descriptor_;
};

// An open watch stream: each step gives an event, an error (the iteration may go on), or the end.
class EventStream {
 public:
  EventStream(int socket, int duplicate, std::string buffered);
  EventStream(EventStream&&) noexcept;
  EventStream& operator=(EventStream&&) = delete;
  ~EventStream();

  // None at the end of the stream.
  std::optional<Result<ServiceEvent, ServiceError>> next();
  // A handle of its own on the stream's socket; none when it can't be made.
  std::unique_ptr<StreamCloser> closer() const;

 private:
  int socket_ = -1;
  int duplicate_ = -1;
  std::string buffer_;  // bytes read and not yet taken as lines
  SSEParser parser_;
};

// A request's body as sent: conforming and compact.
template <class Request>
std::string request_body(const Request& request) {
  return to_compact(service_json::conforming(JsonCodec<Request>::write(request)));
}

ServiceError unreadable_reply(std::string_view operation, const DecodeError& error);

// An operation's reply body read as its result type.
template <class Reply>
Result<Reply, ServiceError> read_reply(std::string_view operation, std::string_view body) {
  auto parsed = parse_bytes(body);
  auto read = parsed ? JsonCodec<Reply>::read(*parsed) : Result<Reply, DecodeError>(unexpected(parsed.error()));
  if (!read) return unexpected(unreadable_reply(operation, read.error()));
  return std::move(*read);
}

class EngineHTTPClient {
 public:
  static constexpr double call_timeout_seconds = 600;
  static constexpr double watch_timeout_seconds = 86'400;

  EngineHTTPClient(std::uint16_t port, std::string token, std::optional<std::string> author = std::nullopt)
      : port_(port), token_(std::move(token)), author_(std::move(author)) {}

  // POST /v1/{operation}: the body of a 200 reply, else the server's error (or "internalError" when the
  // reply is no error envelope).
  Result<std::string, ServiceError> post(std::string_view operation, std::string_view body,
                                         double timeout_seconds) const;

  // A request type names its operation (`Request::operation`) and its result type (`Request::Reply`).
  template <class Request>
  Result<typename Request::Reply, ServiceError> call(const Request& request) const {
    const std::string_view name = service_operation::raw(Request::operation);
    auto body = post(name, request_body(request), call_timeout_seconds);
    if (!body) return unexpected(std::move(body.error()));
    return read_reply<typename Request::Reply>(name, *body);
  }

  // GET /v1/watch, resuming after `after` when given.
  Result<EventStream, ServiceError> events(std::optional<std::int64_t> after = std::nullopt) const;

 private:
  std::string author_line() const;

  std::uint16_t port_;
  std::string token_;
  std::optional<std::string> author_;
};

}  // namespace corvelin::http
