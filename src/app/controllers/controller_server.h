#pragma once
// The controllers server as its owner (the editor) holds it: start and shutdown, the state and script it
// publishes, the token and pairing code, and the clients and counters it shows. Events arrive through `events`,
// drained without waiting; the doorbell in `shared` is rung after each. Dropping the server shuts it down.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controllers/bonjour.h"
#include "app/controllers/server_shared.h"
#include "core/result.h"

namespace corvelin::app::controllers::server {

// The pairing code on offer with its whole seconds left.
struct CodeOnOffer {
  admission::ActiveCode code;
  std::uint64_t seconds_left = 0;
  friend bool operator==(const CodeOnOffer&, const CodeOnOffer&) = default;
};

class ControllerServer {
 public:
  // Makes the shared state and listens (on the network when options.allow_lan); then starts the tick thread,
  // which resends the state ten times a second when its key changed. Fails with the listen's text, or "The
  // controllers server couldn't start a thread: {}." when the system refuses a thread.
  static Result<std::unique_ptr<ControllerServer>, std::string> start(
      ServerOptions options, Shared::Clock clock = std::chrono::steady_clock::now);

  ~ControllerServer();
  ControllerServer(const ControllerServer&) = delete;
  ControllerServer& operator=(const ControllerServer&) = delete;

  // Binds (on every interface when `lan` and not loopback only) on the port of the last listen, else `port`, and
  // starts accepting; advertises the service while listening on every interface. Fails with "Port {} is in use by
  // another app (Scrivala?). Quit it, then try again." or "Couldn't listen on port {}: {}". (listener.cpp)
  Result<void, std::string> listen_now(bool lan);
  // Stops accepting and withdraws the advertisement; connected clients stay, and `bound` still names the
  // addresses of the last listen.
  void stop_listening();
  // Stops listening, drops every client and ends the tick thread; a second call does nothing.
  void shutdown();

  // Keeps a copy as the state to send; sends nothing.
  void set_state(const wire::StateData& state);
  void set_script(std::optional<wire::ScriptData> script);
  void broadcast_script_loaded(const wire::ScriptData& script);
  // A different token than a set one disconnects every client, so each must authenticate again.
  void set_token(std::string token);
  std::optional<CodeOnOffer> pairing_code() const;
  // A new code, replacing any earlier one with its tries.
  std::string regenerate_pairing_code();
  // Every connected client, admitted or not, by ascending id.
  std::vector<ClientInfo> clients() const;
  Stats stats() const;

  ChannelReceiver<ServerEvent> events;
  std::vector<SocketAddress> bound;  // the listeners' own addresses, in bind order
  std::vector<std::thread> accept_threads;
  BonjourMode bonjour;
  std::shared_ptr<bonjour::Advertiser> advertiser;  // none until the first advertisement: the system's
  std::unique_ptr<bonjour::Advertisement> advertisement;
  std::shared_ptr<Shared> shared;
  std::optional<std::thread> ticker;
  std::uint16_t port = 0;  // the owner may change it before listening again
  bool loopback_only = false;

 private:
  ControllerServer(ChannelReceiver<ServerEvent> events, std::shared_ptr<Shared> shared, const ServerOptions& options);
};

}  // namespace corvelin::app::controllers::server
