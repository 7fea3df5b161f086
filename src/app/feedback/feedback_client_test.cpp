/*
 * Checks the feedback client from both ends: its decisions as plain functions over tables of
 * cases, and whole sends against a scripted server on this computer. The tables cover which
 * answers count as stored, which addresses are accepted and which sentence a failed transfer
 * gives. The sends check the exact bytes posted and that a switched-off feature posts none. Some
 * tests change state that the whole process shares, namely an environment variable and the privacy
 * switch, and they put it back before they end.
 */
#include "app/feedback/feedback_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/account/base_url.h"
#include "core/online/privacy_switches.h"
#include "media/io/net/http_head.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::feedback {
namespace {

constexpr std::string_view kId = "3f6b1c2e-8d4a-4f1e-9b7c-2a5d6e7f8091";

// The device id is left absent, so the posted JSON must not contain that key. Passing nullopt
// makes a submission without an id, which read_answer judges differently.
Submission sample(std::optional<std::string> id = std::string(kId)) {
  return Submission{std::move(id), "It crashed when I dropped a clip.", "me@example.com", "0.1.0",
                    "40",          "Debian GNU/Linux 12 (bookworm)",    "x86_64",         std::nullopt};
}

TEST(FeedbackAnswer, OnlyAStoredReceiptOfThisSubmissionCounts) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> sent_id;
    std::string error;  // empty: accepted
  };
  const std::string unreadable(kUnreadableAnswer);
  const std::string id(kId);
  // The 201 rows vary one part of the receipt at a time, then come success statuses other than
  // 201, then refusals with and without a usable sentence. The blank "message" near the end shows
  // that spaces don't count as a sentence.
  const Case cases[] = {
      {201, R"({"id":"fb-1","submissionId":")" + id + R"(","status":"stored"})", id, ""},
      {201, R"({"id":"fb-1"})", id, ""},
      {201, R"({"id":"fb-1","submissionId":")" + id + R"("})", id, ""},
      {201, R"({"id":"fb-1","status":"stored"})", std::nullopt, ""},
      {201, R"({"id":"fb-1","status":"stored"})", id, unreadable},  // every submission of ours has an id
      {201, R"({"id":"fb-1","submissionId":"other","status":"stored"})", id, unreadable},
      {201, R"({"id":"fb-1","submissionId":"other"})", id, unreadable},
      {201, R"({"id":"fb-1","status":"queued"})", id, unreadable},
      {201, R"({"id":"fb-1","status":7})", id, unreadable},
      {201, R"({"id":"  ","status":"stored","submissionId":")" + id + R"("})", id, unreadable},
      {201, R"({"submissionId":")" + id + R"("})", id, unreadable},
      {201, "<html>Created</html>", id, unreadable},
      {201, "[]", id, unreadable},
      {200, R"({"id":"fb-1","submissionId":")" + id + R"(","status":"stored"})", id, unreadable},
      {204, "", id, unreadable},
      {400, R"({"error":{"message":"Message is too long."}})", id, "Message is too long."},
      {400, R"({"message":"Top first.","error":"second"})", id, "Top first."},
      {422, R"({"error":"Missing message."})", id, "Missing message."},
      {400, R"({"message":7,"error":{"message":"Nested wins over an odd top."}})", id, "Nested wins over an odd top."},
      {400, R"({"error":{"message":"   "}})", id, "The server said no (HTTP 400)."},
      {503, "<html><body>Service Unavailable</body></html>", id, "The server said no (HTTP 503)."},
      {500, R"(["error"])", id, "The server said no (HTTP 500)."},
      {302, "", id, "The server said no (HTTP 302)."},
  };
  for (const Case& c : cases) {
    // No server is involved: status and body go straight in, and the case's id decides what the
    // receipt has to match.
    const auto got = read_answer(c.status, c.body, sample(c.sent_id));
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.status << " " << c.body << ": " << got.error().message;
      EXPECT_EQ(got->id, "fb-1");
    } else {
      ASSERT_FALSE(got) << c.status << " " << c.body;
      EXPECT_EQ(got.error().message, c.error) << c.status << " " << c.body;
    }
  }
  // As many open braces as kAnswerLimit has bytes, 1,048,576 of them. Input nested this deep must
  // come back as an error and not exhaust the stack of the parser.
  EXPECT_FALSE(read_answer(201, std::string(1 << 20, '{'), sample()));
}

TEST(FeedbackAnswer, OverridesReachOnlyHttpsOrThisComputer) {
  // Both shared addresses are asked for and not spelled out, so the table stays right if they
  // change.
  const std::string production = account::base_url_from(std::nullopt, true);
  const std::string development = account::base_url_from(std::nullopt, false);
  struct Case {
    std::optional<std::string> given;
    bool release;
    std::string base;
    bool ignored;
  };
  // The same loopback address appears twice, accepted outside a release and ignored within one.
  // The blank row falls back without being marked as ignored.
  const Case cases[] = {
      {std::nullopt, true, production, false},
      {std::nullopt, false, development, false},
      {"   ", true, production, false},
      {" https://feedback.example.org/api// ", true, "https://feedback.example.org/api", false},
      {"https://feedback.example.org", false, "https://feedback.example.org", false},
      {"http://127.0.0.1:8123/", false, "http://127.0.0.1:8123", false},
      {"http://127.0.0.1:8123/", true, production, true},
      {"http://feedback.example.org", false, development, true},
      {"ftp://feedback.example.org", true, production, true},
      {"feedback.example.org", true, production, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves the flag untouched fails
    // the check.
    bool ignored = !c.ignored;
    EXPECT_EQ(base_url_from(c.given, c.release, &ignored), c.base) << c.given.value_or("(none)");
    EXPECT_EQ(ignored, c.ignored) << c.given.value_or("(none)");
  }
}

// The variable belongs to the whole process, so it is removed again at the end, and the last check
// then covers the case where it isn't set.
TEST(FeedbackAnswer, SendTakesTheOverrideFromTheEnvironment) {
  const std::string production = account::base_url_from(std::nullopt, true);
  // A release build passes over a loopback override, so the expected address depends on the build
  // under test.
  const std::string loopback = account::release_build() ? production : "http://127.0.0.1:9";
  // The plain http row expects production in every build, unlike base_url_from, which gives the
  // development address outside a release.
  const std::pair<const char*, std::string> cases[] = {
      {"https://feedback.example.org/", "https://feedback.example.org"},
      {"   ", production},
      {"http://feedback.example.org", production},
      {"http://127.0.0.1:9", loopback},
  };
  for (const auto& [given, base] : cases) {
    ::setenv("CORVELIN_FEEDBACK_URL", given, 1);
    EXPECT_EQ(standard_base(), base) << given;
  }
  ::unsetenv("CORVELIN_FEEDBACK_URL");
  EXPECT_EQ(standard_base(), production);
}

TEST(FeedbackSubmit, PostsTheSubmissionAndReadsTheReceipt) {
  // The handler captures status and body by reference, so assigning to them further down changes
  // what the same server replies to the next send.
  int status = 201;
  std::string body = R"({"id":"fb-9","submissionId":")" + std::string(kId) + R"(","status":"stored"})";
  net::ScriptedHttpServer server([&](const net::ScriptedHttpServer::Request&, net::ScriptedHttpServer::Connection& c) {
    c.reply(status, body, "Content-Type: application/json\r\nConnection: close\r\n");
    c.close();
  });
  // The extra slash checks the trimming: the target must still be "/feedback", not "//feedback".
  const std::string base = server.url("") + "/";
  const auto stored = submit(base, sample());
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(stored->id, "fb-9");
  // An ASSERT, because the next line takes the first request and must not run on an empty list.
  ASSERT_EQ(server.requests().size(), 1u);
  const auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/feedback");
  EXPECT_EQ(net::header_value(sent.headers, "Content-Type"), "application/json");
  // Compares the body byte for byte, which fixes the sorted keys, the compact form and the missing
  // "deviceId". The raw strings need the delimiter j because the system name is followed by a
  // bracket and a quote, which would end an undelimited one.
  const std::string expected = R"j({"appVersion":"0.1.0","arch":"x86_64","build":"40",)j"
                               R"j("email":"me@example.com","message":"It crashed when I dropped a clip.",)j"
                               R"j("osVersion":"Debian GNU/Linux 12 (bookworm)","submissionId":")j" +
                               std::string(kId) + "\"}";
  EXPECT_EQ(sent.body, expected);

  // Second round on the same server: the body isn't JSON, so the status has to supply the
  // sentence.
  status = 503;
  body = "<html>busy</html>";
  EXPECT_EQ(submit(base, sample()).error().message, "The server said no (HTTP 503).");

  // Nothing is expected to listen on port 1 of this computer, so the connection is refused without
  // needing an outside network.
  const auto unreachable = submit("http://127.0.0.1:1", sample());
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().message, "The feedback server couldn't be reached: check the internet connection.");
}

// A send with no answer says what happened in the person's words, never in the HTTP library's.
TEST(FeedbackSubmit, AFailedTransferIsAPlainSentence) {
  struct Case {
    std::string library;  // the HTTP library's sentence
    std::string shown;
  };
  // Each row pairs a raw library sentence with what the person reads. A transfer cut off and a
  // connection reset share one sentence, and the last row shows the fallback losing the library's
  // full stop.
  const std::vector<Case> cases = {
      {"Could not resolve host: api.cloud.invalid",
       "The feedback server couldn't be found: this computer may not be connected to the internet."},
      {"Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server",
       "The feedback server couldn't be reached: check the internet connection."},
      {"Operation timed out after 30001 milliseconds with 0 bytes received",
       "The feedback server took too long to answer."},
      {"transfer closed with 120 bytes remaining to read", "The connection was lost while sending."},
      {"Recv failure: Connection reset by peer", "The connection was lost while sending."},
      {"SSL certificate problem: self-signed certificate",
       "A secure connection to the feedback server couldn't be made."},
      {std::string(net::kTooLarge), std::string(kUnreadableAnswer)},
      {"Something else went wrong.", "The message couldn't be sent (Something else went wrong)."},
  };
  for (const Case& c : cases) EXPECT_EQ(transfer_sentence(c.library), c.shown) << c.library;
}

TEST(FeedbackSubmit, SendsNothingWhileTheSwitchIsOff) {
  // This reply would be accepted as a receipt, so a send that got past the switch would succeed
  // and be caught by the checks below.
  net::ScriptedHttpServer server([](const net::ScriptedHttpServer::Request&, net::ScriptedHttpServer::Connection& c) {
    c.reply(201, R"({"id":"fb-1"})", "Connection: close\r\n");
    c.close();
  });
  testing_support::ScratchFolder folder("feedback-privacy");
  // The switches are pointed at a file in the scratch folder before any is set, so the change is
  // made against that file.
  online::follow_file(folder.path() / "privacy.json");
  ASSERT_TRUE(online::set(online::Online::feedback, false).has_value());
  const auto off = submit(server.url(""), sample());
  // Switched back on before the result is checked: a failed ASSERT leaves the test at once, and
  // feedback would stay off for the tests that follow in this process.
  ASSERT_TRUE(online::set(online::Online::feedback, true).has_value());
  online::follow_file(folder.path() / "gone" / "privacy.json");
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().message, "Feedback is off in Privacy settings. Your message is kept here.");
  // The error alone wouldn't prove that nothing was sent; the server's empty list does.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace corvelin::app::feedback
