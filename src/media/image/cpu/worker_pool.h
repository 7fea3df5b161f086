#pragma once
// A fixed set of threads that run the tasks of one job at a time. The thread that asks for a job works on
// it too, as worker 0, so a pool of one worker starts no thread at all. Each task learns which worker runs
// it, so that per-worker scratch needs no lock. Jobs asked for by several threads at once run one after
// the other.
//
// Waking a sleeping thread costs the waker a system call and, on a virtual machine, an interrupt to the
// sleeper's processor: tens of microseconds each, which a thread waking every worker in turn paid before
// its own first task, for every job (more than half of a small job's time). So the asking thread wakes two
// workers and each woken worker wakes two more before it starts: the wakes spread over a tree of the workers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  // On a thread that never waits (below), a job asked for while another thread's job holds the pool runs there
  // alone, every task as worker 0.
  void run(std::size_t count, const Task& task);

  // While one lives on a thread, a job that thread asks for of any pool takes the pool when it is free and
  // otherwise runs on the thread alone, beside the job that holds it, instead of waiting for it: for threads that
  // each draw frames of their own at once, so that one frame at a time is spread over the workers and the others
  // go on meanwhile.
  class NeverWait {
   public:
    NeverWait();
    ~NeverWait();
    NeverWait(const NeverWait&) = delete;
    NeverWait& operator=(const NeverWait&) = delete;

   private:
    bool before_;
  };

 private:
  // One worker's wake word, on a cache line of its own: raised and notified to wake it.
  struct alignas(64) Bell {
    std::atomic<std::uint32_t> rung{0};
  };

  void work(unsigned worker);
  // Wakes the workers below `worker` in the tree, those of them the open job asked for.
  void wake_below(unsigned worker);
  void drain(const Task& task, std::size_t count, unsigned worker);

  std::vector<std::thread> threads_;
  std::unique_ptr<Bell[]> bells_;  // worker i's at i; worker 0 (the asking thread) has none rung
  std::mutex run_mutex_;           // one job at a time

  // The open job. It is set up while closed and opened by `open_`; a worker joins it by counting itself in
  // `busy_` and then finding it still open, and leaves it by counting itself out.
  std::atomic<const Task*> job_{nullptr};
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> next_{0};
  std::atomic<unsigned> asked_{0};  // workers 1 … asked_ are woken for the open job
  std::atomic<bool> open_{false};
  std::atomic<std::uint32_t> busy_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace corvelin::image
