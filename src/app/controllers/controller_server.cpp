/*
 * Manages the controllers server's lifetime and passes the owner's data to its threads. start
 * builds one Shared block, listens, then starts the tick thread; the accept threads and the tick
 * thread hold that same block by shared pointer. State, script, token, clients and stats each have
 * their own mutex there, so the owner's calls can run alongside those threads. The destructor runs
 * shutdown too, which covers a start that fails halfway.
 */
#include "app/controllers/controller_server.h"

#include <system_error>

#include <fmt/format.h>

namespace corvelin::app::controllers::server {

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);
// The tick thread looks at `stopping` at least this often.
constexpr auto kLongestNap = std::chrono::milliseconds(20);

void tick_loop(const std::shared_ptr<Shared>& shared) {
  using std::chrono::steady_clock;
  auto next = steady_clock::now() + kTickInterval;
  while (!shared->stopping.load()) {
    const auto now = steady_clock::now();
    if (now < next) {
      std::this_thread::sleep_for(std::min<steady_clock::duration>(next - now, kLongestNap));
      continue;
    }
    // Counted from the due time rather than from now, so small delays don't add up. A tick due at
    // 1000 ms and seen at 1030 puts the next at 1100; seen at 1350, 1100 has already passed and
    // the next becomes 1450.
    next += kTickInterval;
    if (next <= now) next = now + kTickInterval;  // no burst of catch-up ticks after a stall
    shared->tick();
  }
}

}  // namespace

ControllerServer::ControllerServer(ChannelReceiver<ServerEvent> events_end, std::shared_ptr<Shared> state,
                                   const ServerOptions& options)
    : events(std::move(events_end)),
      bonjour(options.bonjour),
      advertiser(options.advertiser),
      shared(std::move(state)),
      port(options.port),
      loopback_only(options.loopback_only) {}

Result<std::unique_ptr<ControllerServer>, std::string> ControllerServer::start(ServerOptions options,
                                                                               Shared::Clock clock) {
  auto [sender, receiver] = make_unbounded_channel<ServerEvent>();
  auto shared = std::make_shared<Shared>(std::move(sender), std::make_shared<Doorbell>(), options, std::move(clock));
  // Owned from here on, so either early return below destroys the server and its destructor stops
  // whatever already runs.
  std::unique_ptr<ControllerServer> server(new ControllerServer(std::move(receiver), shared, options));
  if (auto listening = server->listen_now(options.allow_lan); !listening) return unexpected(listening.error());
  try {
    server->ticker.emplace(tick_loop, shared);
  } catch (const std::system_error& error) {
    return unexpected(fmt::format("The controllers server couldn't start a thread: {}.", error.code().message()));
  }
  return server;
}

ControllerServer::~ControllerServer() { shutdown(); }

void ControllerServer::shutdown() {
  // The exchange lets only the first caller through and also ends the tick loop, so it must come
  // before the join below.
  if (shared->stopping.exchange(true)) return;
  // This joins the accept threads, so no further connection is accepted once the clients are
  // dropped.
  stop_listening();
  shared->drop_all();
  if (ticker) {
    ticker->join();
    ticker.reset();
  }
}

void ControllerServer::set_state(const wire::StateData& state) {
  std::lock_guard lock(shared->state.mutex);
  shared->state.value = state;
}

void ControllerServer::set_script(std::optional<wire::ScriptData> script) {
  std::lock_guard lock(shared->script.mutex);
  shared->script.value = std::move(script);
}

void ControllerServer::broadcast_script_loaded(const wire::ScriptData& script) {
  shared->broadcast(wire::script_loaded_message(script));
}

void ControllerServer::set_token(std::string token) {
  std::string previous;
  {
    std::lock_guard lock(shared->token.mutex);
    previous = std::exchange(shared->token.value, std::move(token));
    // Setting a first token, or the same one again, disconnects nobody.
    if (previous.empty() || previous == shared->token.value) return;
  }
  shared->drop_all();
}

std::vector<ClientInfo> ControllerServer::clients() const {
  const auto now = shared->now();
  std::vector<ClientInfo> out;
  std::lock_guard lock(shared->clients.mutex);
  out.reserve(shared->clients.value.size());
  for (const auto& [id, client] : shared->clients.value)
    out.push_back({id, client.origin, client.user_agent, now - client.connected_at, client.peer, client.local,
                   client.admitted, client.paired});
  return out;
}

Stats ControllerServer::stats() const {
  std::lock_guard lock(shared->stats.mutex);
  return shared->stats.value;
}

}  // namespace corvelin::app::controllers::server
