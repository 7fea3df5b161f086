/*
 * Checks the request parser through its three entrances: parse() on whole inputs, RequestParser on
 * a growing buffer and RequestAssembler on separate reads. Most cases are tables whose results are
 * flattened to one line of text by outcome(), so a mismatch prints readably. The last test runs in
 * a child process under a memory limit to show that an announced body reserves nothing by itself.
 */
#include "api/transport/http_request.h"

#include <gtest/gtest.h>

#include "core/files/testing/process_limits.h"

namespace corvelin::http {
namespace {

// "incomplete", "{status} {message}" or "{METHOD} {path} body={body}".
std::string outcome(const ParseOutcome& parsed) {
  if (std::holds_alternative<Incomplete>(parsed)) return "incomplete";
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return std::to_string(refusal->status) + " " + refusal->message;
  // Only the third alternative is left here, so std::get cannot throw.
  const auto& request = std::get<HTTPRequest>(parsed);
  return request.method + " " + request.path + " body=" + request.body;
}

// Pairs of neighbouring rows pin the limits from both sides: a length of 67108864 is accepted and
// waits for its body, while 67108865 is refused with 413.
TEST(HttpRequest, ParseOutcomes) {
  struct Case {
    std::string bytes;
    const char* expected;
  };
  // One byte over the head limit. Alone it has no blank line and gives 431; as a header value in a
  // finished head it passes, because the limit applies only while the blank line is missing.
  const std::string big_head(max_head_bytes + 1, 'x');
  const Case cases[] = {
      {"GET", "incomplete"},
      {"GET / HTTP/1.1\r\n", "incomplete"},
      {"get  /v1/a%20b  HTTP/1.1\r\n\r\n", "GET /v1/a b body="},
      {"POST /v1/apply HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "POST /v1/apply body="},
      {"POST / HTTP/1.1\r\n\r\nignored", "POST / body="},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nab", "incomplete"},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef", "POST / body=abc"},
      {"POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", "POST / body=abc"},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400 Bad Content-Length."},
      {"POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "400 Bad Content-Length."},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "400 Bad Content-Length."},
      {"POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n", "413 The request body is too large."},
      {"POST / HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n", "incomplete"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n",
       "411 Send a Content-Length instead of a chunked body."},
      {"GET /\r\n\r\n", "400 Malformed request line."},
      {"GET / HTTP/1.1 extra\r\n\r\n", "400 Malformed request line."},
      {"GET /\xff HTTP/1.1\r\n\r\n", "400 The request headers aren't UTF-8."},
      {"GET /v1/status#x HTTP/1.1\r\n\r\n", "GET /v1/status body="},
      {big_head, "431 The request headers are too large."},
      {std::string(max_head_bytes, 'x'), "incomplete"},
      {"GET / HTTP/1.1\r\nX: " + big_head + "\r\n\r\n", "GET / body="},
  };
  // The input printed on failure is cut to 80 bytes, since some rows hold more than 64 KiB.
  for (const Case& c : cases) EXPECT_EQ(outcome(parse(c.bytes)), c.expected) << c.bytes.substr(0, 80);
}

// Covers the lenient parts of the head: an empty query piece, a key without "=", a repeated key, a
// header line without a colon, and spaces around a header's name and value.
TEST(HttpRequest, HeadersAndQuery) {
  const auto parsed = parse(
      "GET /v1/watch?a=1&&b&a=2&c=%41#d HTTP/1.1\r\nAUTHORIZATION: x\r\nno colon here\r\n  Last-Event-ID :  7 "
      "\r\n\r\n");
  // ASSERT and not EXPECT, because the std::get below would throw on any other alternative.
  ASSERT_TRUE(std::holds_alternative<HTTPRequest>(parsed));
  const auto& request = std::get<HTTPRequest>(parsed);
  EXPECT_EQ(request.path, "/v1/watch");
  EXPECT_EQ(request.query, (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}, {"c", "A#d"}}));
  EXPECT_EQ(request.headers, (std::map<std::string, std::string>{{"authorization", "x"}, {"last-event-id", "7"}}));
  EXPECT_EQ(std::get<HTTPRequest>(parse("GET / HTTP/1.1\r\nauthorization:x\r\n\r\n")).headers.at("authorization"), "x");
}

// Broken escapes come back unchanged, "+" is not a space, and the lone byte from "%FF" turns into
// U+FFFD, which is EF BF BD in UTF-8.
TEST(HttpRequest, PercentDecoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"/v1/a%20b", "/v1/a b"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"a%4", "a%4"},
      {"%+A", "%+A"},
      {"a+b", "a+b"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decoded(in), out) << in;
}

TEST(HttpRequest, SplitOverTinyPacketsGivesTheSameRequest) {
  // The body is the 11 bytes up to and including "!"; "tail" lies beyond the announced length and
  // must not show up in any result.
  const std::string whole = "POST /v1/apply?x=1 HTTP/1.1\r\nContent-Length: 11\r\nA: b\r\n\r\n{\"k\":\"v\"} !tail";
  RequestParser parser;
  std::string buffer;
  ParseOutcome last = Incomplete{};
  for (std::size_t i = 0; i < whole.size() && std::holds_alternative<Incomplete>(last); ++i) {
    buffer.push_back(whole[i]);
    last = parser.advance(buffer);
  }
  EXPECT_EQ(last, parse(whole));
  // Needed beside the comparison above, which two equal refusals would also satisfy.
  EXPECT_EQ(outcome(last), "POST /v1/apply body={\"k\":\"v\"} !");

  // Head and blank line take 57 bytes, so the body ends at 68. With step 7 the read at 63 brings
  // the last five body bytes plus "ta", which the assembler has to drop. The full-size step
  // finishes inside the first feed.
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, whole.size()}) {
    RequestAssembler assembler;
    ParseOutcome assembled = Incomplete{};
    for (std::size_t at = 0; at < whole.size() && std::holds_alternative<Incomplete>(assembled); at += step) {
      assembled = assembler.feed(std::string_view(whole).substr(at, step));
    }
    EXPECT_EQ(assembled, last) << step;
  }
}

}  // namespace
// Anyone may announce a 64 MiB body: until the head has been looked at and more is read, it takes no room.
TEST(HttpRequest, AnAnnouncedBodyTakesNoRoomBeforeItsHeadIsLookedAt) {
  // The announced length is exactly the maximum, so the head is accepted, and a few body bytes
  // arrive in the same read.
  const std::string head = "POST /v1/health HTTP/1.1\r\nContent-Length: 67108864\r\n\r\nfirst bytes";
  // The block runs in a child process, which alone gets the 16 MiB cap, a quarter of the announced
  // body. It exits with 0 only if the feed returned "incomplete" and the head is available.
  EXPECT_EXIT(
      {
        cap_address_space(std::size_t{16} << 20);
        RequestAssembler assembler;
        const ParseOutcome outcome = assembler.feed(head);
        std::_Exit(std::holds_alternative<Incomplete>(outcome) && assembler.head() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace corvelin::http
