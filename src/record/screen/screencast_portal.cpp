/*
 * Asks the desktop portal over D-Bus for permission to record a screen, and gets the PipeWire
 * descriptor the recording is read from. ScreencastSession::start reads what the portal offers,
 * then sends CreateSession, SelectSources and Start in that order through Bus::request, which
 * waits for the signal that carries the real answer. The session owns its bus connection and
 * closes the portal session when it is destroyed, so it must live as long as the recording.
 * open_remote works only on a started session. Failures come back as sentences for the user.
 */
#include "record/screen/screencast_portal.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

#include <fmt/format.h>

namespace corvelin::record::screen {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// Limits only the method call's own reply, in the microseconds sd-bus counts in: 30 s. The wait
// for the request's answer comes on top, with kStepWait or kDialogWait.
constexpr std::uint64_t kCallMicroseconds = 30'000'000;
// The person may take their time in the dialog.
constexpr auto kDialogWait = std::chrono::minutes(10);
constexpr auto kStepWait = std::chrono::seconds(30);

// Prefers the message the bus sent and falls back on the errno text, since sd-bus returns errors
// as negative errno values. The text is copied into the result, so call this before freeing the
// error.
std::string bus_failure(std::string_view what, int code, const sd_bus_error& error) {
  const char* text = error.message != nullptr ? error.message : std::strerror(-code);
  return fmt::format("The screen can't be recorded on this Wayland session: {} ({}).", what, text);
}

// The process ID and a counter keep tokens apart between processes and between calls: process 4321
// gets corvelin4321_0, then corvelin4321_1. The token becomes part of an object path, where D-Bus
// allows only letters, digits and underscores.
std::string next_token() {
  static std::atomic<std::uint64_t> counter{0};
  return fmt::format("corvelin{}_{}", ::getpid(), counter.fetch_add(1));
}

// What a Response signal carried.
struct Response {
  // Starts as a failure, because request takes 0 for success; an answer whose code was never read
  // can't pass for consent.
  std::uint32_t code = 2;
  std::string session_handle;
  std::string restore_token;
  std::vector<PortalStream> streams;
};

// Values under unknown keys still have to be read past: sd-bus reads a message in order and won't
// leave a container that has unread content.
int skip_variant(sd_bus_message* m) { return sd_bus_message_skip(m, "v"); }

// Reads a variant that holds an array of structs, each with a node number and a dictionary.
// Entering a container gives a positive number on success, 0 at the end of the array and a
// negative one on error, so the loops stop on the last two and the check after them tells which it
// was. What has been entered must be exited in reverse order.
int read_streams(sd_bus_message* m, std::vector<PortalStream>& streams) {
  int r = sd_bus_message_enter_container(m, 'v', "a(ua{sv})");
  if (r < 0) return r;
  if ((r = sd_bus_message_enter_container(m, 'a', "(ua{sv})")) < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
    PortalStream stream;
    if ((r = sd_bus_message_read(m, "u", &stream.node)) < 0) return r;
    if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
      const char* key = nullptr;
      if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
      if (std::strcmp(key, "size") == 0) {
        std::int32_t w = 0, h = 0;
        if ((r = sd_bus_message_read(m, "v", "(ii)", &w, &h)) < 0) return r;
        // The portal sends signed numbers. Zero or less becomes 0 instead of wrapping to a huge
        // size, so (-1, 1080) gives a width of 0 and a height of 1080.
        stream.width = w > 0 ? static_cast<std::uint32_t>(w) : 0;
        stream.height = h > 0 ? static_cast<std::uint32_t>(h) : 0;
      } else if (std::strcmp(key, "source_type") == 0) {
        if ((r = sd_bus_message_read(m, "v", "u", &stream.source_type)) < 0) return r;
      } else if ((r = skip_variant(m)) < 0) {
        return r;
      }
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // a{sv}
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // the struct
    streams.push_back(stream);
  }
  if (r < 0) return r;
  if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Reads the result code and then the dictionary, in any key order. Keys that are absent leave
// their fields empty, and start checks for the ones it can't do without. The strings read belong
// to the message, so they are copied.
int read_response(sd_bus_message* m, Response& response) {
  int r = sd_bus_message_read(m, "u", &response.code);
  if (r < 0) return r;
  if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
    const char* text = nullptr;
    if (std::strcmp(key, "session_handle") == 0) {
      // Portals before 1.0 of the interface sent an object path, later ones a string.
      const char* type = nullptr;
      // For a variant the peeked contents are the signature of the value inside, "o" or "s".
      // Reading with the wrong one would fail, so it has to be known beforehand.
      if ((r = sd_bus_message_peek_type(m, nullptr, &type)) < 0) return r;
      if ((r = sd_bus_message_read(m, "v", type != nullptr && type[0] == 'o' ? "o" : "s", &text)) < 0) return r;
      response.session_handle = text != nullptr ? text : "";
    } else if (std::strcmp(key, "restore_token") == 0) {
      if ((r = sd_bus_message_read(m, "v", "s", &text)) < 0) return r;
      response.restore_token = text != nullptr ? text : "";
    } else if (std::strcmp(key, "streams") == 0) {
      if ((r = read_streams(m, response.streams)) < 0) return r;
    } else if ((r = skip_variant(m)) < 0) {
      return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// One option of an a{sv} being appended.
using Option = std::function<int(sd_bus_message*)>;

// The value is captured as a string, since it is appended only later, inside request. The key is
// kept as a bare pointer and must outlive the option, as the literals used here do.
Option text_option(const char* key, std::string value) {
  return [key, value = std::move(value)](sd_bus_message* m) {
    return sd_bus_message_append(m, "{sv}", key, "s", value.c_str());
  };
}
Option number_option(const char* key, std::uint32_t value) {
  return [key, value](sd_bus_message* m) { return sd_bus_message_append(m, "{sv}", key, "u", value); };
}
// sd-bus reads a "b" argument as an int, not as a C++ bool.
Option flag_option(const char* key, bool value) {
  return [key, value](sd_bus_message* m) { return sd_bus_message_append(m, "{sv}", key, "b", int{value}); };
}

}  // namespace

// Owns one connection to the user's session bus. Signals are handled only while request runs, on
// the thread that called it.
struct ScreencastSession::Bus {
  sd_bus* bus = nullptr;
  std::string sender;  // the unique name as request paths spell it
  ~Bus() {
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }

  static Result<std::unique_ptr<Bus>, std::string> open() {
    auto opened = std::make_unique<Bus>();
    const int r = sd_bus_open_user(&opened->bus);
    if (r < 0) {
      // Cleared so that the destructor, which runs on the return below, has no connection to
      // close.
      opened->bus = nullptr;
      return unexpected(
          fmt::format("The screen can't be recorded on this Wayland session: the session bus can't be reached ({}).",
                      std::strerror(-r)));
    }
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(opened->bus, &unique) < 0 || unique == nullptr)
      return unexpected(
          std::string("The screen can't be recorded on this Wayland session: the session bus has no name for it."));
    // Request paths leave out the leading colon and use underscores for dots: the name ":1.42"
    // becomes "1_42".
    std::string sender = unique[0] == ':' ? unique + 1 : unique;
    for (char& c : sender)
      if (c == '.') c = '_';
    opened->sender = std::move(sender);
    return opened;
  }

  // Calls a method of the portal that answers with a request, and waits for the request's response.
  Result<Response, std::string> request(const char* method, const std::optional<std::string>& session,
                                        const std::optional<std::string>& parent, std::vector<Option> options,
                                        std::chrono::steady_clock::duration wait) {
    const std::string token = next_token();
    // The path is worked out before the call, so that the signal can be subscribed to first.
    // Subscribing after the reply would lose an answer that came quickly.
    const std::string path = fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
    struct Waiting {
      bool done = false;
      Response response;
      int failed = 0;
    } waiting;
    sd_bus_slot* slot = nullptr;
    // The handler writes to a local variable. It runs inside sd_bus_process below, on this same
    // thread, so no lock is needed, and finish drops the subscription before the variable goes
    // away.
    int r = sd_bus_match_signal(
        bus, &slot, nullptr, path.c_str(), "org.freedesktop.portal.Request", "Response",
        [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
          auto* w = static_cast<Waiting*>(data);
          w->failed = read_response(m, w->response);
          w->done = true;
          return 0;
        },
        &waiting);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (r < 0) return unexpected(bus_failure("the portal's answers can't be heard", r, error));
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    // Frees what this call holds; the unref calls accept null, so it also works when a message was
    // never made. It must run after bus_failure, which still reads the error.
    const auto finish = [&] {
      sd_bus_error_free(&error);
      sd_bus_message_unref(call);
      sd_bus_message_unref(reply);
      sd_bus_slot_unref(slot);
    };
    r = sd_bus_message_new_method_call(bus, &call, kPortal, kPortalPath, kScreenCast, method);
    // The arguments go in the order the portal's methods declare them: session, parent window,
    // options. A missing one is left out altogether, not sent empty. Once a step fails, r stays
    // negative and the steps after it are skipped.
    if (r >= 0 && session) r = sd_bus_message_append(call, "o", session->c_str());
    if (r >= 0 && parent) r = sd_bus_message_append(call, "s", parent->c_str());
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
    for (const Option& option : options)
      if (r >= 0) r = option(call);
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r >= 0) r = sd_bus_call(bus, call, kCallMicroseconds, &error, &reply);
    if (r < 0) {
      auto failure = bus_failure(fmt::format("the portal refused {}", method), r, error);
      finish();
      return unexpected(std::move(failure));
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!waiting.done) {
      // A positive result means that something was handled and more may be queued, so it loops
      // without waiting. Only at 0 does it check the deadline and sleep for the time left, because
      // waiting with messages still queued would delay the answer.
      r = sd_bus_process(bus, nullptr);
      if (r < 0) break;
      if (r > 0) continue;
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      r = sd_bus_wait(bus,
                      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
      if (r < 0) break;
    }
    // The response is already copied out of its message, so everything can be released before the
    // outcome is judged. A bus error and a timeout both leave done unset and give the same
    // sentence.
    finish();
    if (!waiting.done)
      return unexpected(
          fmt::format("The screen can't be recorded on this Wayland session: the portal didn't answer {}.", method));
    if (waiting.failed < 0)
      return unexpected(fmt::format(
          "The screen can't be recorded on this Wayland session: the portal's answer to {} can't be read.", method));
    // Any code but 0 means that the request wasn't granted, whether the person cancelled it or it
    // ended in another way.
    if (waiting.response.code != 0) return unexpected(std::string(kScreenNotSharedSentence));
    return std::move(waiting.response);
  }

  // The result is ignored: this runs from the session's destructor, which has no way to report a
  // failure.
  void close_session(const std::string& handle) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_call_method(bus, kPortal, handle.c_str(), "org.freedesktop.portal.Session", "Close", &error, nullptr, "");
    sd_bus_error_free(&error);
  }
};

// Takes the first mode on offer in the order metadata, embedded, hidden; with embedded and hidden
// offered it gives embedded. The result is 0 when none of them is offered, and start then sends no
// cursor mode.
std::uint32_t chosen_cursor_mode(std::uint32_t offered) {
  if ((offered & portal_cursor::metadata) != 0) return portal_cursor::metadata;
  if ((offered & portal_cursor::embedded) != 0) return portal_cursor::embedded;
  return offered & portal_cursor::hidden;
}

// Uses a connection of its own that closes on return, so no session is created by asking. All
// three properties must be readable, or the whole offer fails.
Result<PortalOffer, std::string> ScreencastSession::offer() {
  auto bus = Bus::open();
  if (!bus) return unexpected(std::move(bus.error()));
  PortalOffer offer;
  const std::pair<const char*, std::uint32_t*> properties[] = {{"AvailableSourceTypes", &offer.source_types},
                                                               {"AvailableCursorModes", &offer.cursor_modes},
                                                               {"version", &offer.version}};
  for (const auto& [name, value] : properties) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_get_property_trivial((*bus)->bus, kPortal, kPortalPath, kScreenCast, name, &error, 'u', value);
    if (r < 0) {
      auto failure = bus_failure("the desktop portal doesn't share screens", r, error);
      sd_bus_error_free(&error);
      return unexpected(std::move(failure));
    }
  }
  return offer;
}

ScreencastSession::ScreencastSession(std::unique_ptr<Bus> bus, std::string handle)
    : bus_(std::move(bus)), handle_(std::move(handle)) {}

ScreencastSession::~ScreencastSession() {
  // The body runs before the members are destroyed, so the connection is still open for the
  // closing call.
  if (bus_ && !handle_.empty()) bus_->close_session(handle_);
}

Result<std::shared_ptr<ScreencastSession>, std::string> ScreencastSession::start(const PortalRequest& request) {
  auto offered = offer();
  if (!offered) return unexpected(std::move(offered.error()));
  auto bus = Bus::open();
  if (!bus) return unexpected(std::move(bus.error()));
  auto created = (*bus)->request("CreateSession", std::nullopt, std::nullopt,
                                 {text_option("session_handle_token", next_token())}, kStepWait);
  if (!created) return unexpected(std::move(created.error()));
  if (created->session_handle.empty())
    return unexpected(std::string("The screen can't be recorded on this Wayland session: the portal gave no session."));
  // Taken before the pointer is moved into the session. The Bus object itself stays where it is,
  // so the reference holds as long as the session does.
  Bus& session_bus = **bus;
  // Built as soon as there is a handle, so that the early returns below destroy it and thereby
  // close the session at the portal.
  auto session = std::shared_ptr<ScreencastSession>(new ScreencastSession(std::move(*bus), created->session_handle));
  session->cursor_mode_ = chosen_cursor_mode(offered->cursor_modes);

  // Asks only for kinds of source that the portal also offers: a request for displays and windows
  // becomes displays alone where windows aren't offered.
  std::vector<Option> options{number_option("types", request.source_types & offered->source_types),
                              flag_option("multiple", false)};
  if (session->cursor_mode_ != 0) options.push_back(number_option("cursor_mode", session->cursor_mode_));
  // Remembering the choice came with the interface's fourth version.
  if (offered->version >= 4) {
    options.push_back(number_option("persist_mode", 2));
    if (!request.restore_token.empty()) options.push_back(text_option("restore_token", request.restore_token));
  }
  auto selected = session_bus.request("SelectSources", session->handle_, std::nullopt, std::move(options), kStepWait);
  if (!selected) return unexpected(std::move(selected.error()));
  // This is the step that shows the dialog, hence the long wait. It is also the only one of the
  // three that takes a parent window, so it passes a string where the others pass nothing.
  auto started = session_bus.request("Start", session->handle_, std::string(), {}, kDialogWait);
  if (!started) return unexpected(std::move(started.error()));
  // A granted request without a stream leaves nothing to record, so it is reported like a refusal.
  if (started->streams.empty()) return unexpected(std::string(kScreenNotSharedSentence));
  session->streams_ = std::move(started->streams);
  session->restore_token_ = std::move(started->restore_token);
  return session;
}

Result<int, std::string> ScreencastSession::open_remote() {
  // A connection can't be used from two threads at once, so calls to this method take turns.
  const std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus_->bus, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote", &error, &reply,
                             "oa{sv}", handle_.c_str(), 0);
  if (r < 0) {
    auto failure = bus_failure("the portal didn't open the stream", r, error);
    sd_bus_error_free(&error);
    return unexpected(std::move(failure));
  }
  int fd = -1;
  // The copy is numbered 3 or higher, clear of the standard streams, and closes on exec. It has to
  // be made before the reply is released, since that closes the original. The caller owns the copy
  // and must close it.
  r = sd_bus_message_read(reply, "h", &fd);
  // The descriptor belongs to the reply; the stream gets a copy of its own.
  const int own = r >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
  sd_bus_message_unref(reply);
  if (own < 0)
    return unexpected(
        std::string("The screen can't be recorded on this Wayland session: the portal's stream can't be opened."));
  return own;
}

}  // namespace corvelin::record::screen
