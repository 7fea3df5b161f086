/*
 * Plays the desktop portal on the session bus for tests. start() connects, registers the objects,
 * takes the portal's name and then runs a thread that serves the calls. The handlers answer from
 * the setup and record what they were asked in a shared State, whose mutex guards the records
 * because the test reads them from its own thread. Request methods get two answers, the request's
 * path and then a Response signal.
 */
#include "record/screen/testing/fake_portal.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

namespace corvelin::record::screen {

struct FakePortal::State {
  FakePortalSetup setup;
  sd_bus* bus = nullptr;
  sd_bus_slot* object = nullptr;
  sd_bus_slot* sessions = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::mutex mutex;
  std::vector<AskedSources> asked;
  int closed = 0;
  int remotes = 0;
  int tokens = 0;

  // The thread has to be joined before the slots and the bus are released, since it uses them
  // without a lock. When start() fails early there is no thread to join, and the bus may be null.
  ~State() {
    stop = true;
    if (thread.joinable()) thread.join();
    sd_bus_slot_unref(sessions);
    sd_bus_slot_unref(object);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

namespace {

using State = FakePortal::State;

// Turns the caller's bus name into a path element: ":1.42" becomes "1_42". A client can work out
// the same path from its own name and listen for the response before it calls.
std::string sender_part(sd_bus_message* m) {
  const char* sender = sd_bus_message_get_sender(m);
  std::string text = sender != nullptr && sender[0] == ':' ? sender + 1 : (sender != nullptr ? sender : "");
  for (char& c : text)
    if (c == '.') c = '_';
  return text;
}

// Reads an a{sv} of text and number options; other values are skipped.
struct Options {
  // Optional, so that a test can tell an option that was left out from one sent as empty or zero.
  std::optional<std::string> handle_token, session_handle_token, restore_token;
  std::optional<std::uint32_t> types, cursor_mode, persist_mode;
};

int read_options(sd_bus_message* m, Options& options) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  // Entering gives 1 for an entry, 0 at the end of the array and a negative number on an error,
  // which is checked after the loop.
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
    const std::string k = key;
    const char* text = nullptr;
    std::uint32_t number = 0;
    if (k == "handle_token" || k == "session_handle_token" || k == "restore_token") {
      if ((r = sd_bus_message_read(m, "v", "s", &text)) < 0) return r;
      (k == "handle_token"    ? options.handle_token
       : k == "restore_token" ? options.restore_token
                              : options.session_handle_token) = text;
    } else if (k == "types" || k == "cursor_mode" || k == "persist_mode") {
      if ((r = sd_bus_message_read(m, "v", "u", &number)) < 0) return r;
      (k == "types" ? options.types : k == "cursor_mode" ? options.cursor_mode : options.persist_mode) = number;
    } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
      return r;
    }
    // An entry can only be left once its value has been consumed, which is why unknown values are
    // skipped above instead of ignored.
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Answers a request method with its request's path, then sends its response.
int answer_request(sd_bus_message* m, State& state, const Options& options, std::uint32_t code,
                   const std::function<int(sd_bus_message*)>& results) {
  const std::string path =
      fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender_part(m), options.handle_token.value_or("t"));
  // Goes out before the signal on the same connection, so the caller learns the path first.
  int r = sd_bus_reply_method_return(m, "o", path.c_str());
  if (r < 0) return r;
  sd_bus_message* signal = nullptr;
  r = sd_bus_message_new_signal(state.bus, &signal, path.c_str(), "org.freedesktop.portal.Request", "Response");
  if (r >= 0) r = sd_bus_message_append(signal, "u", code);
  if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "{sv}");
  // A cancelled or refused request carries an empty dictionary: the callback that fills it isn't
  // run.
  if (r >= 0 && code == 0) r = results(signal);
  if (r >= 0) r = sd_bus_message_close_container(signal);
  if (r >= 0) r = sd_bus_send(state.bus, signal, nullptr);
  sd_bus_message_unref(signal);
  // A positive result tells sd-bus that the call has been handled; 0 would pass it on.
  return r < 0 ? r : 1;
}

int connect_pipewire() {
  // PipeWire's own directory wins over the general runtime directory. With neither set there is no
  // connection.
  const char* dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
  if (dir == nullptr) dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr) return -1;
  const std::string path = (std::filesystem::path(dir) / "pipewire-0").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the last byte is left alone, so the path is always terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Runs on the fake's thread from sd_bus_process. Calls it doesn't know, and calls whose arguments
// can't be read, return 0 and count as unhandled.
int on_portal(sd_bus_message* m, void* data, sd_bus_error*) {
  auto& state = *static_cast<State*>(data);
  constexpr const char* cast = "org.freedesktop.portal.ScreenCast";
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
    const char* interface = nullptr;
    const char* name = nullptr;
    if (sd_bus_message_read(m, "ss", &interface, &name) < 0) return 0;
    const std::string n = name;
    // Names other than the two listed are answered with the version.
    const std::uint32_t value = n == "AvailableSourceTypes"   ? state.setup.source_types
                                : n == "AvailableCursorModes" ? state.setup.cursor_modes
                                                              : state.setup.version;
    return sd_bus_reply_method_return(m, "v", "u", value);
  }
  Options options;
  if (sd_bus_message_is_method_call(m, cast, "CreateSession")) {
    if (read_options(m, options) < 0) return 0;
    const std::string session = fmt::format("/org/freedesktop/portal/desktop/session/{}/{}", sender_part(m),
                                            options.session_handle_token.value_or("s"));
    // Capturing the local path by reference works because answer_request runs the callback before
    // it returns.
    return answer_request(m, state, options, 0, [&](sd_bus_message* s) {
      return sd_bus_message_append(s, "{sv}", "session_handle", "s", session.c_str());
    });
  }
  if (sd_bus_message_is_method_call(m, cast, "SelectSources")) {
    const char* session = nullptr;
    if (sd_bus_message_read(m, "o", &session) < 0 || read_options(m, options) < 0) return 0;
    {
      const std::lock_guard lock(state.mutex);
      // Recorded before the reply is sent, so a client that has its answer will find the call in
      // asked(). Missing types are kept as 0, while the other options stay unset.
      state.asked.push_back(
          AskedSources{options.types.value_or(0), options.cursor_mode, options.persist_mode, options.restore_token});
    }
    return answer_request(m, state, options, 0, [](sd_bus_message*) { return 0; });
  }
  if (sd_bus_message_is_method_call(m, cast, "Start")) {
    const char* session = nullptr;
    const char* parent = nullptr;
    if (sd_bus_message_read(m, "os", &session, &parent) < 0 || read_options(m, options) < 0) return 0;
    std::string token;
    {
      const std::lock_guard lock(state.mutex);
      // Counts up from 0, so the first Start makes "token-1". A refused Start uses up a number
      // too, though its token isn't sent.
      token = fmt::format("token-{}", ++state.tokens);
    }
    const FakePortalSetup& setup = state.setup;
    return answer_request(m, state, options, setup.start_response, [&](sd_bus_message* s) {
      // The streams value is nested too deeply for one append, so its containers are opened by
      // hand: entry, variant, array, struct.
      int r = sd_bus_message_open_container(s, 'e', "sv");
      if (r >= 0) r = sd_bus_message_append(s, "s", "streams");
      if (r >= 0) r = sd_bus_message_open_container(s, 'v', "a(ua{sv})");
      if (r >= 0) r = sd_bus_message_open_container(s, 'a', "(ua{sv})");
      if (r >= 0) r = sd_bus_message_open_container(s, 'r', "ua{sv}");
      if (r >= 0) r = sd_bus_message_append(s, "u", setup.node);
      // The 3 is the number of dictionary entries that follow. The source type is reported as 1
      // (monitor) whatever was asked for.
      if (r >= 0)
        r = sd_bus_message_append(s, "a{sv}", 3, "size", "(ii)", static_cast<std::int32_t>(setup.width),
                                  static_cast<std::int32_t>(setup.height), "position", "(ii)", 0, 0, "source_type", "u",
                                  1u);
      // Closes the four containers opened above, innermost first, which leads back to the results
      // dictionary for the token's entry.
      for (int i = 0; i < 4 && r >= 0; ++i) r = sd_bus_message_close_container(s);
      if (r >= 0) r = sd_bus_message_append(s, "{sv}", "restore_token", "s", token.c_str());
      return r;
    });
  }
  if (sd_bus_message_is_method_call(m, cast, "OpenPipeWireRemote")) {
    const int fd = connect_pipewire();
    if (fd < 0) return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "no PipeWire");
    {
      const std::lock_guard lock(state.mutex);
      // Counted only after the connection succeeded, so a failed attempt isn't seen as an opened
      // remote.
      ++state.remotes;
    }
    // The message takes its own duplicate of the descriptor, so this one is closed here whether or
    // not the reply succeeds.
    const int r = sd_bus_reply_method_return(m, "h", fd);
    ::close(fd);
    return r;
  }
  return 0;
}

// Registered as a fallback, so it serves every path below the session prefix without an object for
// each session. It counts Close calls and doesn't check that the session exists.
int on_session(sd_bus_message* m, void* data, sd_bus_error*) {
  auto& state = *static_cast<State*>(data);
  if (!sd_bus_message_is_method_call(m, "org.freedesktop.portal.Session", "Close")) return 0;
  {
    const std::lock_guard lock(state.mutex);
    ++state.closed;
  }
  return sd_bus_reply_method_return(m, "");
}

}  // namespace

Result<std::unique_ptr<FakePortal>, std::string> FakePortal::start(FakePortalSetup setup) {
  auto state = std::make_unique<State>();
  state->setup = setup;
  if (sd_bus_open_user(&state->bus) < 0) {
    // Keeps the destructor from closing a bus that was never opened.
    state->bus = nullptr;
    return unexpected(std::string("the fake portal can't reach the session bus"));
  }
  if (sd_bus_add_object(state->bus, &state->object, "/org/freedesktop/portal/desktop", on_portal, state.get()) < 0 ||
      sd_bus_add_fallback(state->bus, &state->sessions, "/org/freedesktop/portal/desktop/session", on_session,
                          state.get()) < 0)
    return unexpected(std::string("the fake portal can't serve its objects"));
  // Comes after the objects are registered, so a client that finds the name can be served. With no
  // flags the request fails if another connection owns the name.
  if (sd_bus_request_name(state->bus, "org.freedesktop.portal.Desktop", 0) < 0)
    return unexpected(std::string("the fake portal can't take its name"));
  // The State stays at the same heap address when its owner is moved below, and its destructor
  // joins the thread before the memory goes.
  State* raw = state.get();
  state->thread = std::thread([raw] {
    while (!raw->stop.load()) {
      const int r = sd_bus_process(raw->bus, nullptr);
      if (r < 0) return;
      // Waits only when nothing is left to process, and for at most 50,000 µs (50 ms), so the stop
      // flag is seen soon after it is set.
      if (r == 0) sd_bus_wait(raw->bus, 50'000);
    }
  });
  return std::unique_ptr<FakePortal>(new FakePortal(std::move(state)));
}

FakePortal::FakePortal(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is a complete type; destroying it stops the thread and leaves the
// bus.
FakePortal::~FakePortal() = default;

std::vector<AskedSources> FakePortal::asked() {
  // Returns a copy made under the lock, since the serving thread may still be adding to the list.
  const std::lock_guard lock(state_->mutex);
  return state_->asked;
}

int FakePortal::sessions_closed() {
  const std::lock_guard lock(state_->mutex);
  return state_->closed;
}

int FakePortal::remotes_opened() {
  const std::lock_guard lock(state_->mutex);
  return state_->remotes;
}

}  // namespace corvelin::record::screen
