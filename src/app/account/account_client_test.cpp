#include "app/account/account_client.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/account/testing/fake_account.h"
#include "core/online/privacy_switches.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::account {
namespace {

using testing::FakeAccount;

TEST(AccountApiErrorTest, ClassifiesFailedAnswers) {
  struct Case {
    int status;
    std::string body;
    ApiError expected;
  };
  const Case cases[] = {
      {428, "", ApiError::pending()},
      {410, "", ApiError::expired()},
      {401, "", ApiError::revoked()},
      {401, R"({"error":{"code":"authorization_pending"}})", ApiError::pending()},
      {410, R"({"error":{"code":"unauthenticated"}})", ApiError::expired()},
      {400, R"({"error":{"code":"gone"}})", ApiError::expired()},
      {400, R"({"error":{"code":"Gone"}})", ApiError::refused("The server said no (HTTP 400).")},
      {500, R"({"error":{"message":"  "}})", ApiError::refused("The server said no (HTTP 500).")},
      {500, R"({"error":{"message":"Try later"}})", ApiError::refused("Try later")},
      {500, R"({"error":{"message":" Try later "}})", ApiError::refused(" Try later ")},
      {403, R"({"error":{"code":7,"message":null}})", ApiError::refused("The server said no (HTTP 403).")},
      {502, "<html>Bad gateway</html>", ApiError::refused("The server said no (HTTP 502).")},
      {400, R"({"error":"flat"})", ApiError::refused("The server said no (HTTP 400).")},
      {400, R"([1,2])", ApiError::refused("The server said no (HTTP 400).")},
  };
  for (const Case& c : cases) EXPECT_EQ(ApiError::from_answer(c.status, c.body), c.expected) << c.status << c.body;
  EXPECT_EQ(ApiError::revoked().message(),
            "You were signed out: this computer's sign-in was revoked or has expired. Sign in again to reconnect.");
  EXPECT_EQ(ApiError::pending().message(), "Waiting for the browser.");
}

TEST(AccountClientTest, ReadsAnswersAndRefusesEveryWrongShape) {
  auto connect = read_connect(R"({"connectId":"c","verifyUrl":"https://x","expiresAt":5})");
  ASSERT_TRUE(connect.has_value());
  EXPECT_EQ(connect->poll_after_sec, 3) << "an absent interval is 3 s";
  EXPECT_EQ(connect->expires_at, 5);

  auto exchanged = read_exchange(R"({"token":" t ","user":{"id":"u"},"account":{"id":"a","displayName":"T"}})");
  ASSERT_TRUE(exchanged.has_value());
  EXPECT_EQ(exchanged->token, " t ") << "kept as sent";
  EXPECT_EQ(exchanged->profile, (Profile{"u", "", "", "a", "T"}));

  const char* bad_connects[] = {
      R"({"verifyUrl":"https://x","expiresAt":5})",
      R"({"connectId":"c","verifyUrl":"https://x"})",
      R"({"connectId":"c","verifyUrl":"https://x","expiresAt":"soon"})",
      R"({"connectId":"c","verifyUrl":"https://x","expiresAt":5,"pollAfterSec":"3"})",
      "not json",
      "[]",
      "",
  };
  for (const char* body : bad_connects) EXPECT_EQ(read_connect(body).error(), ApiError::unreadable()) << body;

  const char* bad_exchanges[] = {
      R"({"token":"   ","user":{"id":"u"},"account":{"id":"a"}})",
      R"({"token":7,"user":{"id":"u"},"account":{"id":"a"}})",
      R"({"user":{"id":"u"},"account":{"id":"a"}})",
      R"({"token":"t","account":{"id":"a"}})",
      R"({"token":"t","user":"u","account":{"id":"a"}})",
      "{",
  };
  for (const char* body : bad_exchanges) EXPECT_EQ(read_exchange(body).error(), ApiError::unreadable()) << body;
  EXPECT_EQ(read_profile(R"({"user":{"id":"u","email":5},"account":{"id":"a"}})").error(), ApiError::unreadable());
}

TEST(AccountClientTest, BuildsTheThreeRequests) {
  const Client client("http://127.0.0.1:9///");
  EXPECT_EQ(client.base(), "http://127.0.0.1:9");
  EXPECT_EQ(Client("///").base(), "");

  const auto connect = client.connect_request("Ada's laptop", "0.1.0");
  EXPECT_EQ(connect.url, "http://127.0.0.1:9/v1/device/connect");
  EXPECT_EQ(connect.http_method, "POST");
  EXPECT_EQ(connect.timeout_interval, 20);
  EXPECT_EQ(connect.http_body,
            R"({"appVersion":"0.1.0","client":"nimbrello","deviceName":"Ada's laptop","platform":"linux"})");
  EXPECT_EQ(net::header_value(connect.headers, "Content-Type"), "application/json");
  EXPECT_EQ(net::header_value(connect.headers, "Authorization"), std::nullopt);

  EXPECT_EQ(client.exchange_request("ab.c d").url, "http://127.0.0.1:9/v1/device/connect/ab%2Ec%20d/exchange");
  EXPECT_EQ(client.exchange_request("A-z_9").url, "http://127.0.0.1:9/v1/device/connect/A-z_9/exchange");
  EXPECT_TRUE(client.exchange_request("x").headers.empty()) << "no credential on the exchange";

  const auto me = client.me_request("tok");
  EXPECT_EQ(me.url, "http://127.0.0.1:9/v1/me");
  EXPECT_EQ(me.http_method, "GET");
  EXPECT_EQ(net::header_value(me.headers, "Authorization"), "Bearer tok");
  EXPECT_FALSE(me.follow_redirects) << "the token reaches this service only";
}

TEST(AccountClientTest, TalksToTheServiceAndReportsWhatFails) {
  FakeAccount fake;
  const Client client(fake.base() + "/");
  auto connect = client.connect("box", "0.1.0");
  ASSERT_TRUE(connect.has_value()) << connect.error().message();
  EXPECT_EQ(connect->connect_id, "c-1");
  EXPECT_EQ(client.exchange("c-1").error(), ApiError::pending());
  fake.approve("secret-token");
  auto exchanged = client.exchange("c-1");
  ASSERT_TRUE(exchanged.has_value());
  EXPECT_EQ(exchanged->token, "secret-token");
  EXPECT_EQ(client.me("secret-token")->name, "Ada");
  EXPECT_EQ(client.me("other").error(), ApiError::revoked());
  fake.answer_me(200, "{}");
  EXPECT_EQ(client.me("secret-token").error(), ApiError::unreadable());

  EXPECT_EQ(Client("http://127.0.0.1:1").connect("box", "0.1.0").error(),
            ApiError::unreachable("Couldn't reach Nimbrello."));
}

TEST(AccountClientTest, SendsNothingWhenAccountChecksAreOff) {
  testing_support::ScratchFolder folder("account-privacy");
  online::follow_file(folder / "privacy.json");
  ASSERT_TRUE(online::set(online::Online::account, false).has_value());
  FakeAccount fake;
  const Client client(fake.base());
  const ApiError off =
      ApiError::unreachable("Account checks are off in Privacy settings. You're still signed in; it shows as Offline.");
  EXPECT_EQ(client.connect("box", "0.1.0").error(), off);
  EXPECT_EQ(client.exchange("c-1").error(), off);
  EXPECT_EQ(client.me("t").error(), off);
  EXPECT_TRUE(fake.requests().empty());
  ASSERT_TRUE(online::set(online::Online::account, true).has_value());
  // The switches stay as last read once the folder is gone; later tests start from the defaults.
  online::follow_file(folder / "gone" / "privacy.json");
}

}  // namespace
}  // namespace corvelin::app::account
