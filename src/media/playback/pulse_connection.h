#pragma once
// One connection to the PulseAudio server (or PipeWire's PulseAudio service) on a threaded main loop of its own.
// A server is never started on our behalf: without one, connecting fails with the server's text. Every wait is
// bounded at 10 s, so a server that hangs can't hang the caller.
//
// Callbacks run on the loop's thread with the loop locked; everything else locks it first (`Locked`).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pulse/pulseaudio.h>

#include "core/result.h"

namespace corvelin::playback {

class PulseConnection {
 public:
  // Connected and ready; the failure is the server's text (no server, or one that didn't answer).
  static Result<std::unique_ptr<PulseConnection>, std::string> open(std::string_view client_name);
  // Disconnects and stops the loop's thread; no callback runs afterwards.
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  class Locked {
   public:
    explicit Locked(PulseConnection& connection) : loop_(connection.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  pa_context* context() const { return context_; }
  // The server's text for the context's last error.
  std::string error_text() const;

  // Under the lock: waits until `done()` or 10 s have passed (or the connection broke); whether `done()` became
  // true. Callbacks that change what `done` looks at call `wake`.
  template <class Done>
  bool wait(Done done) {
    arm_timer();
    while (!done() && !timed_out_ && context_usable()) pa_threaded_mainloop_wait(loop_);
    disarm_timer();
    return done();
  }
  // Under the lock: waits for an operation to complete (and releases it); false when it didn't within 10 s.
  bool wait(pa_operation* operation);

  // The server's default output and input by name (empty when it names none).
  struct Defaults {
    std::string sink;
    std::string source;
  };
  // Under the lock: the defaults as the server gives them now; none when it didn't answer within 10 s.
  std::optional<Defaults> defaults();
  void wake() { pa_threaded_mainloop_signal(loop_, 0); }
  // Under the lock: lets go of a timer made on the context.
  void free_time(pa_time_event* event) { pa_threaded_mainloop_get_api(loop_)->time_free(event); }

  // Ends the loop's thread early (after the caller disconnected what it made), so that no callback of ours runs
  // once this returns; not under the lock.
  void stop_loop();

 private:
  PulseConnection() = default;
  bool context_usable() const;
  void arm_timer();
  void disarm_timer();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_time_event* timer_ = nullptr;
  bool timed_out_ = false;
  bool loop_running_ = false;
};

}  // namespace corvelin::playback
