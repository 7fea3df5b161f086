// Send from the editor against a loopback feedback service: the message kept on disk before the request,
// the answer taken on the main thread, and what a failure and a success leave.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/feedback/feedback_form.h"
#include "core/files/read_whole_file.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::stderr_of;

// Runs a real editor without a window against a local HTTP server. A test sets `status`, sends,
// and then looks at the log lines, the form and the pending file. The server reads `status` and
// `body` at each request, so a test can change the answer between two sends.
struct FeedbackSend : ::testing::Test {
  int status = 503;
  std::string body = "<html>busy</html>";
  net::ScriptedHttpServer server{
      [this](const net::ScriptedHttpServer::Request& request, net::ScriptedHttpServer::Connection& c) {
        std::string answer = body;
        // A receipt names the submission it stored.
        const auto at = request.body.find("\"submissionId\":\"");
        // The searched key with its quotes and colon is 16 characters long, so the id begins at
        // `at + 16`; 36 is the length of a UUID in text form. Echoing the id lets the receipt
        // match the submission that was sent.
        if (status == 201 && at != std::string::npos) {
          const std::string id = request.body.substr(at + 16, 36);
          answer = R"({"id":"fb-7","submissionId":")" + id + R"(","status":"stored"})";
        }
        c.reply(status, answer, "Content-Type: application/json\r\nConnection: close\r\n");
        c.close();
      }};
  // Declared after the server, so it is destroyed before it and the server is still there while
  // the editor shuts down.
  HeadlessEditor h;

  // The address is put in the environment before the editor starts, so that sends go to the local
  // server.
  void SetUp() override {
    ::setenv("CORVELIN_FEEDBACK_URL", server.url("").c_str(), 1);
    h.start();
  }
  void TearDown() override { ::unsetenv("CORVELIN_FEEDBACK_URL"); }

  // Returns what was written to stderr during the send. The tests look at the outcome right
  // afterwards, so they count on the answer having been handled by the time act returns.
  std::string send() {
    return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.feedback_send(cx); }); });
  }
  std::string described() {
    return h.with([](Editor& e) { return e.feedback_form().describe(); });
  }
};

TEST_F(FeedbackSend, AFailureKeepsTheMessageAndTheResendIsTheSameSubmission) {
  // The address has capitals on purpose: the kept submission is expected to hold it in lower case.
  h.with([](Editor& e) { e.feedback_form().edit("The timeline froze.", "Me@Example.com"); });
  const std::string said = send();
  EXPECT_NE(said.find("corvelin-app: feedback: sending "), std::string::npos) << said;
  EXPECT_NE(said.find("corvelin-app: feedback: not sent: The server said no (HTTP 503)."), std::string::npos) << said;
  const std::filesystem::path pending = h.support() / "pending-feedback.json";
  const auto kept = feedback::Form::read_pending(read_whole_file(pending).value_or(""));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->message, "The timeline froze.");
  EXPECT_EQ(kept->email, "me@example.com");
  EXPECT_EQ(h.with([](Editor& e) { return e.feedback_form().status.kind; }), feedback::Status::Kind::failed);

  // A restart finds it; the resend carries the same submission id, and a receipt of it clears the file.
  status = 201;
  // Dropping the form stands in for the restart, since the next feedback_form call has to load it
  // from disk.
  h.with([](Editor& e) { e.settings_ui.feedback.reset(); });
  EXPECT_EQ(h.with([](Editor& e) { return e.feedback_form().message; }), "The timeline froze.");
  const std::string resent = send();
  ASSERT_EQ(server.requests().size(), 2u);
  // The second request must carry the id read from the pending file, which shows that the resend
  // did not make a new submission.
  EXPECT_NE(server.requests()[1].body.find(*kept->submissionId), std::string::npos);
  EXPECT_NE(resent.find("corvelin-app: feedback: stored as fb-7"), std::string::npos) << resent;
  EXPECT_TRUE(described().starts_with("feedback received:fb-7")) << described();
  EXPECT_FALSE(std::filesystem::exists(pending));
  EXPECT_EQ(h.with([](Editor& e) { return e.feedback_form().message; }), "");
}

TEST_F(FeedbackSend, NothingToSendAsksNothing) {
  // An empty message, one of blanks and one of 5001 characters are each refused. Empty output
  // shows that no sending line was logged, and the server's empty request list shows that nothing
  // went out.
  for (const std::string& message : {std::string(), std::string("   "), std::string(5001, 'x')}) {
    h.with([&](Editor& e) { e.feedback_form().edit(message, std::nullopt); });
    EXPECT_EQ(send(), "") << message.size();
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedbackSend, AnEditWhileSendingIsKeptAfterTheAnswer) {
  status = 201;
  h.with([](Editor& e) { e.feedback_form().edit("First words.", std::nullopt); });
  // The answer comes back after the person typed on: the new text stays.
  (void)stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.feedback_send(cx);
      // The edit comes in the same turn as the send, before the answer can be taken on the main
      // thread. The form then differs from what was sent.
      e.feedback_form().edit("First words, and more.", std::nullopt);
    });
  });
  // The receipt still counts for the first text, so the status says received although the newer
  // message stays in the form.
  EXPECT_TRUE(described().starts_with("feedback received:fb-7")) << described();
  EXPECT_EQ(h.with([](Editor& e) { return e.feedback_form().message; }), "First words, and more.");
}

}  // namespace
}  // namespace corvelin::app::editor
