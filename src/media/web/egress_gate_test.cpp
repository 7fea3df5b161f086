/*
 * Tests the gate from its parts up to the whole: first the address kinds and the two parsers as
 * plain functions, then running gates on sockets in a scratch folder. The socket tests that
 * exchange bytes do so through `ask_gate`, which makes one connection, sends one request and
 * collects what comes back. A loopback site that the policy lets through shows that traffic
 * passes, while a second loopback listener counts its connections and must end at zero.
 */
#include "media/web/egress_gate.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/testing/loopback_site.h"

namespace corvelin::web {
namespace {

using testing_support::ConnectionCounter;
using testing_support::LoopbackSite;

TEST(EgressAddress, KindOfEveryRangeAPageMightReachFor) {
  const struct {
    const char* text;
    AddressKind kind;
  } cases[] = {
      {"93.184.216.34", AddressKind::global},
      {"8.8.8.8", AddressKind::global},
      {"127.0.0.1", AddressKind::loopback},
      {"127.255.0.9", AddressKind::loopback},
      {"0.0.0.0", AddressKind::unspecified},
      {"0.1.2.3", AddressKind::reserved},
      {"10.1.2.3", AddressKind::private_network},
      {"172.16.0.1", AddressKind::private_network},
      {"172.31.255.255", AddressKind::private_network},
      {"172.32.0.1", AddressKind::global},
      {"192.168.1.1", AddressKind::private_network},
      {"100.64.0.1", AddressKind::private_network},
      {"100.128.0.1", AddressKind::global},
      {"169.254.169.254", AddressKind::link_local},
      {"224.0.0.251", AddressKind::multicast},
      {"255.255.255.255", AddressKind::broadcast},
      {"240.0.0.1", AddressKind::reserved},
      {"192.0.2.7", AddressKind::reserved},
      {"198.18.0.1", AddressKind::reserved},
      {"2606:4700::1111", AddressKind::global},
      {"::", AddressKind::unspecified},
      {"::1", AddressKind::loopback},
      {"::ffff:127.0.0.1", AddressKind::loopback},
      {"::ffff:10.0.0.1", AddressKind::private_network},
      {"::ffff:8.8.8.8", AddressKind::global},
      {"::127.0.0.1", AddressKind::loopback},
      {"64:ff9b::7f00:1", AddressKind::loopback},
      {"64:ff9b::c0a8:101", AddressKind::private_network},
      {"64:ff9b::808:808", AddressKind::global},
      {"64:ff9b:1::1", AddressKind::private_network},
      {"2002:7f00:1::", AddressKind::loopback},
      {"fe80::1", AddressKind::link_local},
      {"fd12:3456::1", AddressKind::unique_local},
      {"fc00::1", AddressKind::unique_local},
      {"ff02::1", AddressKind::multicast},
      {"2001:db8::1", AddressKind::reserved},
      {"2001::1", AddressKind::reserved},
      {"4000::1", AddressKind::reserved},
  };
  for (const auto& c : cases) {
    auto ip = parse_ip(c.text);
    // Ends the test here if the text doesn't parse, because the next check reads through `ip`.
    ASSERT_TRUE(ip) << c.text;
    // Compared as text, so that a failure prints the two kinds in words.
    EXPECT_EQ(kind_text(address_kind(*ip)), kind_text(c.kind)) << c.text;
  }
  for (const char* not_numeric : {"", "localhost", "2130706433", "1.2.3", "[::1]", "::1%lo", "1.2.3.4.5"})
    EXPECT_FALSE(parse_ip(not_numeric)) << not_numeric;
}

TEST(EgressAddress, HostAndPortSplitting) {
  const struct {
    const char* authority;
    const char* host;
    int port;
  } good[] = {{"example.com", "example.com", 80},
              {"example.com:8080", "example.com", 8080},
              {"[::1]", "::1", 80},
              {"[::1]:443", "::1", 443},
              {"10.0.0.1:65535", "10.0.0.1", 65535}};
  // The default of 80 shows only where the text has no port: "[::1]" gives 80, "[::1]:443" keeps
  // 443.
  for (const auto& c : good) {
    auto split = split_host_port(c.authority, 80);
    ASSERT_TRUE(split) << c.authority << ": " << split.error();
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->port, c.port);
  }
  // 65536 is one past the largest port, and "host:8x" catches a parser that stops at the first
  // character that isn't a digit. Brackets are for IPv6 only, so a name inside them is refused
  // too.
  for (const char* bad : {"", ":80", "host:", "host:0", "host:65536", "host:8x", "::1", "[::1", "[::1]x",
                          "[example.com]:80", "a b:80", "user@host", "[]:80"})
    EXPECT_FALSE(split_host_port(bad, 80)) << bad;
  // A default of 0 is itself no valid port, so passing it makes the port compulsory.
  EXPECT_FALSE(split_host_port("example.com", 0)) << "a tunnel needs its port";
}

TEST(EgressRequest, ParsesTunnelsAndRewritesPlainRequests) {
  auto tunnel = parse_proxy_request("CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n");
  ASSERT_TRUE(tunnel) << tunnel.error();
  EXPECT_TRUE(tunnel->connect);
  EXPECT_EQ(tunnel->to, (HostPort{"example.com", 443}));

  // The rewritten head loses the fragment, the scheme and the host from its first line, and both
  // connection fields; one "Connection: close" goes at the end. The host keeps the capitals it was
  // asked with.
  auto plain = parse_proxy_request(
      "GET http://Example.com:8080/a/b?c=d#frag HTTP/1.1\r\nHost: example.com:8080\r\nProxy-Connection: "
      "keep-alive\r\nConnection: keep-alive\r\nAccept: */*\r\n\r\n");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->connect);
  EXPECT_EQ(plain->to, (HostPort{"Example.com", 8080}));
  EXPECT_EQ(plain->forward_head,
            "GET /a/b?c=d HTTP/1.1\r\nHost: example.com:8080\r\nAccept: */*\r\nConnection: close\r\n\r\n");
  // With a query but no path, the origin form still has to start with a slash, so "?q" becomes
  // "/?q". The HTTP version is passed on as it came.
  auto bare = parse_proxy_request("GET http://[::1]?q HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->to, (HostPort{"::1", 80}));
  EXPECT_TRUE(bare->forward_head.starts_with("GET /?q HTTP/1.0\r\n"));

  // The last entry is well formed but lacks the empty line that ends a head.
  for (const char* bad : {"GET / HTTP/1.1\r\n\r\n",                     // origin form: not a proxy request
                          "GET https://example.com/ HTTP/1.1\r\n\r\n",  // https comes as a tunnel
                          "GET file:///etc/passwd HTTP/1.1\r\n\r\n",
                          "CONNECT example.com HTTP/1.1\r\n\r\n",  // no port
                          "GET http://user@example.com/ HTTP/1.1\r\n\r\n", "GET http://example.com/ HTTP/2\r\n\r\n",
                          "get http://example.com/ HTTP/1.1\r\n\r\n",
                          "GET http://example.com/ HTTP/1.1\r\nno colon\r\n\r\n", "GET http://example.com/ HTTP/1.1"})
    EXPECT_FALSE(parse_proxy_request(bad)) << bad;
  // The field's value alone is as long as the limit, so the whole head is over it.
  EXPECT_FALSE(
      parse_proxy_request(fmt::format("GET http://a/ HTTP/1.1\r\nX: {}\r\n\r\n", std::string(kLargestHead, 'x'))));
}

// One exchange with the gate over its socket: sends the bytes, reads until the gate closes.
std::string ask_gate(const EgressGate& gate, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and at most its size less one is copied, so the path stays
  // zero-terminated.
  std::strncpy(address.sun_path, gate.socket_path().c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // No HTTP answer starts like this, so a failed connection fails the caller's `starts_with`
    // check with a readable reason.
    return "no connection";
  }
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char block[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // The 5 s bound each wait, not the exchange: if the gate goes silent without closing, what has
    // arrived so far is returned.
    if (::poll(&wait, 1, 5000) <= 0) break;
    const ssize_t got = ::recv(fd, block, sizeof block, 0);
    if (got <= 0) break;
    answer.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

// Shows both sides of the policy in one gate: the allowed address and port work, plainly and
// through a tunnel, while the same machine at another port is refused under each spelling tried.
TEST(EgressGate, ForwardsToTheAllowedSiteAndRefusesThisComputerOtherwise) {
  corvelin::testing_support::ScratchFolder scratch("egress");
  LoopbackSite site;
  site.add("/hello", "<p>hello</p>");
  ConnectionCounter other;
  auto gate = EgressGate::open(scratch.path() / "egress.sock", site.policy());
  ASSERT_TRUE(gate) << gate.error();

  // The Host field names "x", so the site is reached only if the gate goes by the address in the
  // request line.
  const std::string got = ask_gate(**gate, fmt::format("GET {} HTTP/1.1\r\nHost: x\r\n\r\n", site.url("/hello")));
  EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got;
  EXPECT_NE(got.find("<p>hello</p>"), std::string::npos);
  // The inner request is sent in the same bytes as the CONNECT head, so whatever the gate reads
  // past that head has to reach the site as well.
  const std::string tunnelled =
      ask_gate(**gate, fmt::format("CONNECT 127.0.0.1:{} HTTP/1.1\r\n\r\nGET /hello HTTP/1.1\r\nHost: x\r\nConnection: "
                                   "close\r\n\r\n",
                                   site.port()));
  EXPECT_TRUE(tunnelled.starts_with("HTTP/1.1 200 Connection Established\r\n\r\nHTTP/1.1 200")) << tunnelled;
  // One request came forwarded and one through the tunnel.
  EXPECT_EQ(site.requests_for("/hello"), 2u);

  // Every other way to this computer: the other port, loopback names and numbers in their odd spellings.
  const std::string port = std::to_string(other.port());
  for (const std::string& request :
       {"GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n\r\n", "CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n\r\n",
        "GET http://localhost:" + port + "/ HTTP/1.1\r\n\r\n", "CONNECT [::1]:" + port + " HTTP/1.1\r\n\r\n",
        "CONNECT [::ffff:127.0.0.1]:" + port + " HTTP/1.1\r\n\r\n",
        "GET http://2130706433:" + port + "/ HTTP/1.1\r\n\r\n", "GET http://0:" + port + "/ HTTP/1.1\r\n\r\n"}) {
    const std::string answer = ask_gate(**gate, request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403")) << request << " -> " << answer;
  }
  // These are refused as requests, before there is a host to look up, hence 400 and not 403. The
  // 20000-byte field exceeds the 16384 allowed for a head.
  for (const std::string& request :
       {std::string("GET /x HTTP/1.1\r\n\r\n"), "GET http://h/ HTTP/1.1\r\nX: " + std::string(20000, 'y') + "\r\n\r\n"})
    EXPECT_TRUE(ask_gate(**gate, request).starts_with("HTTP/1.1 400"));
  // The 403s alone don't prove this: the refusal must come before a connection is made, not after.
  EXPECT_EQ(other.connections(), 0);
  const auto refusals = (*gate)->refusals();
  // Seven requests were refused above. Stopping here on a shorter list keeps the reads of
  // `refusals[0]` valid.
  ASSERT_GE(refusals.size(), 7u);
  EXPECT_EQ(refusals[0].host, "127.0.0.1");
  EXPECT_EQ(refusals[0].address, "127.0.0.1");
  EXPECT_EQ(refusals[0].port, other.port());
  // Asked for as "localhost", so the host is compared without regard to case.
  EXPECT_TRUE((*gate)->refused_host("LOCALHOST", other.port()));
  // This address was refused, but at the other port: host and port must both match.
  EXPECT_FALSE((*gate)->refused_host("127.0.0.1", site.port()));
  EXPECT_FALSE((*gate)->refused_host("example.com", other.port()));
}

TEST(EgressGate, ASocketPathInUseDoesNotOpen) {
  corvelin::testing_support::ScratchFolder scratch("egress");
  auto first = EgressGate::open(scratch.path() / "egress.sock");
  ASSERT_TRUE(first) << first.error();
  // `first` is still alive and holds the path.
  EXPECT_FALSE(EgressGate::open(scratch.path() / "egress.sock"));
  // 200 characters don't fit a Unix socket address, so opening must fail and not use a shortened
  // path.
  EXPECT_FALSE(EgressGate::open(scratch.path() / std::string(200, 'p')));
}

}  // namespace
}  // namespace corvelin::web
