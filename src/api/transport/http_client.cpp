/*
 * Talks to a server on this computer's loopback, one new connection per call. A plain request is
 * sent whole, its reply read until the server closes and then parsed; an event stream checks the
 * status line, skips the head and passes its sockets and any bytes already read to an EventStream,
 * which gives out one event per call. Failures below this level are kept in two kinds, not reached
 * and lost, because only the second leaves open whether the request took effect.
 */
#include "api/transport/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/transport/http_connection.h"
#include "core/json/utf8.h"
#include "media/io/net/http_head.h"

namespace corvelin::http {
namespace {

// Connecting has this limit of its own; the caller's timeout applies only to the sends and reads
// after it.
constexpr int connect_timeout_ms = 10'000;
constexpr std::size_t stream_read_size = 8'192;

// Used only before any byte of a request is sent, so the server cannot have acted on it.
const TransportFailure not_reached{TransportFailure::Kind::unreachable, "Could not connect to the server."};
TransportFailure lost(std::string message) {
  return TransportFailure{TransportFailure::Kind::lost, std::move(message)};
}
const char* const connection_lost = "The network connection was lost.";
const char* const bad_response = "The server returned a bad response.";

// A socket this file owns until it hands it on.
class OwnedSocket {
 public:
  explicit OwnedSocket(int fd) : fd_(fd) {}
  // The source is left with -1, so just one of the two closes the descriptor.
  OwnedSocket(OwnedSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedSocket& operator=(OwnedSocket&&) = delete;
  ~OwnedSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// An optional "+" and decimal digits within the type's range.
template <class T>
std::optional<T> unsigned_decimal(std::string_view text) {
  // from_chars takes no leading "+", so it is removed first; the digit check then refuses a second
  // sign or a space.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for the type gives none instead of wrapping: "70000" fails for a 16-bit
  // status.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

Result<OwnedSocket, TransportFailure> connect_to(std::uint16_t port, double timeout_seconds) {
  // Non-blocking so that poll can bound the wait for the connection; it is made blocking again
  // below, where the socket's own timeouts take over.
  OwnedSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return unexpected(not_reached);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return unexpected(not_reached);
    pollfd waiting{socket.get(), POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&waiting, 1, connect_timeout_ms);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // A socket also turns writable when connecting failed, so SO_ERROR has to tell the two apart.
    if (ready != 1 || ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return unexpected(not_reached);
    }
  }
  ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) & ~O_NONBLOCK);
  // A socket timeout of zero would mean waiting without end, so anything below a millisecond
  // becomes one.
  const double bound = timeout_seconds >= 0.001 ? timeout_seconds : 0.001;  // not-a-number too
  set_socket_timeout(socket.get(), SO_RCVTIMEO, bound);
  set_socket_timeout(socket.get(), SO_SNDTIMEO, bound);
  return socket;
}

bool send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
    // process.
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string read_failure_text(int error) {
  // A receive timeout set on the socket shows up as EAGAIN or EWOULDBLOCK, even though the socket
  // is blocking.
  return error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT ? "The request timed out." : connection_lost;
}

Result<Reply, TransportFailure> exchange(std::uint16_t port, std::string_view request, double timeout_seconds) {
  auto socket = connect_to(port, timeout_seconds);
  if (!socket) return unexpected(std::move(socket.error()));
  // Part of the request may have arrived by now, so this counts as lost, not as unreachable.
  if (!send_all(socket->get(), request)) return unexpected(lost(connection_lost));
  std::string bytes;
  char chunk[16'384];
  // Reads to the end of the stream, which comes because the requests ask for "Connection: close".
  // The timeout bounds each recv, not the whole reply.
  while (true) {
    const ssize_t got = ::recv(socket->get(), chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unexpected(lost(read_failure_text(errno)));
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::shutdown(socket->get(), SHUT_RDWR);
  return parse_reply(bytes);
}

}  // namespace

// Keeps the difference between the two kinds for the user: unreachable means nothing was sent,
// while after any other failure an edit may already be in place, so the message warns against
// simply repeating it.
ServiceError wrap(const TransportFailure& failure) {
  if (failure.kind == TransportFailure::Kind::unreachable) {
    return ServiceError::create(ServiceErrorCode::unavailable,
                                fmt::format("Couldn't reach the engine API: {}", failure.message));
  }
  return ServiceError::create(
      ServiceErrorCode::interrupted,
      fmt::format("The engine API stopped answering before it replied ({}). If this was an edit, it may have been "
                  "applied: check `nimbrello history` before sending it again.",
                  failure.message));
}

// Splits on runs of white space and reads the second word: "HTTP/1.1 200 OK" gives 200, as does
// the line without "OK", while "HTTP/1.1" alone gives none.
std::optional<std::uint16_t> status_of_line(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = line.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) break;
    // The last word has no white space after it; npos is then cut down to the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  if (words.size() < 2) return std::nullopt;
  const std::string_view version = words[0];
  // The size check comes first so that version[4] exists.
  if (version.size() <= 4 || !version.starts_with("HTTP") || version[4] != '/') return std::nullopt;
  return unsigned_decimal<std::uint16_t>(words[1]);
}

Result<Reply, TransportFailure> parse_reply(std::string_view bytes) {
  const std::size_t blank = bytes.find("\r\n\r\n");
  // No bytes at all means the connection dropped; bytes without a complete head mean a bad reply.
  if (blank == std::string_view::npos) return unexpected(lost(bytes.empty() ? connection_lost : bad_response));
  // Only the head is made valid UTF-8; the body is passed on byte for byte.
  const std::string head = utf8::lossy(bytes.substr(0, blank));
  std::string_view body = bytes.substr(blank + 4);
  const std::string_view head_view = head;
  const auto status = status_of_line(without_cr(head_view.substr(0, head_view.find('\n'))));
  if (!status) return unexpected(lost(bad_response));

  // The fields as every answer head is read: a folded line continues its field and repeated fields are joined,
  // so a reply with two Content-Length fields is taken to its end.
  net::HeadReader fields;
  fields.feed_lines(head_view);
  std::optional<std::uint64_t> length;
  if (const auto text = net::header_value(fields.fields(), "Content-Length")) {
    // A length that is no plain number leaves this empty, and the body is then everything up to
    // the end of the stream.
    length = unsigned_decimal<std::uint64_t>(*text);
  }
  if (length) {
    // Fewer bytes than announced means the reply was cut off, so it is not passed on as whole.
    // Extra bytes are dropped: a length of 5 with 8 bytes received keeps the first 5.
    if (body.size() < *length) return unexpected(lost(connection_lost));
    body = body.substr(0, static_cast<std::size_t>(*length));
  }
  return Reply{*status, std::string(body)};
}

// Shutting down acts on the connection itself, not on one descriptor, so a recv blocked in the
// stream's next() on another thread returns and that stream ends.
void StreamCloser::close_stream() const { ::shutdown(descriptor_.get(), SHUT_RDWR); }

// Takes over both descriptors. The buffer holds bytes that were received together with the head
// and belong to the first events.
EventStream::EventStream(int socket, int duplicate, std::string buffered)
    : socket_(socket), duplicate_(duplicate), buffer_(std::move(buffered)) {}

// The moved-from stream keeps -1 twice: its destructor closes nothing, its next() gives only what
// its buffer still holds, and its closer() gives null.
EventStream::EventStream(EventStream&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)),
      duplicate_(std::exchange(other.duplicate_, -1)),
      buffer_(std::move(other.buffer_)),
      parser_(std::move(other.parser_)) {}

EventStream::~EventStream() {
  if (socket_ >= 0) {
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
  }
  if (duplicate_ >= 0) ::close(duplicate_);
}

// Each closer gets a duplicate of its own, so it still refers to this connection after the stream
// is gone, even if the stream's descriptor numbers are in use again. Null when no descriptor could
// be made.
std::unique_ptr<StreamCloser> EventStream::closer() const {
  const int copy = ::fcntl(duplicate_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return std::make_unique<StreamCloser>(copy);
}

// Blocks until there is an event. Gives an error when a read fails, a timeout included, and
// nothing once the stream has ended and the buffer is empty.
std::optional<Result<ServiceEvent, ServiceError>> EventStream::next() {
  char chunk[stream_read_size];
  while (true) {
    const std::size_t line_end = buffer_.find('\n');
    if (line_end == std::string::npos) {
      const ssize_t got = socket_ < 0 ? 0 : ::recv(socket_, chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Result<ServiceEvent, ServiceError>(unexpected(wrap(lost(os_error_text(errno)))));
      if (got == 0) {
        if (buffer_.empty()) return std::nullopt;
        // The added newline lets the ordinary path below handle this line; the next read then
        // finds the end again with an empty buffer.
        buffer_.push_back('\n');  // the last line, cut off by the end of the stream
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    std::string line = buffer_.substr(0, line_end);
    buffer_.erase(0, line_end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Blank lines stop here, so the parser sees only lines with text and has to complete a message
    // on one of those.
    if (line.empty()) continue;
    auto message = parser_.feed(line);
    // The parser gives nothing until a message is complete; a "hello" message is not passed to the
    // caller.
    if (!message || message->event == "hello") continue;
    auto parsed = parse_bytes(message->data);
    if (!parsed) continue;
    auto event = JsonCodec<ServiceEvent>::read(*parsed);
    if (!event) continue;  // malformed events are skipped
    return Result<ServiceEvent, ServiceError>(std::move(*event));
  }
}

// Ends in its own line break, or is empty, so it can be placed straight before the blank line that
// ends a head.
std::string EngineHTTPClient::author_line() const {
  return author_ ? fmt::format("X-Vantle-Author: {}\r\n", *author_) : std::string();
}

ServiceError unreadable_reply(std::string_view operation, const DecodeError& error) {
  return ServiceError::create(
      ServiceErrorCode::internalError,
      fmt::format("The server's reply to {} couldn't be read: {}", operation, error.to_string()));
}

namespace {

// `extra_headers` must be empty or whole lines each ending in "\r\n", since the "\r\n" right after
// them ends the head. The length sent is the body's size in bytes.
std::string post_request(std::uint16_t port, std::string_view path, std::string_view token, std::string_view body,
                         std::string_view extra_headers) {
  std::string request = fmt::format(
      "POST {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\nAuthorization: Bearer "
      "{}\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n",
      path, port, token, body.size(), extra_headers);
  request += body;
  return request;
}

}  // namespace

Result<Reply, TransportFailure> post_json(std::uint16_t port, std::string_view path, std::string_view token,
                                          std::string_view body, double timeout_seconds) {
  return exchange(port, post_request(port, path, token, body, ""), timeout_seconds);
}

Result<std::string, ServiceError> EngineHTTPClient::post(std::string_view operation, std::string_view body,
                                                         double timeout_seconds) const {
  const std::string request = post_request(port_, fmt::format("/v1/{}", operation), token_, body, author_line());
  auto reply = exchange(port_, request, timeout_seconds);
  if (!reply) return unexpected(wrap(reply.error()));
  // Only 200 counts as success. For other statuses the server's own error is passed on if the body
  // holds one, else an internal error naming the status.
  if (reply->status == 200) return std::move(reply->body);
  if (auto envelope = service_json::decode_error_envelope(reply->body)) return unexpected(std::move(envelope->error));
  return unexpected(
      ServiceError::create(ServiceErrorCode::internalError, fmt::format("The engine API answered {}.", reply->status)));
}

// `after` is sent as Last-Event-ID, and left out when there is none. Both descriptors stay in
// owners until the last line, so every early return closes them.
Result<EventStream, ServiceError> EngineHTTPClient::events(std::optional<std::int64_t> after) const {
  auto socket = connect_to(port_, watch_timeout_seconds);
  if (!socket) return unexpected(wrap(socket.error()));
  const std::string request = fmt::format(
      "GET /v1/watch HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\nAccept: "
      "text/event-stream\r\nConnection: close\r\n{}{}\r\n",
      port_, token_, author_line(), after ? fmt::format("Last-Event-ID: {}\r\n", *after) : std::string());
  if (!send_all(socket->get(), request)) return unexpected(wrap(lost(os_error_text(errno))));
  OwnedSocket duplicate(::fcntl(socket->get(), F_DUPFD_CLOEXEC, 0));
  if (duplicate.get() < 0) return unexpected(wrap(lost(os_error_text(errno))));
  // The head is read through the same buffer the events are then read from.
  std::string buffered;
  // Gives one line with its "\n" still on it, the unfinished rest when the stream ends within a
  // line, and nothing when it ends with the buffer empty.
  const auto read_line = [&]() -> Result<std::optional<std::string>, ServiceError> {
    char chunk[stream_read_size];
    while (true) {
      if (const std::size_t end = buffered.find('\n'); end != std::string::npos) {
        std::string line = buffered.substr(0, end + 1);
        buffered.erase(0, end + 1);
        return std::optional<std::string>(std::move(line));
      }
      const ssize_t got = ::recv(socket->get(), chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return unexpected(wrap(lost(os_error_text(errno))));
      if (got == 0) {
        if (buffered.empty()) return std::optional<std::string>();
        return std::optional<std::string>(std::exchange(buffered, {}));
      }
      buffered.append(chunk, static_cast<std::size_t>(got));
    }
  };
  const auto status_line = TRY(read_line());
  // A stream that ends before any status line is reported like a refusal, as is every status but
  // 200.
  if (!status_line || status_of_line(without_cr(std::string_view(*status_line).substr(0, status_line->find('\n')))) !=
                          std::uint16_t{200}) {
    return unexpected(ServiceError::create(ServiceErrorCode::unauthorized, "The engine API refused the event stream."));
  }
  // The header fields are read past unexamined, up to the blank line or the end of the stream.
  while (true) {
    const auto line = TRY(read_line());
    if (!line || *line == "\n" || *line == "\r\n") break;
  }
  // One recv may have brought events along with the head; without `buffered` they would be lost.
  return EventStream(socket->release(), duplicate.release(), std::move(buffered));
}

}  // namespace corvelin::http
