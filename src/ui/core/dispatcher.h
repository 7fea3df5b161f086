#pragma once
// The dispatcher: where the toolkit runs its work. The main thread runs the UI's work in order; a pool
// runs background work at three priorities; delayed work waits on the monotonic clock. One on Qt runs
// the application; one for tests runs everything on the test thread on a virtual clock.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "ui/core/host_clock.h"
#include "ui/core/runnable.h"

namespace corvelin::ui {

// What the line of a realtime thread left at normal priority calls it.
inline constexpr std::string_view kRealtimeThread = "realtime callback";

// Background priorities. Realtime work has its own operation (`spawn_realtime`) and no queue.
enum class Priority { high, medium, low };

// A release handed back by an operation that holds something until released: dropping it, or calling
// `release`, gives the thing back. On Linux both holders below release nothing.
class Release {
 public:
  Release() = default;
  explicit Release(Runnable on_release) : on_release_(std::move(on_release)) {}
  Release(Release&&) noexcept = default;
  Release& operator=(Release&& other) noexcept {
    release();
    on_release_ = std::move(other.on_release_);
    return *this;
  }
  ~Release() { release(); }

  void release() { on_release_(); }

 private:
  Runnable on_release_;
};

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // Is the caller on the main thread (for a test dispatcher: running main-thread work)?
  virtual bool is_main_thread() const = 0;
  // Runs work on the pool at a priority; higher queues are always served first.
  virtual void dispatch(Runnable work, Priority priority) = 0;
  // Runs work on the main thread, after everything queued there before it.
  virtual void dispatch_on_main_thread(Runnable work) = 0;
  // Runs work on the high background queue once the delay has passed.
  virtual void dispatch_after(Delay delay, Runnable work) = 0;
  // Runs work on the main thread when idle: the same queue as `dispatch_on_main_thread`.
  virtual void dispatch_on_main_thread_when_idle(Runnable work) = 0;
  // How much idle time this frame has left: no estimate is given.
  virtual std::optional<Delay> idle_time_left() const = 0;
  // Runs the callback once on a new detached thread at realtime priority where the system grants it, else
  // at a raised nice level, else at normal priority, which the process says once. Fails when no thread can
  // be made.
  virtual Result<void, std::string> spawn_realtime(Runnable callback) = 0;
  // The clock timers compare against.
  virtual Instant now() const = 0;
  // Asks for finer timers; Linux timers are already fine, so nothing is held.
  virtual Release increase_timer_resolution() = 0;
  // Keeps the application from being put to sleep while busy; no such nap on Linux.
  virtual Release prevent_app_nap(std::string_view reason) = 0;
};

}  // namespace corvelin::ui
