/*
 * Checks the client on two levels: readers and classifiers are called directly on literal JSON,
 * while whole calls run against a scripted server on loopback, so both the bytes sent and the
 * decoded result can be compared. Errors are compared as whole CloudError values, so a changed
 * sentence fails a test just as a changed kind does. The last test turns the cloud_link switch off
 * through a free function, outside any client object, and has to turn it on again before it ends.
 */
#include "app/cloud_link/client.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/cloud_link/testing/fake_cloud.h"
#include "core/json/parse.h"
#include "core/online/privacy_switches.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::cloud_link {
namespace {

using net::ScriptedHttpServer;

// Status and error code compete here. 401, 404 and 410 decide alone, whatever code comes with
// them, while under 400 the code decides: "unauthenticated" still means signed out and
// "upload_expired" still means gone.
TEST(CloudErrorTest, ClassifiesFailedAnswers) {
  struct Case {
    int status;
    std::string body;
    std::string retry_after;
    CloudError expected;
  };
  // Shared by two rows to show that the status picks the kind: 503 makes it Transient with a wait
  // of 7, 400 makes it Rejected and drops the wait.
  const std::string only_message = R"({"error":{"message":"Busy right now"}})";
  // "retryable" counts only as a JSON true; the string "yes" leaves the conflict Rejected. A blank
  // message gives way to the sentence with the HTTP status, but "  spaced  " is kept untrimmed. A
  // code of the wrong type reads as empty without losing the message beside it.
  const Case cases[] = {
      {401, R"({"error":{"code":"quota_exceeded"}})", "", {CloudError::SignedOut{}}},
      {400, R"({"error":{"code":"unauthenticated"}})", "", {CloudError::SignedOut{}}},
      {404, R"({"error":{"code":"conflict"}})", "", {CloudError::Gone{}}},
      {410, "", "", {CloudError::Gone{}}},
      {400, R"({"error":{"code":"upload_expired"}})", "", {CloudError::Gone{}}},
      {503, only_message, " 7 ", CloudError::transient("Busy right now", 7.0)},
      {400, only_message, "7", CloudError::rejected("", "Busy right now")},
      {400, R"({"error":{"code":"provider_unavailable"}})", "",
       CloudError::transient("The cloud's storage or video service didn't answer. Try again in a few minutes.")},
      {409, R"({"error":{"code":"conflict","retryable":true}})", "",
       CloudError::transient("The cloud is already working on this; try again in a moment.")},
      {409, R"({"error":{"code":"conflict","retryable":"yes"}})", "",
       CloudError::rejected("conflict", "The cloud is already working on this; try again in a moment.")},
      {400, R"({"error":{"message":"   "}})", "", CloudError::rejected("", "The cloud said no (HTTP 400).")},
      {400, R"({"error":{"message":"  spaced  "}})", "", CloudError::rejected("", "  spaced  ")},
      {400, R"({"error":{"code":7,"message":"typed"}})", "", CloudError::rejected("", "typed")},
      {500, "not json", "Wed, 21 Oct 2015 07:28:00 GMT", CloudError::transient("The cloud said no (HTTP 500).")},
      {429, R"({"error":"flat"})", "2.5", CloudError::transient("The cloud said no (HTTP 429).", 2.5)},
  };
  for (const Case& c : cases) {
    net::HeaderFields headers;
    // An empty string stands for an absent header, not for a header with a blank value.
    if (!c.retry_after.empty()) headers.emplace_back("retry-after", c.retry_after);
    EXPECT_EQ(CloudError::from_answer(c.status, c.body, headers), c.expected) << c.status << " " << c.body;
  }
}

TEST(CloudErrorTest, RetryAfterIsDecimalSecondsOnly) {
  EXPECT_EQ(retry_after_seconds("120"), 120.0);
  EXPECT_EQ(retry_after_seconds(" 2.5 "), 2.5);
  // "1e400" overflows a double, and general number parsers such as strtod accept "NaN" and "inf",
  // so these rows guard against handing the header straight to one.
  for (const char* bad : {"1e400", "-3", "NaN", "inf", "", ".", "1.2.3", "Wed, 21 Oct 2015 07:28:00 GMT"}) {
    EXPECT_EQ(retry_after_seconds(bad), std::nullopt) << bad;
  }
}

TEST(CloudClientTest, PathPartAndStatusWords) {
  EXPECT_EQ(path_part("a/b c"), "a%2Fb%20c");
  EXPECT_EQ(path_part("A-z_9"), "A-z_9");
  // Dots are escaped too, since a bare ".." segment would mean the parent path.
  EXPECT_EQ(path_part(".."), "%2E%2E");
  EXPECT_EQ(link_status_of(""), LinkStatus::Uploading);
  // State words are case-sensitive, and an unknown one falls back to Uploading just as the empty
  // one does.
  EXPECT_EQ(link_status_of("Ready"), LinkStatus::Uploading);
  EXPECT_EQ(link_status_of("source_ready"), LinkStatus::Processing);
  EXPECT_EQ(link_status_of("deleted"), LinkStatus::Deleting);
  EXPECT_EQ(dump_word(link_status_of("delete_failed")), "delete_failed");
  EXPECT_EQ(CloudClient("http://127.0.0.1:1///").base(), "http://127.0.0.1:1");
}

// Answers every request with one status and body, keeping what was asked.
struct OneAnswer {
  int status = 200;
  std::string body;
  std::string headers;
  // The handler reads the fields through this when a request arrives, so a test may set them after
  // construction, but the object must stay where it was built.
  ScriptedHttpServer server{[this](const ScriptedHttpServer::Request&, ScriptedHttpServer::Connection& c) {
    c.reply(status, body, headers);
  }};
  // Declared after server because its initializer asks the running server for its address.
  CloudClient client{server.url("")};
};

TEST(CloudClientTest, CreateSendsTheUploadAndReadsTheAnswer) {
  OneAnswer fake;
  fake.body = R"({"upload":{"id":"u1","partSizeBytes":5,"expiresAt":"tomorrow"},"video":{"id":"v1"},)"
              R"("share":{"url":"https://s/1"}})";
  // Filled by position, so reordering NewUpload's fields changes what this means. The missing
  // project title must leave no key in the body below.
  NewUpload upload{"abc", "1080p", "My talk", "prj_1", std::nullopt, 10, 1920, 1080, 1500, 30, 1};
  auto created = fake.client.create("tok-secret", upload, "KEY-1");
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(*created, (Created{"u1", 5, "tomorrow", "v1", "https://s/1"}));
  const auto request = fake.server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/uploads");
  EXPECT_EQ(net::header_value(request.headers, "Authorization"), "Bearer tok-secret");
  EXPECT_EQ(net::header_value(request.headers, "Idempotency-Key"), "KEY-1");
  EXPECT_EQ(net::header_value(request.headers, "Content-Type"), "application/json");
  // Compared as exact text, which pins the sorted keys as well as the content type and codecs that
  // to_json adds by itself.
  EXPECT_EQ(request.body,
            R"({"contentType":"video/mp4","media":{"audioCodec":"aac","durationMs":1500,"frameRateDenominator":1,)"
            R"("frameRateNumerator":30,"height":1080,"videoCodec":"h264","width":1920},"projectId":"prj_1",)"
            R"("requestedMaxResolution":"1080p","sha256":"abc","sizeBytes":10,"title":"My talk"})");
}

TEST(CloudClientTest, UnreadableAnswersAreTransient) {
  const std::string good_upload = R"("video":{"id":"v"},"share":{"url":"u"})";
  // Each body spoils one thing: a zero part size, no share, a negative size, a size beyond a
  // double's range, and text that isn't JSON.
  for (std::string body :
       {R"({"upload":{"id":"u","partSizeBytes":0},)" + good_upload + "}",
        std::string(R"({"upload":{"id":"u","partSizeBytes":5},"video":{"id":"v"}})"),
        std::string(R"({"upload":{"id":"u","partSizeBytes":-5},)") + good_upload + "}",
        std::string(R"({"upload":{"id":"u","partSizeBytes":1e400},)") + good_upload + "}", std::string("<html>")}) {
    OneAnswer fake;
    fake.body = body;
    auto created = fake.client.create("t", NewUpload{}, "k");
    ASSERT_FALSE(created.has_value()) << body;
    EXPECT_EQ(created.error(), CloudError::unreadable()) << body;
  }
}

TEST(CloudClientTest, ReadsSignaturesStatusAndLists) {
  // Dereferences the parse result unchecked, so the literals passed in must be valid JSON.
  auto parsed = [](std::string_view text) { return *parse_bytes(text); };
  // With no method given, PUT stays; the headers come out in key order, and "n" is dropped because
  // its value isn't a string.
  auto urls = read_part_urls(parsed(R"({"parts":[{"partNumber":2,"url":"https://x","requiredHeaders":)"
                                    R"({"b":"2","a":"1","n":3}}]})"));
  ASSERT_TRUE(urls.has_value());
  EXPECT_EQ(*urls, (std::vector<PartUrl>{{"https://x", "PUT", {{"a", "1"}, {"b", "2"}}, 2}}));
  // One part without a number spoils the whole list, unlike the completed parts below.
  EXPECT_FALSE(read_part_urls(parsed(R"({"parts":[{"partNumber":2,"url":"u"},{"url":"v"}]})")).has_value());
  EXPECT_FALSE(read_part_urls(parsed(R"({"parts":{}})")).has_value());

  // Part "2" has its number as a string and the bare 3 isn't an object, so both are skipped; a
  // missing size reads as 0.
  auto status = UploadStatus::from_answer(parsed(
      R"({"upload":{"state":"uploading","completedParts":[{"partNumber":1,"etag":"\"e\""},{"partNumber":"2","etag":"x"},)"
      R"(3,{"partNumber":4,"etag":"f","sizeBytes":9}]}})"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->completed_parts, (std::vector<Part>{{"\"e\"", 1, 0}, {"f", 4, 9}}));
  EXPECT_FALSE(UploadStatus::from_answer(parsed(R"({"upload":{}})")).has_value());

  // The item without an id is skipped. A share of the wrong type gives no link, and a bad url
  // inside a share doesn't cost its status.
  auto list =
      read_link_list(parsed(R"({"items":[{"_id":"a","title":"My talk","state":"ready","share":"x"},)"
                            R"({"title":"no id"},{"_id":"b","share":{"url":5,"status":"on"},"createdAt":7}]})"));
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].link, std::nullopt);
  EXPECT_EQ((*list)[1], (LinkItem{"b", "", "", std::nullopt, "on", 7}));
  // A missing title reads as empty, as for "b" above, but one of the wrong type fails the item.
  EXPECT_FALSE(LinkItem::from_json(parsed(R"({"_id":"a","title":3})")).has_value());
}

TEST(CloudClientTest, PartPutAnswers) {
  testing_support::ScratchFolder folder("cloud-put");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before any
  // upload reads them.
  std::ofstream(folder / "m.mp4") << "0123456789";
  struct Case {
    int status;
    std::string headers;
    std::string method;
    Result<std::string, CloudError> expected;
  };
  // An empty method is sent as PUT, and a 200 with a blank ETag is still a failure. Here 404 is
  // Rejected, not Gone as in an API answer.
  const Case cases[] = {
      {200, "ETag: \"abc\"\r\n", "", std::string("\"abc\"")},
      {200, "ETag:    \r\n", "", unexpected(CloudError::transient("The storage didn't acknowledge part 3."))},
      {403, "", "PUT", unexpected(CloudError::rejected("signature", "The storage refused part 3 (HTTP 403)."))},
      {503, "Retry-After: 4\r\n", "PUT",
       unexpected(CloudError::transient("The storage didn't take part 3 (HTTP 503).", 4.0))},
      {408, "", "PUT", unexpected(CloudError::transient("The storage didn't take part 3 (HTTP 408)."))},
      {404, "", "PUT", unexpected(CloudError::rejected("http_404", "The storage refused part 3 (HTTP 404)."))},
  };
  for (const Case& c : cases) {
    OneAnswer fake;
    fake.status = c.status;
    fake.headers = c.headers;
    net::DownloadWatch watch;
    PartUrl part{fake.server.url("/p?sig=1"), c.method, {{"X-A", "1"}}, 3};
    // Offset 2 and length 5 of "0123456789" must send exactly "23456".
    EXPECT_EQ(fake.client.put_part(part, folder / "m.mp4", 2, 5, watch), c.expected) << c.status;
    const auto request = fake.server.requests().at(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, "23456");
    EXPECT_EQ(net::header_value(request.headers, "X-A"), "1");
    // The address carries its own signature, so the bearer token must not reach the storage.
    EXPECT_EQ(net::header_value(request.headers, "Authorization"), std::nullopt);
  }
}

TEST(CloudClientTest, RefusesToSendPartsAnywhereButHttpsOrLoopback) {
  testing_support::ScratchFolder folder("cloud-unsafe");
  std::ofstream(folder / "m.mp4") << "0123456789";
  net::DownloadWatch watch;
  // The last address is loopback but the base isn't, so it is refused; PartPutAnswers shows
  // loopback accepted when the base is loopback too.
  const std::pair<const char*, const char*> refused[] = {
      {"http://127.0.0.1:1", "http://example.invalid/p"},
      {"http://127.0.0.1:1", "file:///etc/passwd"},
      {"http://127.0.0.1:1", "ftp://x/y"},
      {"https://api.cloud.invalid", "http://127.0.0.1:1/p"},
  };
  for (auto [base, url] : refused) {
    auto answer = CloudClient(base).put_part(PartUrl{url, "PUT", {}, 2}, folder / "m.mp4", 0, 1, watch);
    ASSERT_FALSE(answer.has_value());
    // The code tells this refusal from a failed connection, which would be Transient.
    EXPECT_EQ(
        answer.error(),
        CloudError::rejected("unsafe_address", "The cloud signed part 2 with an address this version won't send to."));
  }
}

TEST(CloudClientTest, RedirectsAreNotFollowed) {
  // Would answer with a valid empty list, so a followed redirect would show up as a success.
  ScriptedHttpServer elsewhere(
      [](const ScriptedHttpServer::Request&, ScriptedHttpServer::Connection& c) { c.reply(200, R"({"items":[]})"); });
  OneAnswer fake;
  fake.status = 307;
  fake.headers = "Location: " + elsewhere.url("/v1/videos") + "\r\n";
  auto list = fake.client.list("tok");
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), CloudError::rejected("", "The cloud said no (HTTP 307)."));
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(CloudClientTest, UnreachableAndSwitchedOff) {
  CloudClient nobody("http://127.0.0.1:1");
  EXPECT_EQ(nobody.list("t").error(), CloudError::transient("Couldn't reach Nimbrello's cloud."));

  testing_support::ScratchFolder folder("cloud-privacy");
  std::ofstream(folder / "m.mp4") << "01";
  // Comes before set, so that the switch is changed in a scratch file.
  online::follow_file(folder / "privacy.json");
  ASSERT_TRUE(online::set(online::Online::cloud_link, false).has_value());
  testing::FakeCloud fake;
  CloudClient client(fake.base());
  net::DownloadWatch watch;
  const CloudError off{CloudError::Off{"Cloud Link is off in Privacy settings."}};
  EXPECT_EQ(client.list("t").error(), off);
  EXPECT_EQ(client.status("t", "u").error(), off);
  EXPECT_EQ(client.create("t", NewUpload{}, "k").error(), off);
  EXPECT_EQ(client.put_part(PartUrl{fake.base() + "/store/1", "PUT", {}, 1}, folder / "m.mp4", 0, 2, watch).error(),
            off);
  // Zero connections shows that the switch is checked before anything is opened, for part uploads
  // too.
  EXPECT_EQ(fake.connections(), 0u);
  ASSERT_TRUE(online::set(online::Online::cloud_link, true).has_value());
  // The same client works again, so the switch is read on each call and not kept from
  // construction.
  EXPECT_TRUE(client.list("t").has_value());
}

}  // namespace
}  // namespace corvelin::app::cloud_link
