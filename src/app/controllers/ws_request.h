#pragma once
// The opening request of a WebSocket connection as the controllers server reads it: the HTTP request head is
// checked for a GET upgrade to version 13 with a 16-byte key, and the Origin decides whether a web page is
// knocking. The answers themselves are written by server_handshake (ws_conn.h).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/hash/sha1.h"
#include "core/result.h"
#include "core/text/base64.h"

namespace corvelin::app::controllers::ws {

// The handshake's digest and encoding live in the core; these are their names in this protocol.
using corvelin::base64;
using corvelin::base64_decode;
using corvelin::sha1;

// The largest request head without its empty line.
inline constexpr std::size_t kLargestHead = 16'384;

struct Request {
  std::optional<std::string> origin;
  std::optional<std::string> user_agent;
  std::string key;  // Sec-WebSocket-Key as sent
  friend bool operator==(const Request&, const Request&) = default;
};

struct HandshakeError {
  struct BadRequest {
    std::string sentence;
    friend bool operator==(const BadRequest&, const BadRequest&) = default;
  };
  struct WrongVersion {
    friend bool operator==(const WrongVersion&, const WrongVersion&) = default;
  };
  struct TimedOut {
    friend bool operator==(const TimedOut&, const TimedOut&) = default;
  };
  struct Io {
    std::string text;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // A web page's Origin, as sent.
  struct Forbidden {
    std::string origin;
    friend bool operator==(const Forbidden&, const Forbidden&) = default;
  };

  // Every place the peer could take is held: refused with 503.
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };

  std::variant<BadRequest, WrongVersion, TimedOut, Io, Forbidden, Unavailable> value;
  friend bool operator==(const HandshakeError&, const HandshakeError&) = default;
};

// The request in a head (everything up to and including its empty line). Fails with BadRequest ("not a GET: {}",
// "not HTTP/1.1: {}", "not the server's path: {}" with the request line, "not a WebSocket upgrade", "no
// Sec-WebSocket-Key", "the key isn't 16 bytes of base64") or WrongVersion. Only an HTTP/1.1 GET of the server's
// root ("/", with or without a query) is an upgrade; Host is not required.
Result<Request, HandshakeError> parse_request(std::string_view head);

// Whether the Origin belongs to a page that must not drive the prompter or receive screen pictures. Only http and
// https pages served from this computer (localhost, a name under .localhost, 127.0.0.1, [::1]) may connect; an
// empty Origin is not foreign. "null" (sandboxed frames, data: pages, local files) and every other scheme are
// foreign: a browser sends them for pages whose origin says nothing about where they come from, and this platform
// has no second gate that would ask the person first.
bool origin_is_foreign(std::string_view origin);

// The Sec-WebSocket-Accept value answering a client's key.
std::string accept_key(std::string_view key);

}  // namespace corvelin::app::controllers::ws
