/*
 * Brings up a libpulse context on its own loop thread and turns the library's callbacks into
 * blocking waits with a time limit. A caller holding the lock sleeps in `wait`; the state
 * callback, the timer or a query's callback then calls `wake`, and the condition is looked at
 * again. The timer and its flag are shared by all waits of a connection, so two waits must not
 * overlap.
 */
#include "media/playback/pulse_connection.h"

#include <pulse/rtclock.h>

#include <string>

namespace corvelin::playback {
namespace {

constexpr pa_usec_t kLongestWait = 10 * PA_USEC_PER_SEC;

}  // namespace

Result<std::unique_ptr<PulseConnection>, std::string> PulseConnection::open(std::string_view client_name) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (!connection->loop_) return unexpected(std::string("the sound server's main loop can't be made"));
  // A string view need not end in a zero byte, which libpulse's C strings must.
  const std::string name(client_name);
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), name.c_str());
  if (!connection->context_) return unexpected(std::string("the sound server's context can't be made"));
  // Set before connecting, so no state change is missed. The raw pointer stays good when the
  // `unique_ptr` is moved, as the object itself doesn't move.
  pa_context_set_state_callback(
      connection->context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->wake(); },
      connection.get());
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return unexpected(connection->error_text());
  if (pa_threaded_mainloop_start(connection->loop_) < 0)
    return unexpected(std::string("the sound server's main loop can't be started"));
  connection->loop_running_ = true;

  // Declared after `connection`, so a failed return unlocks before the destructor runs, which
  // takes the lock itself and then joins the thread.
  const Locked lock(*connection);
  const bool ready = connection->wait([&] { return pa_context_get_state(connection->context_) == PA_CONTEXT_READY; });
  if (!ready) {
    const pa_context_state_t state = pa_context_get_state(connection->context_);
    // A context still in a good state means the time ran out, so there is no server error to
    // quote.
    std::string text =
        PA_CONTEXT_IS_GOOD(state) ? "the sound server didn't answer within 10 s" : connection->error_text();
    return unexpected(std::move(text));
  }
  return connection;
}

PulseConnection::~PulseConnection() {
  if (context_) {
    if (loop_running_) pa_threaded_mainloop_lock(loop_);
    // Callbacks go first, because disconnecting changes the state and would call back into an
    // object being destroyed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    if (loop_running_) pa_threaded_mainloop_unlock(loop_);
  }
  // Stopping joins the loop's thread, so the lock must be free by now. The context is released
  // before the loop it was made on.
  stop_loop();
  if (context_) pa_context_unref(context_);
  if (loop_) pa_threaded_mainloop_free(loop_);
}

void PulseConnection::stop_loop() {
  // Lets the destructor call this again after an owner has already stopped the loop.
  if (!loop_running_) return;
  pa_threaded_mainloop_stop(loop_);
  loop_running_ = false;
}

std::string PulseConnection::error_text() const { return pa_strerror(pa_context_errno(context_)); }

bool PulseConnection::context_usable() const {
  const pa_context_state_t state = pa_context_get_state(context_);
  return PA_CONTEXT_IS_GOOD(state);
}

void PulseConnection::arm_timer() {
  timed_out_ = false;
  timer_ = pa_context_rttime_new(
      context_, pa_rtclock_now() + kLongestWait,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& connection = *static_cast<PulseConnection*>(self);
        connection.timed_out_ = true;
        connection.wake();
      },
      this);
}

void PulseConnection::disarm_timer() {
  if (!timer_) return;
  pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
  timer_ = nullptr;
}

bool PulseConnection::wait(pa_operation* operation) {
  if (!operation) return false;
  const bool done = wait([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  // Cancelling keeps a late answer from reaching the callback, whose data may be on the stack of a
  // caller that has returned, as in `defaults`.
  if (!done) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return done;
}

std::optional<PulseConnection::Defaults> PulseConnection::defaults() {
  struct Query {
    PulseConnection* connection = nullptr;
    Defaults defaults;
  } query{this, {}};
  const bool read = wait(pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto& q = *static_cast<Query*>(data);
        // The names are copied here because libpulse's info lasts only for the callback; a null
        // name leaves the string empty.
        if (info && info->default_sink_name) q.defaults.sink = info->default_sink_name;
        if (info && info->default_source_name) q.defaults.source = info->default_source_name;
        q.connection->wake();
      },
      &query));
  if (!read) return std::nullopt;
  return std::move(query.defaults);
}

}  // namespace corvelin::playback
