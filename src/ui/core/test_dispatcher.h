#pragma once
// A dispatcher for tests: everything runs on the test thread, in a fixed order, on a virtual clock
// that moves only when the test moves it, so no test sleeps and every run is the same.
//
// Order: delayed work that has fallen due joins the high background queue; then main-thread work runs
// first, in submission order; background work runs when the main queue is empty, highest priority
// first, in submission order within a priority. While background work runs, `is_main_thread` is false.

#include <cstddef>
#include <deque>

#include "core/realtime/realtime_thread.h"
#include "ui/core/dispatcher.h"
#include "ui/core/pending_work.h"

namespace corvelin::ui {

class TestDispatcher final : public Dispatcher {
 public:
  TestDispatcher();
  ~TestDispatcher() override;

  bool is_main_thread() const override;
  void dispatch(Runnable work, Priority priority) override;
  void dispatch_on_main_thread(Runnable work) override;
  void dispatch_after(Delay delay, Runnable work) override;
  void dispatch_on_main_thread_when_idle(Runnable work) override;
  std::optional<Delay> idle_time_left() const override;
  Result<void, std::string> spawn_realtime(Runnable callback) override;
  Instant now() const override;
  Release increase_timer_resolution() override;
  Release prevent_app_nap(std::string_view reason) override;

  // Runs the next piece of ready work; false when nothing is ready at the current instant.
  bool run_one();
  // Runs until nothing is ready, without moving the clock.
  void run_until_parked();
  // Moves the clock forward, running delayed work as it falls due: the clock stops at each due
  // instant and everything ready runs before it moves on.
  void advance_clock(Delay delay);
  std::size_t delayed_count() const { return delayed_.size(); }

  // Realtime threads start as high background work and are granted their priority, unless a test
  // puts its own system in place.
  void set_realtime_system(realtime::RealtimeSystem system);

 private:
  Instant now_{};
  std::deque<Runnable> main_;
  PriorityQueues background_;
  DelayedWork delayed_;
  bool in_background_ = false;
  bool closing_ = false;
  realtime::RealtimeSystem realtime_;
};

}  // namespace corvelin::ui
