/*
 * Plays the account service for tests on top of a scripted HTTP server. A test sets the stored
 * replies, and the server hands each request to `answer`, which picks a reply by method and path.
 * Both sides share the replies, the token and the hold flags under mutex_, and released_ wakes
 * exchanges that are being held. A sign-in runs from connect, through exchanges that stay pending
 * until `approve`, to /v1/me with the token.
 */
#include "app/account/testing/fake_account.h"

#include <fmt/format.h>

#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin::app::account::testing {

// server_ is the last member, so the state its handler uses is built before it and destroyed after
// it. Keep it last.
FakeAccount::FakeAccount()
    : connect_{200, connect_body("c-1", 0, 3)},
      exchange_{428, R"({"error":{"code":"authorization_pending","message":"Waiting"}})"},
      me_{401, R"({"error":{"code":"unauthenticated"}})"},
      server_([this](const net::ScriptedHttpServer::Request& r, net::ScriptedHttpServer::Connection& c) {
        answer(r, c);
      }) {}

// Runs before server_ is destroyed, so a handler still waiting in `answer` is let go instead of
// sleeping on a hold that nobody will release.
FakeAccount::~FakeAccount() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
}

std::string FakeAccount::connect_body(std::string_view id, double expires_at_ms, double poll_after_sec) {
  return to_compact(Json::from(ObjOut()
                                   .put("connectId", id)
                                   .put("verifyUrl", fmt::format("https://sign-in.invalid/{}", id))
                                   .put("expiresAt", expires_at_ms)
                                   .put("pollAfterSec", poll_after_sec)));
}

std::string FakeAccount::profile_body(std::string_view name, std::string_view email) {
  // Doubled braces are fmt's escape for a single one. The values go in unescaped, so they must not
  // contain quotes or backslashes.
  return fmt::format(
      R"({{"user":{{"id":"u-1","email":"{}","name":"{}"}},"account":{{"id":"a-1","displayName":"Team"}}}})", email,
      name);
}

void FakeAccount::answer_connect(int status, std::string body) {
  std::lock_guard hold(mutex_);
  connect_ = {status, std::move(body)};
}

void FakeAccount::answer_exchange(int status, std::string body) {
  std::lock_guard hold(mutex_);
  exchange_ = {status, std::move(body)};
}

void FakeAccount::answer_me(int status, std::string body) {
  std::lock_guard hold(mutex_);
  me_ = {status, std::move(body)};
}

// All three values change under one lock, so no request meets the new token with the old profile.
void FakeAccount::approve(std::string token, std::string name) {
  std::lock_guard hold(mutex_);
  // The exchange reply drops this text's opening brace and keeps its closing one: token "t" gives
  // {"token":"t","user":{…},"account":{…}}.
  const std::string profile = profile_body(name);
  // The profile's members beside the token at the top level.
  exchange_ = {200, fmt::format(R"({{"token":"{}",{})", token, profile.substr(1))};
  me_ = {200, profile};
  token_ = std::move(token);
}

void FakeAccount::hold_exchanges() {
  std::lock_guard hold(mutex_);
  holding_ = true;
}

void FakeAccount::release_exchanges() {
  {
    std::lock_guard hold(mutex_);
    holding_ = false;
  }
  released_.notify_all();
}

int FakeAccount::held() const {
  std::lock_guard hold(mutex_);
  return held_;
}

int FakeAccount::count(std::string_view path) const {
  int n = 0;
  for (const auto& request : server_.requests()) {
    if (request.target == path) ++n;
  }
  return n;
}

int FakeAccount::exchanges() const {
  int n = 0;
  for (const auto& request : server_.requests()) {
    const std::string_view target = request.target;
    // The slash after "connect" keeps the connect request itself out of the count.
    if (target.starts_with("/v1/device/connect/") && target.ends_with("/exchange")) ++n;
  }
  return n;
}

void FakeAccount::answer(const net::ScriptedHttpServer::Request& request,
                         net::ScriptedHttpServer::Connection& connection) {
  std::pair<int, std::string> reply{404, R"({"error":{"code":"not_found","message":"No such page."}})"};
  const std::string_view target = request.target;
  {
    std::unique_lock hold(mutex_);
    if (request.method == "POST" && target == "/v1/device/connect") {
      reply = connect_;
    } else if (request.method == "POST" && target.starts_with("/v1/device/connect/") && target.ends_with("/exchange")) {
      ++held_;
      // Waiting gives up the mutex, so the test can call `held` or `approve` meanwhile.
      released_.wait(hold, [this] { return !holding_ || stopping_; });
      --held_;
      // Read after the wait, so a held exchange gets the reply in force when it resumes: `approve`
      // during a hold turns 428 into 200.
      reply = exchange_;
    } else if (request.method == "GET" && target == "/v1/me") {
      reply = me_;
      const std::string expected = fmt::format("Bearer {}", token_);
      bool authorised = false;
      for (const auto& [name, value] : request.headers) {
        if (name == "Authorization" || name == "authorization") authorised = !token_.empty() && value == expected;
      }
      // Only a 200 depends on the token; a scripted failure goes out as set. Before `approve`
      // token_ is empty, so even a 200 from answer_me becomes 401.
      if (me_.first == 200 && !authorised) reply = {401, R"({"error":{"code":"unauthenticated"}})"};
    }
  }
  // Sent after the lock is dropped, so a slow write doesn't block the test's calls.
  connection.reply(reply.first, reply.second, "Content-Type: application/json\r\n");
}

}  // namespace corvelin::app::account::testing
