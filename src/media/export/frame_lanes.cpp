#include "media/export/frame_lanes.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/thread_name.h"

namespace corvelin::render {

FrameLanes::FrameLanes(unsigned lanes) : most_(std::max(lanes, 1u)) {}

FrameLanes::~FrameLanes() {
  std::deque<Job> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FrameLanes::post(Job job) {
  std::unique_lock lock(mutex_);
  // Another thread when the idle ones are all spoken for by the work already queued.
  if (queue_.size() >= idle_ && threads_.size() < most_) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) {
        // Without a thread of its own the work is done where it is asked for, one job at a time.
        try {
          job(inline_scaler_);
        } catch (...) {
        }
        return;
      }
    }
  }
  queue_.push_back(std::move(job));
  lock.unlock();
  work_.notify_one();
}

std::size_t FrameLanes::started() const {
  const std::lock_guard lock(mutex_);
  return threads_.size();
}

void FrameLanes::serve() {
  name_this_thread("corvelin export lane");
  av::libav::Scaler scaler;
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job(scaler);
    } catch (...) {
      // A job that fails this way leaves its taker without an answer, which the taker reads as a failure.
    }
    // The job's captures go before the lock is taken again: they may hold the last reference to a picture.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace corvelin::render
