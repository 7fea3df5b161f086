#pragma once
// A loopback stand-in for the account service: a connect request gets a scripted answer, the exchange
// answers "pending" until the sign-in is approved, and the profile is served to the approved token only.
// Exchange answers can be held until released, so a test can act while one is in flight.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::account::testing {

class FakeAccount {
 public:
  FakeAccount();
  ~FakeAccount();

  std::string base() const { return server_.url(""); }

  // The next answers of each request (status, body); each is kept until set again.
  void answer_connect(int status, std::string body);
  void answer_exchange(int status, std::string body);
  void answer_me(int status, std::string body);
  // The exchange then gives this token with the profile of "ada@example.com", and /v1/me takes the token.
  void approve(std::string token, std::string name = "Ada");

  // Exchange requests wait (without an answer) until `release`.
  void hold_exchanges();
  void release_exchanges();
  // How many exchange requests are waiting now.
  int held() const;

  // Requests of exactly this path, and exchange requests of any attempt.
  int count(std::string_view path) const;
  int exchanges() const;
  std::vector<net::ScriptedHttpServer::Request> requests() const { return server_.requests(); }

  // A connect answer with that id, the verify page "https://sign-in.invalid/{id}" and the timing fields.
  static std::string connect_body(std::string_view id, double expires_at_ms, double poll_after_sec);
  static std::string profile_body(std::string_view name, std::string_view email = "ada@example.com");

 private:
  void answer(const net::ScriptedHttpServer::Request& request, net::ScriptedHttpServer::Connection& connection);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::pair<int, std::string> connect_;
  std::pair<int, std::string> exchange_;
  std::pair<int, std::string> me_;
  std::string token_;
  bool holding_ = false;
  bool stopping_ = false;
  int held_ = 0;
  net::ScriptedHttpServer server_;
};

}  // namespace corvelin::app::account::testing
