/*
 * Reads the client's half of a WebSocket handshake and computes the digest that answers it.
 * parse_request cuts the head into lines and the first line into words with next_piece, then
 * checks them in a fixed order, so the first failed check decides the error. origin_is_foreign and
 * accept_key stand apart: they take single header values, trim them again themselves and keep no
 * state.
 */
#include "app/controllers/ws_request.h"

#include <fmt/format.h>

#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::controllers::ws {

namespace {

// The fixed GUID of RFC 6455. Clients append the same text when they check the answer, so any
// change here makes them drop the connection.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

HandshakeError bad_request(std::string sentence) { return {HandshakeError::BadRequest{std::move(sentence)}}; }

// The piece of `text` before the first `separator` at or after `from`, moving `from` past the separator (or to
// npos after the last piece).
std::string_view next_piece(std::string_view text, std::string_view separator, std::size_t& from) {
  // `from` must not be npos on entry, since substr throws for a start past the end; callers test
  // it first. With "a,b" and ",", the first call gives "a" and sets `from` to 2, the second gives
  // "b" and sets it to npos.
  const std::size_t end = text.find(separator, from);
  const std::string_view piece = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
  from = end == std::string_view::npos ? std::string_view::npos : end + separator.size();
  return piece;
}

// The server answers at its root only; a query after it does not matter.
bool is_server_path(std::string_view target) { return target == "/" || target.starts_with("/?"); }

bool connection_lists_upgrade(std::string_view value) {
  // next_piece moves `at`, so the loop has no step of its own. Tokens are compared whole after
  // trimming: "keep-alive, Upgrade" matches on its second piece.
  for (std::size_t at = 0; at != std::string_view::npos;)
    if (equals_ignoring_ascii_case(trim_whitespace_and_newlines(next_piece(value, ",", at)), "upgrade")) return true;
  return false;
}

}  // namespace

Result<Request, HandshakeError> parse_request(std::string_view head) {
  std::size_t at = 0;
  const std::string_view request_line = next_piece(head, "\r\n", at);

  // Words are split at single spaces. "GET  / HTTP/1.1" with two spaces has an empty target and
  // "/" as its version, so it fails as not HTTP/1.1. Whatever follows the third word is not looked
  // at.
  std::size_t token_at = 0;
  const std::string_view method = next_piece(request_line, " ", token_at);
  const std::string_view target =
      token_at == std::string_view::npos ? std::string_view() : next_piece(request_line, " ", token_at);
  const std::optional<std::string_view> version =
      token_at == std::string_view::npos ? std::nullopt
                                         : std::optional<std::string_view>(next_piece(request_line, " ", token_at));
  if (method != "GET") return unexpected(bad_request(fmt::format("not a GET: {}", request_line)));
  // An upgrade is an HTTP/1.1 request: an HTTP/1.0 peer, or a later version, speaks something else.
  if (version != "HTTP/1.1") return unexpected(bad_request(fmt::format("not HTTP/1.1: {}", request_line)));
  if (!is_server_path(target)) return unexpected(bad_request(fmt::format("not the server's path: {}", request_line)));

  // These are views into `head`, which must stay alive until they are copied into the request at
  // the end.
  std::optional<std::string_view> origin, upgrade, connection, user_agent, key, websocket_version;
  while (at != std::string_view::npos) {
    const std::string_view line = next_piece(head, "\r\n", at);
    const std::size_t colon = line.find(':');
    // This skips the empty line that closes the head as well as lines that are no header.
    if (colon == std::string_view::npos) continue;
    const std::string name = ascii_lowered(trim_whitespace_and_newlines(line.substr(0, colon)));
    const std::string_view value = trim_whitespace_and_newlines(line.substr(colon + 1));
    // A header given twice keeps its last value.
    if (name == "origin")
      origin = value;
    else if (name == "upgrade")
      upgrade = value;
    else if (name == "connection")
      connection = value;
    else if (name == "user-agent")
      user_agent = value;
    else if (name == "sec-websocket-key")
      key = value;
    else if (name == "sec-websocket-version")
      websocket_version = value;
  }

  const bool upgrades = upgrade && equals_ignoring_ascii_case(*upgrade, "websocket");
  if (!upgrades || !connection || !connection_lists_upgrade(*connection))
    return unexpected(bad_request("not a WebSocket upgrade"));
  // A missing version header compares unequal too and is reported as a wrong version. This comes
  // before the key check, so a client with the wrong version hears of that first.
  if (websocket_version != "13") return unexpected(HandshakeError{HandshakeError::WrongVersion{}});
  if (!key) return unexpected(bad_request("no Sec-WebSocket-Key"));
  // The decoded bytes serve only for the length check. The request keeps the key as text, because
  // that text is what accept_key hashes.
  const std::optional<std::string> nonce = base64_decode(*key);
  if (!nonce || nonce->size() != 16) return unexpected(bad_request("the key isn't 16 bytes of base64"));

  Request request;
  if (origin) request.origin = std::string(*origin);
  if (user_agent) request.user_agent = std::string(*user_agent);
  request.key = std::string(*key);
  return request;
}

bool origin_is_foreign(std::string_view origin) {
  const std::string text = ascii_lowered(trim_whitespace_and_newlines(origin));
  if (text.empty()) return false;
  std::string_view rest = text;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  else
    return true;  // "null", file:, data:, extensions: nothing says the page is this computer's own
  rest = rest.substr(0, rest.find('/'));
  std::string_view host;
  // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:8080" gives "::1", and
  // "localhost:3000" is cut at the colon.
  if (rest.starts_with('[')) {
    rest.remove_prefix(1);
    host = rest.substr(0, rest.find(']'));
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  // The dot in the suffix matters: "app.localhost" is local, "notlocalhost" is not. A name that
  // merely starts with localhost, such as "localhost.example.com", matches nothing.
  const bool local = host == "localhost" || host == "127.0.0.1" || host == "::1" || host.ends_with(".localhost");
  return !local;
}

std::string accept_key(std::string_view key) {
  std::string text(trim_whitespace_and_newlines(key));
  text += kAcceptGuid;
  // The digest goes into base64 as its 20 raw bytes, not as hex, which gives 28 characters.
  const Sha1Digest digest = sha1(text);
  return base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace corvelin::app::controllers::ws
