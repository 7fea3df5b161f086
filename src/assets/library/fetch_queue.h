#pragma once
// The table of fetches in progress: the first caller for an asset id does the work, every later caller for the
// same id waits on its slot and gets a copy of the same answer. The table and each slot have their own mutex
// and the two are never held together.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

class FetchSlot {
 public:
  // Blocks until the fetch has an answer, then a copy of it.
  Result<Asset, AssetError> wait();
  // Sets the answer (replacing none: the first one stays) and wakes every waiter.
  void complete(Result<Asset, AssetError> outcome);

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Result<Asset, AssetError>> outcome_;
};

class FetchQueue {
 public:
  // The running fetch of one id, owned by the caller that does the work. Ending it, however the work ended,
  // removes the id from the table first and then completes the slot: with the answer given, or
  // "the fetch stopped unexpectedly" when none was.
  class Job {
   public:
    Job(FetchQueue& queue, std::string id, std::shared_ptr<FetchSlot> slot)
        : queue_(&queue), id_(std::move(id)), slot_(std::move(slot)) {}
    Job(Job&& other) noexcept = default;
    Job& operator=(Job&&) = delete;
    Job(const Job&) = delete;
    ~Job();

    void answer(Result<Asset, AssetError> outcome) { outcome_ = std::move(outcome); }

   private:
    FetchQueue* queue_;
    std::string id_;
    std::shared_ptr<FetchSlot> slot_;
    std::optional<Result<Asset, AssetError>> outcome_;
  };

  // A new job when no fetch of the id runs, else the running fetch's slot to wait on.
  std::variant<Job, std::shared_ptr<FetchSlot>> join(const std::string& id);
  // How many fetches run.
  std::size_t running() const;

 private:
  void remove(const std::string& id);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<FetchSlot>> slots_;
};

}  // namespace corvelin
