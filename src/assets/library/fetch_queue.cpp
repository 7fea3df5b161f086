/*
 * Lets concurrent callers share one fetch per id: join hands out either a new job or the running
 * slot, and ending the job wakes the waiters.
 */
#include "assets/library/fetch_queue.h"

namespace corvelin {

Result<Asset, AssetError> FetchSlot::wait() {
  std::unique_lock lock(mutex_);
  // The predicate lets a waiter that comes after the answer return at once.
  done_.wait(lock, [this] { return outcome_.has_value(); });
  return *outcome_;
}

void FetchSlot::complete(Result<Asset, AssetError> outcome) {
  {
    std::lock_guard lock(mutex_);
    if (!outcome_) outcome_ = std::move(outcome);
  }
  done_.notify_all();
}

FetchQueue::Job::~Job() {
  if (!slot_) return;  // moved from
  // Removed first, so a caller arriving after the answer starts a fresh fetch instead of joining a
  // finished one.
  queue_->remove(id_);
  if (!outcome_) outcome_ = unexpected(AssetError::normalise("the fetch stopped unexpectedly"));
  slot_->complete(std::move(*outcome_));
}

std::variant<FetchQueue::Job, std::shared_ptr<FetchSlot>> FetchQueue::join(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (auto found = slots_.find(id); found != slots_.end()) return found->second;
  auto slot = std::make_shared<FetchSlot>();
  slots_.emplace(id, slot);
  return Job(*this, id, std::move(slot));
}

std::size_t FetchQueue::running() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

void FetchQueue::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  slots_.erase(id);
}

}  // namespace corvelin
