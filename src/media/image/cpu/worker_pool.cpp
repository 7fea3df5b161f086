#include "media/image/cpu/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace corvelin::image {

namespace {

// Whether this thread runs the jobs it asks for alone while the pool is taken (WorkerPool::NeverWait).
thread_local bool never_waits = false;

}  // namespace

WorkerPool::NeverWait::NeverWait() : before_(std::exchange(never_waits, true)) {}

WorkerPool::NeverWait::~NeverWait() { never_waits = before_; }

WorkerPool::WorkerPool(unsigned workers) : bells_(std::make_unique<Bell[]>(std::max(workers, 1u))) {
  for (unsigned i = 1; i < workers; ++i) {
    try {
      threads_.emplace_back([this, i] { work(i); });
      pthread_setname_np(threads_.back().native_handle(), "ci worker");
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  stop_.store(true);
  for (unsigned i = 1; i <= threads_.size(); ++i) {
    bells_[i].rung.fetch_add(1);
    bells_[i].rung.notify_one();
  }
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::run(std::size_t count, const Task& task) {
  if (count == 0) return;
  std::unique_lock one_job(run_mutex_, std::defer_lock);
  if (!never_waits) {
    one_job.lock();
  } else if (!one_job.try_lock()) {
    // Worker 0's tasks run on whichever thread asks, so a thread alone needs no scratch of the pool's.
    for (std::size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  if (threads_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  // As many workers as there are tasks beside the asking thread's: waking the whole pool for a job of a few
  // tasks would cost every other worker a wake for nothing.
  job_.store(&task, std::memory_order_relaxed);
  count_.store(count, std::memory_order_relaxed);
  next_.store(0, std::memory_order_relaxed);
  asked_.store(static_cast<unsigned>(std::min<std::size_t>(count - 1, threads_.size())), std::memory_order_relaxed);
  open_.store(true);
  wake_below(0);
  drain(task, count, 0);
  // Every task has been taken; the job is done once the workers that joined it have finished theirs. A worker
  // the scheduler has not woken yet holds nothing up: it finds the job closed, or joins a later one.
  open_.store(false);
  for (std::uint32_t busy = busy_.load(); busy != 0; busy = busy_.load()) busy_.wait(busy);
}

void WorkerPool::wake_below(unsigned worker) {
  const unsigned asked = asked_.load(std::memory_order_relaxed);
  for (const unsigned below : {2 * worker + 1, 2 * worker + 2}) {
    if (below > asked) return;
    bells_[below].rung.fetch_add(1, std::memory_order_release);
    bells_[below].rung.notify_one();
  }
}

void WorkerPool::work(unsigned worker) {
  Bell& bell = bells_[worker];
  // Bells start silent: one rung before this thread began (a job, or the pool's end) is heard at once.
  std::uint32_t heard = 0;
  for (;;) {
    bell.rung.wait(heard, std::memory_order_acquire);
    heard = bell.rung.load(std::memory_order_acquire);
    if (stop_.load()) return;
    // Counted in before looking, so that the asking thread, once it has closed the job, waits for this worker
    // if it saw the job open.
    busy_.fetch_add(1);
    if (open_.load()) {
      wake_below(worker);
      drain(*job_.load(std::memory_order_relaxed), count_.load(std::memory_order_relaxed), worker);
    }
    if (busy_.fetch_sub(1) == 1) busy_.notify_one();
  }
}

void WorkerPool::drain(const Task& task, std::size_t count, unsigned worker) {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return;
    task(i, worker);
  }
}

}  // namespace corvelin::image
