#pragma once
// The loopback HTTP/1.1 server of one open project: one door thread that accepts every connection and
// reads every head (head_door.h), a bearer token checked on the head of every request, and one thread per
// connection let in (kept a few seconds afterwards to take the next connection) for the routes to the engine
// service, the edit-batch schema, the watch stream and the application's agent prompt. A request without the
// token is answered at the door from its head alone (the health check, or the refusal) and its body is never
// read; it never holds a connection slot, so callers without the token cannot crowd out those with it. A
// caller with the token beyond the cap is answered "busy".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "api/errors/service_error.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

class EngineHTTPServer {
 public:
  using AgentPrompt = std::function<JSONValue(const JSONValue&)>;

  // Connections let in with the token (watch streams included).
  static constexpr std::size_t max_connections = 64;
  // Connections still sending their head: cut without a reply once they have taken this long, or when this
  // many newer ones are waiting.
  static constexpr double head_allowance_seconds = 3;
  static constexpr std::size_t max_waiting_heads = 256;
  static constexpr std::size_t max_watch_streams = 16;
  static constexpr double send_timeout_seconds = 30;

  // With the given token, or a new one (which can fail when the system has no random bytes to give).
  static Result<std::unique_ptr<EngineHTTPServer>, ServiceError> create(std::shared_ptr<EngineService> service,
                                                                        std::optional<std::string> token = {});
  EngineHTTPServer(const EngineHTTPServer&) = delete;
  EngineHTTPServer& operator=(const EngineHTTPServer&) = delete;
  // Stops without waiting for answers in progress.
  ~EngineHTTPServer();

  // Binds 127.0.0.1 (port 0: the system's choice) and starts accepting; the bound port.
  Result<std::uint16_t, ServiceError> start(std::uint16_t port);
  const std::string& token() const;
  std::uint16_t port() const;
  void set_on_agent_prompt(AgentPrompt callback);
  void set_keep_alive(double seconds);
  // Whether any connection is answering a request (watch streams do not count).
  bool is_answering() const;
  // Stops accepting, lets answers in progress finish for up to `seconds`, then cuts every connection.
  void stop_finishing(double seconds);

  struct Shared;

 private:
  EngineHTTPServer() = default;

  std::shared_ptr<Shared> shared_;
  mutable std::mutex mutex_;
  std::uint16_t port_ = 0;
  std::optional<std::thread> accept_thread_;
};

}  // namespace corvelin
