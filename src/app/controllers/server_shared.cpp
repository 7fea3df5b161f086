/*
 * Moves clients, messages and events between the threads of the controllers server. A connection
 * is enrolled in the table, may be admitted, and leaves by being forgotten, turned away or
 * dropped; what is sent to it goes into its queue, and its writer is rung. A client being removed
 * is moved out under the table's lock, then shut down and reported after the lock is released.
 * State goes out at once or by the tick, and both paths store the same last key, so the tick
 * doesn't repeat what was just sent.
 */
#include "app/controllers/server_shared.h"

#include <sys/socket.h>

#include <algorithm>

#include "app/controllers/ws_frame.h"

namespace corvelin::app::controllers::server {

namespace {

constexpr std::string_view kFellBehind = "A remote that couldn't keep up was dropped.";

}  // namespace

Outgoing::SharedText Outgoing::SharedText::of(std::string_view text) {
  auto frame = std::make_shared<const std::string>(ws::frame_bytes(true, ws::opcode::kText, text));
  // Taken before the frame is moved from: a 7-byte frame around a 5-byte text leaves a 2-byte
  // header.
  const std::size_t header = frame->size() - text.size();
  return {std::move(frame), header};
}

BroadcastKey BroadcastKey::of(const wire::StateData& state) {
  return {state.scroll_offset, state.is_playing,        state.is_recording, state.is_recording_paused,
          state.current_take,  state.recording_elapsed, state.armed_modes};
}

bool Doorbell::wait(double seconds) {
  std::unique_lock lock(mutex_);
  // Zero or less only polls. The cap of 1e6 seconds, about 11.6 days, keeps the conversion to
  // clock ticks from overflowing, and the predicate returns at once for a ring that came before
  // the wait.
  if (seconds > 0)
    rang_.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 1e6)), [this] { return rung_; });
  // Several rings before one wait count as one, so a wake-up can stand for more than one event.
  return std::exchange(rung_, false);
}

void Doorbell::ring() {
  {
    std::lock_guard lock(mutex_);
    rung_ = true;
  }
  rang_.notify_all();
}

Shared::Shared(ChannelSender<ServerEvent> events_end, std::shared_ptr<Doorbell> bell, const ServerOptions& options,
               Clock clock)
    : started(clock()),
      doorbell(std::move(bell)),
      token(options.token),
      events(std::move(events_end)),
      loopback_needs_auth(options.loopback_needs_auth),
      lan_allowed(options.allow_lan),
      clock_(std::move(clock)) {}

double Shared::seconds_since_start() const { return std::chrono::duration<double>(now() - started).count(); }

std::uint64_t Shared::enrol(Client client) {
  const std::uint64_t id = next_id.fetch_add(1);
  std::lock_guard lock(clients.mutex);
  clients.value.emplace(id, std::move(client));
  return id;
}

std::vector<std::uint64_t> Shared::admitted_ids() const {
  std::vector<std::uint64_t> ids;
  std::lock_guard lock(clients.mutex);
  for (const auto& [id, client] : clients.value)
    if (client.admitted) ids.push_back(id);
  return ids;
}

void Shared::end_queue(std::uint64_t id, Client& client) {
  client.writer.close();
  writers.ring(id);
}

// The shutdown has to come first: it ends the connection for every descriptor of the socket, while
// closing this duplicate alone would leave the connection open.
void Shared::disconnect(std::uint64_t id, Client& client) {
  ::shutdown(client.stream.get(), SHUT_RDWR);
  end_queue(id, client);
  client.stream = FileDescriptor(-1);
}

// Needs the client already out of the table and the table's lock released, as it takes the locks
// of the stats and events. Left goes out here even if the client was never admitted.
void Shared::dropped_behind(std::uint64_t id, Client& client) {
  disconnect(id, client);
  {
    std::lock_guard lock(stats.mutex);
    ++stats.value.dropped;
  }
  event({ServerEvent::Note{std::string(kFellBehind)}});
  event({ServerEvent::Left{id}});
}

bool Shared::send(std::uint64_t id, Outgoing message) {
  std::optional<Client> dropped;
  {
    std::lock_guard lock(clients.mutex);
    const auto found = clients.value.find(id);
    if (found == clients.value.end()) return false;
    switch (found->second.writer.try_send(std::move(message))) {
      case Sent::queued: writers.ring(id); return true;
      case Sent::receiver_gone: return false;
      case Sent::full:
        // Moved out so that the client outlives its table entry until the lock is released.
        dropped = std::move(found->second);
        clients.value.erase(found);
        break;
    }
  }
  dropped_behind(id, *dropped);
  return false;
}

void Shared::broadcast(std::string_view text) {
  const Outgoing::SharedText frame = Outgoing::SharedText::of(text);
  std::vector<std::pair<std::uint64_t, Client>> dropped;
  std::vector<std::uint64_t> queued;
  {
    std::lock_guard lock(clients.mutex);
    // Erasing returns the next position, so only the paths that keep a client step forward
    // themselves.
    for (auto found = clients.value.begin(); found != clients.value.end();) {
      if (!found->second.admitted) {
        ++found;
        continue;
      }
      if (found->second.writer.try_send({frame}) == Sent::full) {
        dropped.emplace_back(found->first, std::move(found->second));
        found = clients.value.erase(found);
        continue;
      }
      queued.push_back(found->first);
      ++found;
    }
  }
  writers.ring(queued);
  for (auto& [id, client] : dropped) dropped_behind(id, client);
}

void Shared::broadcast_state() {
  std::optional<wire::StateData> current;
  {
    std::lock_guard lock(state.mutex);
    current = state.value;
  }
  if (!current) return;
  {
    std::lock_guard lock(last_key.mutex);
    // Stored before the message is made, so a state that can't be written still counts as seen and
    // the tick leaves it alone until its key changes.
    last_key.value = BroadcastKey::of(*current);
  }
  const std::optional<std::string> message = wire::state_message(*current);
  if (!message) return;
  if (!admitted_ids().empty()) {
    std::lock_guard lock(stats.mutex);
    ++stats.value.states;
  }
  broadcast(*message);
}

void Shared::tick() {
  if (admitted_ids().empty()) return;  // the key stays: the first admission sends the state in full anyway
  std::optional<wire::StateData> current;
  {
    std::lock_guard lock(state.mutex);
    current = state.value;
  }
  if (!current) return;
  {
    BroadcastKey key = BroadcastKey::of(*current);
    std::lock_guard lock(last_key.mutex);
    // With 10 as the last offset, a state that differs only in speed stops here, while an offset
    // of 11 goes on.
    if (last_key.value == key) return;
    last_key.value = std::move(key);
  }
  const std::optional<std::string> message = wire::state_message(*current);
  if (!message) return;
  {
    std::lock_guard lock(stats.mutex);
    ++stats.value.ticks;
  }
  broadcast(*message);
}

bool Shared::admit(std::uint64_t id) {
  std::optional<Client> turned_away;
  {
    std::lock_guard lock(clients.mutex);
    const auto found = clients.value.find(id);
    if (found == clients.value.end()) return false;
    if (found->second.admitted) return true;
    // A client without a slot is admitted without asking the caps.
    if (found->second.slot && !found->second.slot->admitted()) {
      turned_away = std::move(found->second);
      clients.value.erase(found);
    } else {
      found->second.admitted = true;
    }
  }
  if (turned_away) {
    {
      std::lock_guard lock(stats.mutex);
      ++stats.value.rejected;
      stats.value.last_refusal = std::string(kTooManyConnections);
    }
    disconnect(id, *turned_away);
    return false;
  }
  {
    std::lock_guard lock(stats.mutex);
    ++stats.value.admitted;
  }
  event({ServerEvent::Joined{id}});
  // The newcomer is already marked admitted, so this reaches it too, ahead of the script.
  broadcast_state();
  // Held while queueing, which never blocks, so the script cannot change between reading and sending it.
  std::lock_guard lock(script.mutex);
  if (script.value) send(id, {Outgoing::Text{wire::script_loaded_message(*script.value)}});
  return true;
}

std::optional<Client> Shared::forget(std::uint64_t id) {
  std::optional<Client> gone;
  {
    std::lock_guard lock(clients.mutex);
    const auto found = clients.value.find(id);
    if (found == clients.value.end()) return std::nullopt;
    gone = std::move(found->second);
    clients.value.erase(found);
  }
  if (gone->admitted) event({ServerEvent::Left{id}});
  return gone;
}

void Shared::drop_all() {
  // The ids are gathered first because forget takes the same lock, which is not recursive, and
  // erases the entry.
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard lock(clients.mutex);
    for (const auto& [id, client] : clients.value) ids.push_back(id);
  }
  for (const std::uint64_t id : ids)
    if (std::optional<Client> client = forget(id)) disconnect(id, *client);
  std::lock_guard lock(last_key.mutex);
  last_key.value.reset();
}

void Shared::event(ServerEvent happened) {
  {
    std::lock_guard lock(events.mutex);
    events.value.send(std::move(happened));  // dropped when the owner's end is gone
  }
  doorbell->ring();
}

bool ServerHandle::send(std::uint64_t id, std::string text) {
  return shared_->send(id, {Outgoing::Text{std::move(text)}});
}

bool ServerHandle::send_preview(std::uint64_t id, std::string text, const std::shared_ptr<SendFlag>& flag) {
  // Testing and setting in one step lets only one of two simultaneous callers through. The one
  // turned away leaves the flag set, since it belongs to the preview in flight.
  if (flag->busy.exchange(true)) {
    flag->skipped.fetch_add(1);
    return false;
  }
  const bool queued = shared_->send(id, {Outgoing::Preview{std::move(text), flag}});
  // No writer will get this preview to clear the flag, and later ones would be skipped.
  if (!queued) flag->busy.store(false);
  return queued;
}

}  // namespace corvelin::app::controllers::server
