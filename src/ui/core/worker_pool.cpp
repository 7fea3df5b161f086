/*
 * Runs submitted work on a fixed set of threads, with one more thread that hands over delayed work
 * when it is due. `lock_` guards the queues, the delayed work and `stopping_`; both thread loops
 * hold it except while they wait or run work.
 */
#include "ui/core/worker_pool.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "ui/core/log.h"

namespace corvelin::ui {

WorkerPool::WorkerPool(unsigned workers) {
  try {
    for (unsigned i = 0; i < std::max(workers, 1u); ++i) workers_.emplace_back([this] { serve(); });
    timer_ = std::thread([this] { keep_time(); });
  } catch (const std::system_error& e) {
    // Without its threads the application cannot do any background work at all.
    log_error(std::string("could not start the background threads: ") + e.what());
    std::abort();
  }
}

WorkerPool::~WorkerPool() {
  {
    // Set under the lock, so a thread cannot read the old value and then miss the notification
    // before it starts to wait.
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  timers_changed_.notify_all();
  for (auto& worker : workers_) worker.join();
  timer_.join();
  // Dropped here, on the owner's thread, so what the work captured is released there.
  queues_.clear();
  delayed_.clear();
}

void WorkerPool::submit(Runnable work, Priority priority) {
  {
    std::lock_guard hold(lock_);
    if (stopping_) return;
    queues_.push(std::move(work), priority);
  }
  work_ready_.notify_one();
}

void WorkerPool::submit_at(Instant due, Runnable work) {
  if (due <= host_now()) return submit(std::move(work), Priority::high);
  {
    std::lock_guard hold(lock_);
    if (stopping_) return;
    delayed_.push(due, std::move(work));
  }
  timers_changed_.notify_one();
}

void WorkerPool::serve() {
  std::unique_lock hold(lock_);
  while (!stopping_) {
    Runnable work = queues_.pop();
    if (!work) {
      work_ready_.wait(hold);
      continue;
    }
    // Work runs without the lock, so other workers can go on and the work itself can submit more
    // without a deadlock.
    hold.unlock();
    run_or_abort(work);
    hold.lock();
  }
}

void WorkerPool::keep_time() {
  std::unique_lock hold(lock_);
  while (!stopping_) {
    if (delayed_.empty()) {
      timers_changed_.wait(hold);
    } else if (Runnable due = delayed_.pop_due(host_now())) {
      queues_.push(std::move(due), Priority::high);
      work_ready_.notify_one();
    } else {
      // Ends early when `submit_at` adds work, which may be due sooner than what this wait was
      // for.
      timers_changed_.wait_until(hold, delayed_.next_due());
    }
  }
}

}  // namespace corvelin::ui
