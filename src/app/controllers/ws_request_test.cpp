/*
 * Checks the handshake functions with request heads built from text. head_with and upgrade_headers
 * make a valid head that a case spoils in one place, so the expected error points at one check of
 * parse_request. Heads with several faults pin the order of the checks. The remaining tests cover
 * the values handed on, which origins count as local, and the accept value for a known key.
 */
#include "app/controllers/ws_request.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin::app::controllers::ws {
namespace {

// 24 base64 characters with two of padding, so it decodes to the 16 bytes a key needs: 6 groups of
// 3, less 2.
constexpr std::string_view kKey = "dGhlIHNhbXBsZSBub25jZQ==";

// `headers` must end each of its lines with "\r\n" itself; the one added here is the empty line
// that closes the head.
std::string head_with(std::string_view request_line, std::string_view headers) {
  return std::string(request_line) + "\r\n" + std::string(headers) + "\r\n";
}

// The key can be swapped while the rest stays valid. More headers may be appended to the result,
// and a repeated one then overrides the value given here.
std::string upgrade_headers(std::string_view key = kKey) {
  return "Host: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: " +
         std::string(key) + "\r\n";
}

HandshakeError bad(std::string sentence) { return {HandshakeError::BadRequest{std::move(sentence)}}; }

// The order shows in heads that break two rules: "POST / HTTP/2.0" is refused for its method,
// "Upgrade: h2c" without a version for the upgrade, and version 8 without a key for the version.
TEST(WsRequest, ChecksTheRequestInOrder) {
  const HandshakeError wrong_version{HandshakeError::WrongVersion{}};
  struct Case {
    std::string head;
    std::optional<HandshakeError> error;  // none: accepted
  };
  // The key cases at the end differ in why they fail. 20 characters without padding are 15 bytes,
  // and 24 with one "=" are 17, so both are sound base64 of the wrong length. The last three are
  // the good key without its padding, with a space inside and with a letter after the "=".
  const Case cases[] = {
      {head_with("GET /?remote=deck HTTP/1.1", upgrade_headers()), std::nullopt},
      {head_with("GET / HTTP/1.1 and more", upgrade_headers()), std::nullopt},
      {head_with("GET /chat HTTP/1.1", upgrade_headers()), bad("not the server's path: GET /chat HTTP/1.1")},
      {head_with("GET //?a HTTP/1.1", upgrade_headers()), bad("not the server's path: GET //?a HTTP/1.1")},
      {head_with("GET http://localhost/ HTTP/1.1", upgrade_headers()),
       bad("not the server's path: GET http://localhost/ HTTP/1.1")},
      {head_with("GET / HTTP/1.0", upgrade_headers()), bad("not HTTP/1.1: GET / HTTP/1.0")},
      {head_with("GET / HTTP/2", upgrade_headers()), bad("not HTTP/1.1: GET / HTTP/2")},
      {head_with("GET / HTTP/1.10", upgrade_headers()), bad("not HTTP/1.1: GET / HTTP/1.10")},
      {head_with("GET / HTTP/2.0", upgrade_headers()), bad("not HTTP/1.1: GET / HTTP/2.0")},
      {head_with("GET /", upgrade_headers()), bad("not HTTP/1.1: GET /")},
      {head_with("GET  / HTTP/1.1", upgrade_headers()), bad("not HTTP/1.1: GET  / HTTP/1.1")},
      {head_with("get / HTTP/1.1", upgrade_headers()), bad("not a GET: get / HTTP/1.1")},
      {head_with("POST / HTTP/2.0", upgrade_headers()), bad("not a GET: POST / HTTP/2.0")},
      // Names in any case, values trimmed; Upgrade in mixed case; Connection listing more than one token.
      {head_with("GET / HTTP/1.1",
                 "UPGRADE:  WebSocket \r\nconnection: keep-alive, Upgrade\r\nsec-websocket-version:13\r\n"
                 "SEC-WEBSOCKET-KEY: " +
                     std::string(kKey) + "\r\n"),
       std::nullopt},
      {head_with("GET / HTTP/1.1", "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"),
       bad("not a WebSocket upgrade")},
      {head_with("GET / HTTP/1.1", "Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Version: 13\r\n"),
       bad("not a WebSocket upgrade")},
      {head_with("GET / HTTP/1.1", "Upgrade: h2c\r\nConnection: Upgrade\r\n"), bad("not a WebSocket upgrade")},
      // Lines without ":" are skipped; a header given twice keeps its last value.
      {head_with("GET / HTTP/1.1", "garbage line\r\n" + upgrade_headers() + "Sec-WebSocket-Version: 8\r\n"),
       wrong_version},
      {head_with("GET / HTTP/1.1", "Upgrade: websocket\r\nConnection: Upgrade\r\n"), wrong_version},
      {head_with("GET / HTTP/1.1", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n"),
       wrong_version},
      {head_with("GET / HTTP/1.1", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"),
       bad("no Sec-WebSocket-Key")},
      {head_with("GET / HTTP/1.1", upgrade_headers("AAECAwQFBgcICQoLDA0O")), bad("the key isn't 16 bytes of base64")},
      {head_with("GET / HTTP/1.1", upgrade_headers("AAECAwQFBgcICQoLDA0ODxA=")),
       bad("the key isn't 16 bytes of base64")},
      {head_with("GET / HTTP/1.1", upgrade_headers("dGhlIHNhbXBsZSBub25jZQ")), bad("the key isn't 16 bytes of base64")},
      {head_with("GET / HTTP/1.1", upgrade_headers("dGhlIHNhbXBs ZSBub25jZQ==")),
       bad("the key isn't 16 bytes of base64")},
      {head_with("GET / HTTP/1.1", upgrade_headers("dGhlIHNhbXBsZSBub25jZQ=a")),
       bad("the key isn't 16 bytes of base64")},
  };
  // The whole error is compared, sentence included, so a change of wording in parse_request has to
  // be made here too.
  for (const Case& c : cases) {
    const auto request = parse_request(c.head);
    if (c.error)
      EXPECT_EQ(request.error(), *c.error) << c.head;
    else
      EXPECT_TRUE(request.has_value()) << c.head;
  }
}

// "As sent" leaves out the blanks around a value: "  deck/2.0 " arrives as "deck/2.0". The port in
// the Origin shows that later colons in a line survive.
TEST(WsRequest, HandsOnTheOriginUserAgentAndKeyAsSent) {
  const auto request = parse_request(
      head_with("GET / HTTP/1.1", upgrade_headers() + "Origin: http://localhost:8080\r\nUser-Agent:  deck/2.0 \r\n"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, (Request{"http://localhost:8080", "deck/2.0", std::string(kKey)}));

  // An absent header has to stay an empty optional and not become an empty string.
  const auto bare = parse_request(head_with("GET / HTTP/1.1", upgrade_headers()));
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->origin, std::nullopt);
  EXPECT_EQ(bare->user_agent, std::nullopt);
}

// The local list also covers blank origins, a port, a trailing slash, upper case and surrounding
// spaces, which are trimmed or cut off before the host is compared.
TEST(WsRequest, OnlyPagesServedFromThisComputerAreNotForeign) {
  for (const char* origin :
       {"", "  ", "http://localhost", "http://localhost:3000", "https://127.0.0.1", "http://127.0.0.1:9876/",
        "http://[::1]", "http://[::1]:8080", "http://app.localhost", "HTTPS://LOCALHOST", " http://localhost "})
    EXPECT_FALSE(origin_is_foreign(origin)) << origin;
  for (const char* origin :
       {"https://example.com", "http://localhost.example.com", "http://127.0.0.1.nip.io", "http://localhost@evil.com",
        "http://", "https://[::2]", "http://10.0.0.5", "null", "file://", "file:///home/me/page.html",
        "chrome-extension://abcdef", "ws://localhost", "localhost"})
    EXPECT_TRUE(origin_is_foreign(origin)) << origin;
}

// The key and answer are the sample pair of RFC 6455, so this checks against the standard and not
// against our own output. The second call has spaces around the key, which must not reach the
// hash.
TEST(WsRequest, AcceptKeyOfTheSampleKey) {
  EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(accept_key(" dGhlIHNhbXBsZSBub25jZQ== "), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

}  // namespace
}  // namespace corvelin::app::controllers::ws
