/*
 * Runs the client against a scripted HTTP server on this machine, so that both the requests it
 * sends and the sentences it makes of the answers can be checked. ClientService holds the pieces:
 * a test sets `answer`, calls a client made by client(), then looks at the result and at
 * server.requests(). Messages are compared word for word in many cases, so a change of wording in
 * the client shows up here.
 */
#include "assets/auphonic/auphonic_client.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/keys/memory_secret_store.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

// Members are destroyed in reverse order, so the server goes before the `answer`, `privacy` and
// `folder` it works with. Its handler captures `this`, so an instance has to stay where it was
// built.
struct ClientService {
  ScratchFolder folder{"auphonic-client"};
  online::Held privacy{[](std::string_view) {}};
  // Looked up anew for each request, so a test can set it after the server is up. It must be set
  // before the first request, since calling an empty std::function throws.
  std::function<void(const ScriptedHttpServer::Request&, ScriptedHttpServer::Connection&)> answer;
  ScriptedHttpServer server{[this](const auto& request, auto& connection) { answer(request, connection); }};

  // Keeps the switches in a file of the scratch folder, so each test starts from its own.
  ClientService() { privacy.follow_file(folder / "privacy.json"); }
  AuphonicClient client() {
    // The white space around the key is there to be trimmed: the header seen by the server has to
    // read "bearer the-key".
    return AuphonicClient::with(server.url("/api"), " the-key \n", URLSessionTransport::create(), &privacy);
  }
};

// Only builds requests and sends none, so the hosts named here needn't exist.
TEST(AuphonicClient, RequestsJoinTheBaseAndCarryTheKey) {
  auto transport = URLSessionTransport::create();
  AuphonicClient client = AuphonicClient::with("https://svc.test/api///", "\t key \n", transport);
  EXPECT_EQ(client.base(), "https://svc.test/api");
  EXPECT_EQ(client.key(), "key");
  // Two slashes lead the path and three ended the base, yet exactly one may stand between them in
  // the result.
  net::URLRequest joined = client.request("GET", "//production/x.json");
  EXPECT_EQ(joined.url, "https://svc.test/api/production/x.json");
  EXPECT_EQ(net::header_value(joined.headers, "Authorization"), "bearer key");
  EXPECT_EQ(net::header_value(joined.headers, "Accept"), "application/json");
  EXPECT_EQ(client.request("GET", "https://cdn.test/a.wav").url, "https://cdn.test/a.wav");
  EXPECT_EQ(base_url(), "https://auphonic.com/api");
}

// Each row goes through account(), which exercises judged(), error_text() and data_of() together.
TEST(AuphonicClient, AnswersBecomeSentences) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // In the 422 row the blank error_message is passed over for form_errors, and the fields come out
  // as preset, then title, although the body has them the other way round. The two rows with
  // status 200 fail later, one at parsing and one for want of a data object.
  const std::vector<Case> cases = {
      {401, R"({"error_message":"Invalid token"})",
       "Auphonic didn't accept this key (HTTP 401: Invalid token). Copy it again from https://auphonic.com > Account "
       "> API key."},
      {500, "<html>oops</html>", "Auphonic refused it: HTTP 500"},
      {422, R"({"error_message":"  ","form_errors":{"title":["too long"],"preset":"unknown"}})",
       R"(Auphonic refused it: preset: "unknown"; title: ["too long"] (HTTP 422))"},
      {400, R"({"detail":"Bad request"})", "Auphonic refused it: Bad request (HTTP 400)"},
      {200, "<html>login</html>", "Auphonic sent back something that isn't JSON."},
      {200, R"({"data":[1]})", "Auphonic's answer had no data in it."},
  };
  for (const Case& c : cases) {
    // A new service for each row, so no reply or recorded request carries over.
    ClientService s;
    s.answer = [&](const auto&, auto& connection) { connection.reply(c.status, c.body); };
    auto account = s.client().account();
    ASSERT_FALSE(account) << c.body;
    EXPECT_EQ(account.error().message(), c.message);
  }
}

// No "credits" is sent at first, so the total is 1.5 + 0, because "x" is no number.
TEST(AuphonicClient, AccountAndTheKeyCheckSentence) {
  ClientService s;
  std::string body =
      R"({"data":{"username":"ada","onetime_credits":1.5,"recurring_credits":"x","is_paying_user":true}})";
  // Holds `body` by reference, so assigning to it further down changes the next reply.
  s.answer = [&](const auto&, auto& connection) { connection.reply(200, body); };
  auto account = s.client().account().value();
  EXPECT_EQ(account.credits, 1.5);
  EXPECT_EQ(account.recurring_credits, std::nullopt);
  EXPECT_EQ(account.is_paying_user, true);
  EXPECT_EQ(account.describe(), "Key works (ada): 1 h 30 min of credits left.");
  EXPECT_EQ(s.server.requests().at(0).target, "/api/user.json");
  EXPECT_EQ(net::header_value(s.server.requests().at(0).headers, "Authorization"), "bearer the-key");
  // Now the total is sent and the name isn't: 0.25 h is 15 min, and the brackets for the name
  // disappear.
  body = R"({"data":{"credits":0.25}})";
  EXPECT_EQ(s.client().account().value().describe(), "Key works: 15 min of credits left.");
}

TEST(AuphonicClient, StatusAndDetailsReadTheirNumbersAndFiles) {
  ClientService s;
  std::string body;
  s.answer = [&](const auto&, auto& connection) { connection.reply(200, body); };
  // A missing status and one sent as the string "3" must fail alike, since only a JSON number
  // counts.
  for (const char* missing : {R"({"data":{}})", R"({"data":{"status":"3"}})"}) {
    body = missing;
    EXPECT_EQ(s.client().status("P").error(), AuphonicError::failed("Auphonic's status had no number."));
  }
  body = R"({"data":{"status":4,"status_string":"Audio Processing"}})";
  EXPECT_EQ(s.client().status("P").value(), (AuphonicStatus{4, "Audio Processing"}));
  // The first three entries have no address, aren't an object and have an empty address, so b.wav
  // is the first usable one and c.wav is ignored. The error message of a single space has to come
  // out as none.
  body =
      R"({"data":{"status":3,"output_files":[{"format":"wav"},"x",{"download_url":""},{"download_url":"http://h/b.wav"},
            {"download_url":"http://h/c.wav"}],"used_credits":{"combined":0.1},"error_message":" ","warning_message":"quiet"}})";
  auto details = s.client().details("P").value();
  EXPECT_EQ(details.download_url, "http://h/b.wav");
  EXPECT_EQ(details.used_credits, 0.1);
  EXPECT_EQ(details.status, 3);
  EXPECT_EQ(details.error_message, std::nullopt);
  EXPECT_EQ(details.warning_message, "quiet");
  EXPECT_EQ(s.server.requests().back().target, "/api/production/P.json");
}

TEST(AuphonicClient, UploadsStreamAMultipartFormWithAFreshBoundary) {
  ClientService s;
  s.answer = [&](const auto&, auto& connection) { connection.reply(200, R"({"data":{}})"); };
  auto file = s.folder / "upload.wav";
  std::ofstream(file, std::ios::binary) << "RIFF-bytes";
  // Two quotes, a carriage return and a line feed, each replaced by "_", make take _one___.wav in
  // the expected body below.
  ASSERT_TRUE(s.client().upload("P1", file, "take \"one\"\r\n.wav"));
  ASSERT_TRUE(s.client().upload("P1", file, "b.wav"));
  auto requests = s.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/production/P1/upload.json");
  std::string type = net::header_value(requests[0].headers, "Content-Type").value();
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=nimbrello-")) << type;
  std::string mark = type.substr(type.find('=') + 1);
  // 10 characters of "nimbrello-" and 16 hex digits.
  EXPECT_EQ(mark.size(), 26u);
  EXPECT_EQ(requests[0].body,
            "--" + mark +
                "\r\nContent-Disposition: form-data; name=\"input_file\"; filename=\"take _one___.wav\""
                "\r\nContent-Type: audio/wav\r\n\r\nRIFF-bytes\r\n--" +
                mark + "--\r\n");
  // File, length and process are the same for both uploads, so only the clock can make the
  // boundaries differ.
  EXPECT_NE(net::header_value(requests[1].headers, "Content-Type"), type);
  // rfind with position 0 gives 0 only if the message starts with this text; the rest is the
  // system's wording and isn't compared.
  EXPECT_EQ(s.client()
                .upload("P1", s.folder / "missing.wav", "m.wav")
                .error()
                .message()
                .rfind("Couldn't read the file to send: ", 0),
            0u);
}

TEST(AuphonicClient, DownloadsComeOnlyFromTheServiceAndFailuresLeaveNothing) {
  ClientService s;
  // Atomic because the test changes it between calls while the server's handler reads it, possibly
  // on another thread.
  std::atomic<int> status{200};
  s.answer = [&](const auto&, auto& connection) { connection.reply(status, R"({"error_message":"nope"})"); };
  AuphonicClient client = s.client();
  auto destination = s.folder / "result.wav";
  // Another loopback address is another origin. The empty request list afterwards shows that the
  // check comes before sending.
  auto other = client.download("http://127.0.0.2:9/files/r.wav", destination);
  EXPECT_EQ(other.error(), AuphonicError::failed("Auphonic's result is somewhere other than Auphonic "
                                                 "(http://127.0.0.2:9), so it wasn't fetched."));
  EXPECT_TRUE(s.server.requests().empty());

  // The origin is compared without regard to case.
  std::string shouted = "HTTP://127.0.0.1:" + std::to_string(s.server.port()) + "/files/r.wav";
  ASSERT_TRUE(client.download(shouted, destination));
  // Only the JSON value is ruled out, so the test still holds if the transport adds an Accept
  // header of its own.
  EXPECT_NE(net::header_value(s.server.requests().back().headers, "Accept"), "application/json");

  // The body says "nope" both times, but for 403 the error carries just the status, while 404
  // takes the reason from the body.
  status = 403;
  EXPECT_EQ(client.download(s.server.url("/files/r.wav"), s.folder / "denied.wav").error(),
            AuphonicError::key_refused("HTTP 403"));
  status = 404;
  EXPECT_EQ(client.download(s.server.url("/files/r.wav"), s.folder / "gone.wav").error(),
            AuphonicError::refused("nope"));
  // The staging file is named after the stem, so gone.wav would pass through gone.partial; after a
  // failure neither may remain.
  EXPECT_FALSE(std::filesystem::exists(s.folder / "denied.partial"));
  EXPECT_FALSE(std::filesystem::exists(s.folder / "gone.partial"));
  EXPECT_FALSE(std::filesystem::exists(s.folder / "gone.wav"));
}

TEST(AuphonicClient, WithThePrivacySwitchOffNothingIsSent) {
  ClientService s;
  s.answer = [&](const auto&, auto& connection) { connection.reply(200, R"({"data":{}})"); };
  ASSERT_TRUE(s.privacy.set(online::Online::auphonic, false));
  AuphonicClient client = s.client();
  // The file has to exist, because upload() reads its size before it asks the switch and would
  // otherwise fail for another reason.
  auto file = s.folder / "u.wav";
  std::ofstream(file) << "x";
  const AuphonicError off = AuphonicError::refused("Auphonic is off in Privacy settings.");
  // account() is checked by way of send(); upload() and download() ask the switch themselves, so
  // each needs its own try.
  EXPECT_EQ(client.account().error(), off);
  EXPECT_EQ(client.upload("P", file, "u.wav").error(), off);
  EXPECT_EQ(client.download(s.server.url("/f.wav"), s.folder / "f.wav").error(), off);
  EXPECT_EQ(off.message(), "Auphonic refused it: Auphonic is off in Privacy settings.");
  EXPECT_TRUE(s.server.requests().empty());
}

// Spells the item name out instead of using the constant, so a change of the constant, which would
// no longer find a key saved under this name, fails here.
TEST(AuphonicClient, TheKeyLivesUnderItsItemName) {
  MemorySecretStore store;
  EXPECT_EQ(auphonic_key(store, {KeyChange::Save{" abc "}}).value(), KeyState::Stored);
  EXPECT_EQ(store.secret("nimbrello-auphonic"), "abc");
  EXPECT_EQ(AuphonicError::no_key().message(), "No Auphonic key yet: add yours in Settings > Integrations.");
  EXPECT_EQ(AuphonicError::stopped().message(), "Stopped.");
  EXPECT_EQ(AuphonicError::network("timed out").message(), "Couldn't reach Auphonic: timed out");
}

}  // namespace
}  // namespace corvelin
