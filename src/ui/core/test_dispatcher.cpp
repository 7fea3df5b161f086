/*
 * Keeps ready work in a main queue and a background queue, and work for later in `delayed_`, and
 * runs it one piece at a time on the calling thread. `run_one` picks the next piece,
 * `run_until_parked` repeats it, and `advance_clock` moves `now_` from one due instant to the next
 * with a full run at each.
 */
#include "ui/core/test_dispatcher.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace corvelin::ui {

TestDispatcher::TestDispatcher() {
  realtime_.start_thread = [this](std::function<void()> body) -> Result<void, std::string> {
    dispatch(std::move(body), Priority::high);
    return {};
  };
  realtime_.fifo = [](std::int64_t) { return true; };
}

TestDispatcher::~TestDispatcher() {
  // What the dropped work captured may be released into this dispatcher; it is dropped at once.
  closing_ = true;
  delayed_.clear();
  background_.clear();
  // Moved to a local so the main-thread work is released at the end of this body, while the
  // members it may reach through the dispatcher still exist.
  auto main = std::move(main_);
}

bool TestDispatcher::is_main_thread() const { return !in_background_; }

void TestDispatcher::dispatch(Runnable work, Priority priority) {
  if (!closing_) background_.push(std::move(work), priority);
}

void TestDispatcher::dispatch_on_main_thread(Runnable work) {
  if (!closing_) main_.push_back(std::move(work));
}

void TestDispatcher::dispatch_after(Delay delay, Runnable work) {
  if (!closing_) delayed_.push(later(now_, delay), std::move(work));
}

void TestDispatcher::dispatch_on_main_thread_when_idle(Runnable work) { dispatch_on_main_thread(std::move(work)); }

std::optional<Delay> TestDispatcher::idle_time_left() const { return std::nullopt; }

Result<void, std::string> TestDispatcher::spawn_realtime(Runnable callback) {
  return realtime::spawn_realtime_thread(kRealtimeThread, shared_runnable(std::move(callback)), realtime_);
}

Instant TestDispatcher::now() const { return now_; }

Release TestDispatcher::increase_timer_resolution() { return Release(); }

Release TestDispatcher::prevent_app_nap(std::string_view) { return Release(); }

void TestDispatcher::set_realtime_system(realtime::RealtimeSystem system) { realtime_ = std::move(system); }

bool TestDispatcher::run_one() {
  while (Runnable due = delayed_.pop_due(now_)) background_.push(std::move(due), Priority::high);
  if (!main_.empty()) {
    // Taken off the queue before it runs, so work that queues more or steps the dispatcher does
    // not meet itself again.
    Runnable work = std::move(main_.front());
    main_.pop_front();
    run_or_abort(work);
    return true;
  }
  Runnable work = background_.pop();
  if (!work) return false;
  in_background_ = true;
  run_or_abort(work);
  in_background_ = false;
  return true;
}

void TestDispatcher::run_until_parked() {
  while (run_one()) {
  }
}

void TestDispatcher::advance_clock(Delay delay) {
  Instant target = later(now_, delay);
  run_until_parked();
  // The next due instant is read afresh on each pass, because the work just run may add timers.
  // Advancing 1 s over a 50 ms timer that starts another one runs them at 50 and at 100 ms.
  while (!delayed_.empty() && delayed_.next_due() <= target) {
    now_ = std::max(now_, delayed_.next_due());
    run_until_parked();
  }
  now_ = target;
  run_until_parked();
}

}  // namespace corvelin::ui
