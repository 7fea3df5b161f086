#pragma once
// The state every thread of the controllers server shares: the table of connected clients with one bounded
// outgoing queue each, the published state and script, the token and the pairing code, the counters, and the
// events for the owner with the doorbell rung after each. Each member sits behind its own mutex (or is an atomic);
// locks are held briefly and never across socket I/O. Where two are nested, `script` comes before `clients`,
// `stats` and `events`; `clients` is released before `stats`, `events` or the doorbell is taken, and `events`
// before the doorbell. The caps' own lock may be taken inside `clients`, never the other way round. A send never
// waits: a client whose queue is full is dropped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/controllers/admission.h"
#include "app/controllers/connection_caps.h"
#include "app/controllers/socket_address.h"
#include "app/controllers/wire_commands.h"
#include "app/controllers/wire_messages.h"
#include "app/controllers/writers.h"
#include "core/files/file_descriptor.h"
#include "core/unbounded_channel.h"
#include "record/feedback/annotation_messages.h"

namespace corvelin::app::controllers::bonjour {
class Advertiser;
}

namespace corvelin::app::controllers::server {

// Messages a client's queue holds before the client counts as unable to keep up.
inline constexpr std::size_t kQueueRoom = 256;

struct BonjourMode {
  struct Off {
    friend bool operator==(const Off&, const Off&) = default;
  };
  // The standard service type on every interface.
  struct Standard {
    friend bool operator==(const Standard&, const Standard&) = default;
  };
  // Another service type, on this computer only.
  struct Custom {
    std::string service_type;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  std::variant<Off, Standard, Custom> value;
  friend bool operator==(const BonjourMode&, const BonjourMode&) = default;
};

struct ServerOptions {
  std::string token;  // empty: none is set
  BonjourMode bonjour;
  std::uint16_t port = 0;  // 0: the system picks one
  bool allow_lan = false;
  bool loopback_only = false;
  // A loopback peer must authenticate like a network peer (the application passes false).
  bool loopback_needs_auth = false;
  // How the service is advertised on the network; none: through the system's daemon.
  std::shared_ptr<bonjour::Advertiser> advertiser;
};

// Shared by the annotation host and a client's writer: at most one preview is in flight per client.
struct SendFlag {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> skipped{0};
  std::atomic<bool> busy{false};
};

// One queued message of a client.
struct Outgoing {
  struct Text {
    std::string text;
  };
  // A text frame made once and shared by every queue a broadcast puts it in.
  struct SharedText {
    std::shared_ptr<const std::string> frame;  // the frame's header, then the text
    std::size_t header = 0;

    static SharedText of(std::string_view text);
    std::string_view text() const { return std::string_view(*frame).substr(header); }
  };
  struct Preview {
    std::string text;
    std::shared_ptr<SendFlag> flag;
  };
  struct Pong {
    std::string payload;
  };
  // The connection ends after it.
  struct Close {
    std::uint16_t code = 0;
    std::string reason;
  };

  std::variant<Text, SharedText, Preview, Pong, Close> value;
};

// One accepted connection.
struct Client {
  ChannelSender<Outgoing> writer;
  std::optional<std::string> origin;
  std::optional<std::string> user_agent;
  std::chrono::steady_clock::time_point connected_at;
  SocketAddress peer;
  FileDescriptor stream;  // a duplicate of the connection's socket, for shutting it down from here
  bool local = false;
  bool admitted = false;
  bool paired = false;
  // The connection's place under the caps, which its reader holds for as long as the client is in the table;
  // none for a client enrolled without one.
  ConnectionSlot* slot = nullptr;
};

// A client as the card and the dump show it.
struct ClientInfo {
  std::uint64_t id = 0;
  std::optional<std::string> origin;
  std::optional<std::string> user_agent;
  std::chrono::steady_clock::duration connected_for{};
  SocketAddress peer;
  bool local = false;
  bool admitted = false;
  bool paired = false;
};

// What the server tells its owner.
struct ServerEvent {
  struct Command {
    std::uint64_t client = 0;
    wire::Command command;
  };
  struct Joined {
    std::uint64_t client = 0;
  };
  // An admitted client went away, or any client was dropped for falling behind.
  struct Left {
    std::uint64_t client = 0;
  };
  struct AnnotationSnapshot {
    std::uint64_t client = 0;
    std::unique_ptr<::corvelin::record::feedback::AnnotationSnapshotMessage> message;
  };
  struct AnnotationDelta {
    std::uint64_t client = 0;
    std::unique_ptr<::corvelin::record::feedback::AnnotationDeltaMessage> message;
  };
  // The server made a connection token because none was set: the owner keeps it in the key store.
  struct TokenMinted {
    std::string token;
  };
  // A sentence for the person.
  struct Note {
    std::string text;
  };

  std::variant<Command, Joined, Left, AnnotationSnapshot, AnnotationDelta, TokenMinted, Note> value;
};

struct Stats {
  std::optional<std::string> last_command;
  std::optional<std::string> last_refusal;
  std::uint64_t accepted = 0;
  std::uint64_t admitted = 0;
  std::uint64_t rejected = 0;
  std::uint64_t paired = 0;
  std::uint64_t commands = 0;
  std::uint64_t ticks = 0;   // state broadcasts by the tick
  std::uint64_t states = 0;  // immediate state broadcasts while a client was admitted
  std::uint64_t dropped = 0;
  friend bool operator==(const Stats&, const Stats&) = default;
};

// The members of a state whose change makes the tick send it again: the scroll offset and the recording's
// progress, not the speed, chapter, count-down or script.
struct BroadcastKey {
  std::optional<double> scroll_offset;
  bool is_playing = false;
  std::optional<bool> is_recording;
  std::optional<bool> is_recording_paused;
  std::optional<std::int64_t> current_take;
  std::optional<double> recording_elapsed;
  std::optional<std::vector<std::string>> armed_modes;

  static BroadcastKey of(const wire::StateData& state);
  friend bool operator==(const BroadcastKey&, const BroadcastKey&) = default;
};

// Rung after every event, so the owner can handle events at once instead of at its next poll.
class Doorbell {
 public:
  // Blocks until rung or until the time-out has passed; whether it was rung, which is cleared.
  bool wait(double seconds);
  void ring();

 private:
  std::mutex mutex_;
  std::condition_variable rang_;
  bool rung_ = false;
};

template <class T>
struct Locked {
  Locked() = default;
  explicit Locked(T initial) : value(std::move(initial)) {}

  mutable std::mutex mutex;
  T value{};
};

class Shared {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  Shared(ChannelSender<ServerEvent> events, std::shared_ptr<Doorbell> doorbell, const ServerOptions& options,
         Clock clock = std::chrono::steady_clock::now);

  std::chrono::steady_clock::time_point now() const { return clock_(); }
  // Seconds since the server was made, with nanoseconds.
  double seconds_since_start() const;

  // Puts a new connection into the table under the next id (1, 2, 3, ..., never reused).
  std::uint64_t enrol(Client client);
  std::vector<std::uint64_t> admitted_ids() const;
  // Queues the message without waiting: false when the client is not in the table, its writer has ended, or its
  // queue was full (the client is then dropped, with a Note and Left).
  bool send(std::uint64_t id, Outgoing message);
  // The text to every admitted client, in ascending id order, its frame made once for all of them; the writers of
  // those clients are woken once.
  void broadcast(std::string_view text);
  // The stored state to every admitted client now, its key remembered.
  void broadcast_state();
  // The stored state to every admitted client when its key changed since the last broadcast.
  void tick();
  // Admits the client (once): Joined, the state to everyone, and the shown script to it. A client that finds
  // every place among the admitted taken is disconnected instead, counted as rejected ("too many
  // connections"), and false is returned.
  bool admit(std::uint64_t id);
  // Tells the client why with "auth_failed" and a close 1008, then takes it out of the table without Left.
  void reject(std::uint64_t id, admission::Refusal refusal);
  // Takes the client out of the table (Left when it was admitted); the caller shuts down what it gets.
  std::optional<Client> forget(std::uint64_t id);
  // Ends the client's queue and wakes its writer, which sends what is queued and then stops.
  void end_queue(std::uint64_t id, Client& client);
  // Disconnects every client and forgets the last broadcast key, so the next state goes out in full.
  void drop_all();
  void event(ServerEvent event);

  const std::chrono::steady_clock::time_point started;
  const std::shared_ptr<Doorbell> doorbell;
  Writers writers;
  Locked<std::map<std::uint64_t, Client>> clients;
  std::atomic<std::uint64_t> next_id{1};
  Locked<std::string> token;  // empty: none is set
  Locked<std::optional<admission::ActiveCode>> pairing;
  Locked<std::optional<wire::StateData>> state;
  Locked<std::optional<wire::ScriptData>> script;
  Locked<std::optional<BroadcastKey>> last_key;
  Locked<ChannelSender<ServerEvent>> events;
  Locked<Stats> stats;
  std::atomic<std::uint64_t> listen_generation{0};
  const std::shared_ptr<ConnectionCaps> caps = std::make_shared<ConnectionCaps>();
  const bool loopback_needs_auth;
  std::atomic<bool> lan_allowed;
  std::atomic<bool> stopping{false};

 private:
  // Shuts the connection down, ends its queue (waking its writer) and closes the record's socket.
  void disconnect(std::uint64_t id, Client& client);
  // Counts the client dropped for falling behind and tells the owner.
  void dropped_behind(std::uint64_t id, Client& client);

  Clock clock_;
};

// What the annotation host sends through: a handle on the shared state.
class ServerHandle {
 public:
  explicit ServerHandle(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  bool send(std::uint64_t id, std::string text);
  // Queues the picture unless one is still in flight for the flag (then it is counted as skipped).
  bool send_preview(std::uint64_t id, std::string text, const std::shared_ptr<SendFlag>& flag);

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvelin::app::controllers::server
