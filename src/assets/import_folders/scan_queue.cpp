/*
 * Lets callers that ask for the same folder share work through slots, each holding one scan's
 * result. A caller becomes the running scan, queues behind it, or joins the one already queued. A
 * queued caller waits on the running slot, then moves its own slot from `queued_` to `running_`.
 * The queue's mutex guards both maps and is never held while a scan runs or a caller waits.
 */
#include "assets/import_folders/scan_queue.h"

#include "assets/provider/provider_files.h"

namespace corvelin {

ImportScanReport ImportScanReport::create(std::string folder_id) {
  ImportScanReport report;
  report.folder_id = std::move(folder_id);
  report.scan_id = new_uuid();
  return report;
}

void ScanSlot::set(ScanResult result) {
  {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
  }
  stored_.notify_all();
}

ScanResult ScanSlot::wait() {
  std::unique_lock lock(mutex_);
  // The predicate covers a result stored before the wait began as well as spurious wake-ups.
  stored_.wait(lock, [&] { return result_.has_value(); });
  return *result_;
}

bool ScanSlot::has_result() {
  std::lock_guard lock(mutex_);
  return result_.has_value();
}

ScanResult ScanQueue::run(std::string_view folder_id, const std::function<ScanResult()>& scan) {
  const std::string id(folder_id);
  auto slot = std::make_shared<ScanSlot>();
  std::shared_ptr<ScanSlot> before;
  {
    std::unique_lock lock(mutex_);
    if (auto waiting = queued_.find(id); waiting != queued_.end()) {
      std::shared_ptr<ScanSlot> joined = waiting->second;
      // Unlocked before waiting, since the queued scan needs this mutex to become the running one.
      lock.unlock();
      return joined->wait();
    }
    if (auto current = running_.find(id); current != running_.end()) {
      queued_[id] = slot;
      before = current->second;
    } else {
      running_[id] = slot;
    }
  }
  if (before) {
    (void)before->wait();
    std::lock_guard lock(mutex_);
    // Both maps change under one lock, so no caller can find the folder free in between.
    queued_.erase(id);
    running_[id] = slot;
    before.reset();
  }

  // The result is stored before the folder is freed, so a caller that finds no running scan never misses one
  // it could have shared.
  struct Guard {
    ScanQueue& queue;
    const std::string& id;
    const std::shared_ptr<ScanSlot>& slot;
    ~Guard() {
      if (!slot->has_result()) slot->set(unexpected(AssetError::invalid("the scan stopped unexpectedly")));
      std::lock_guard lock(queue.mutex_);
      // A queued scan may already have put its own slot here; that entry must stay.
      if (auto entry = queue.running_.find(id); entry != queue.running_.end() && entry->second == slot)
        queue.running_.erase(entry);
    }
  };
  {
    Guard guard{*this, id, slot};
    try {
      slot->set(scan());
    } catch (...) {
      // No exception leaves the library; the guard gives the waiters their answer.
    }
  }
  return slot->wait();
}

}  // namespace corvelin
