#pragma once
// One accepted connection of the engine's local server: it reads one request and writes one reply (or the
// watch stream), then closes. Writes never raise SIGPIPE; a failed write is reported, never retried.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "core/files/file_descriptor.h"

namespace corvelin {
class JSONValue;
}

namespace corvelin::http {

// "OK", "Not Found", ... and "Status" for a status without a phrase of its own.
std::string_view reason_phrase(std::uint16_t status);
// The HTTP status of a service error's code; 500 for a code not known.
std::uint16_t status_for(std::string_view code);

// SO_SNDTIMEO or SO_RCVTIMEO of a socket: 0 or less means no bound, larger values are clamped to what the
// system takes. Failures are ignored.
void set_socket_timeout(int socket, int option, double seconds);
// Clears O_NONBLOCK of a socket; failures are ignored.
void make_blocking(int socket);
// Whether the peer has closed its side (or the connection broke), asked without reading or waiting.
bool peer_hung_up(int socket);

inline constexpr std::string_view json_content_type = "application/json; charset=utf-8";

class HTTPConnection {
 public:
  // Takes ownership of the socket: it is closed with the connection.
  explicit HTTPConnection(int socket) : socket_(socket) {}

  int descriptor() const { return socket_.get(); }

  // Writes every byte; false when the peer went away or the write failed or timed out.
  bool write_all(std::string_view bytes);
  // Bounds every later write or read (0 or less: no bound). The bound belongs to the socket, so it holds
  // for duplicates of its descriptor too.
  void set_send_timeout(double seconds);
  void set_receive_timeout(double seconds);
  // Up to `size` bytes; 0 at the end of the stream, negative on an error or a time-out.
  long receive(char* into, std::size_t size);

  // One whole reply in one write, then the sending direction shut; failures are ignored.
  void send(std::uint16_t status, std::string_view content_type, std::string_view body);
  // The value made conforming and written compact.
  void send_json(const JSONValue& value, std::uint16_t status = 200);
  // {"error": ...} with the given status, else the status of the error's code.
  void send_error(const ServiceError& error, std::optional<std::uint16_t> status = std::nullopt);

 private:
  bool write_all(std::string_view bytes, int flags);

  FileDescriptor socket_;
};

}  // namespace corvelin::http
