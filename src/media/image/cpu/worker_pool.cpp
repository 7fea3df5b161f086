#include "media/image/cpu/worker_pool.h"

#include <pthread.h>

#include <system_error>

namespace corvelin::image {

WorkerPool::WorkerPool(unsigned workers) {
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
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::run(std::size_t count, const Task& task) {
  if (count == 0) return;
  const std::lock_guard one_job(run_mutex_);
  if (threads_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    job_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    ++generation_;
  }
  // As many workers as there are tasks beside the asking thread's: waking the whole pool for a job of a few
  // tasks would cost every other worker a wake and a turn at the lock for nothing.
  if (const std::size_t helpers = count - 1; helpers >= threads_.size()) {
    wake_.notify_all();
  } else {
    for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
  }
  drain(task, count, 0);
  // Every task has been taken; the job is done once the workers that took some have finished them. A worker
  // the scheduler has not woken yet holds nothing up: it finds the job gone and waits for the next.
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void WorkerPool::work(unsigned worker) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (job_ != nullptr && generation_ != seen); });
    if (stop_) return;
    seen = generation_;
    const Task* task = job_;
    const std::size_t count = count_;
    ++busy_;
    lock.unlock();
    drain(*task, count, worker);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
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
