#pragma once
// A fixed set of threads that run the tasks of one job at a time. The thread that asks for a job works on
// it too, as worker 0, so a pool of one worker starts no thread at all. Each task learns which worker runs
// it, so that per-worker scratch needs no lock. Jobs asked for by several threads at once run one after
// the other.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvelin::image {

class WorkerPool {
 public:
  using Task = std::function<void(std::size_t task, unsigned worker)>;

  // `workers` counts the asking thread; 0 counts as 1. Threads that cannot be started are done without.
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

  // Runs task(i, worker) for every i below count and returns when all have finished. Tasks must not throw.
  void run(std::size_t count, const Task& task);

 private:
  void work(unsigned worker);
  void drain(const Task& task, std::size_t count, unsigned worker);

  std::vector<std::thread> threads_;
  std::mutex run_mutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Task* job_ = nullptr;     // guarded by mutex_
  std::size_t count_ = 0;         // guarded by mutex_
  std::uint64_t generation_ = 0;  // guarded by mutex_; raised once per job
  std::size_t busy_ = 0;          // guarded by mutex_: workers that joined the job and are still in it
  bool stop_ = false;             // guarded by mutex_
  std::atomic<std::size_t> next_{0};
};

}  // namespace corvelin::image
