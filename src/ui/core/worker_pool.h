#pragma once
// The background pool of the Qt dispatcher: worker threads serving a high, a medium and a low queue,
// always the highest non-empty one first, and one timer thread that moves delayed work onto the high
// queue when it falls due. Nothing here knows Qt, so it is tested on its own.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/core/pending_work.h"

namespace corvelin::ui {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned workers);
  // Lets running work finish and drops queued and delayed work on the calling thread.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Runnable work, Priority priority);
  // Puts the work on the high queue at the instant (at once when it has passed).
  void submit_at(Instant due, Runnable work);

 private:
  void serve();
  void keep_time();

  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable timers_changed_;
  PriorityQueues queues_;
  DelayedWork delayed_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread timer_;
};

}  // namespace corvelin::ui
