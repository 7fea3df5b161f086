#pragma once
// For tests only: the engine's loopback API started on an open session, and operations posted to it the way
// an agent posts them (a JSON body in, the parsed reply out; a failed call fails the test).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"

namespace corvelin::testing_support {

class LoopbackEngine {
 public:
  // Starts the host; `started()` says whether it listens and advertised itself in the lock file.
  LoopbackEngine(const std::shared_ptr<ProjectSession>& session, const std::filesystem::path& project_file) {
    auto started = EngineAPIHost::start(session, 0);
    if (!started) return;
    host_ = std::move(*started);
    const auto lock = read_lock(project_file);
    if (!lock || !lock->port || !lock->token) return;
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  LoopbackEngine(const LoopbackEngine&) = delete;
  LoopbackEngine& operator=(const LoopbackEngine&) = delete;
  ~LoopbackEngine() {
    if (host_) host_->stop(0.5);
  }

  bool started() const { return host_ && port_ != 0; }
  // The port and token as the lock file gives them to agents, and the server behind them.
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  EngineHTTPServer& server() { return host_->server(); }

  Json post(std::string_view operation, std::string_view body, double seconds = 60) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, seconds);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    if (!answer) return Json();
    auto parsed = parse(*answer);
    EXPECT_TRUE(parsed.has_value()) << *answer;
    return parsed ? *parsed : Json();
  }

 private:
  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

}  // namespace corvelin::testing_support
