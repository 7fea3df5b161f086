/*
 * Carries an install's step, byte count and cancel between the installer and whoever watches it.
 * One mutex guards the step and another the download slot, while the finished bytes and the cancel
 * flag are atomics. progress() adds the slot's live bytes to the finished ones, and fraction()
 * divides that by the total.
 */
#include "media/graphics_cache/addon/install_watch.h"

#include <algorithm>
#include <limits>

#include "media/io/net/download_watch.h"

namespace corvelin::graphics_cache::addon {

Result<void, std::string> InstallWatch::checkpoint() const {
  if (is_cancelled()) return unexpected(std::string(kCancelled));
  return {};
}

InstallStep InstallWatch::step() const {
  std::lock_guard lock(step_mutex_);
  return step_;
}

void InstallWatch::set_step(InstallStep step) {
  std::lock_guard lock(step_mutex_);
  step_ = step;
}

void InstallWatch::cancel() {
  // Set before the slot is looked at: an installer publishing a new watch meanwhile sees the flag afterwards.
  cancelled_.store(true);
  std::lock_guard lock(download_mutex_);
  if (download_) download_->cancel();
}

void InstallWatch::publish(std::shared_ptr<net::DownloadWatch> download) {
  {
    std::lock_guard lock(download_mutex_);
    download_ = download;
  }
  // Read after the slot is filled: a cancel that found the slot empty is caught here, and a later
  // one finds the download in the slot.
  if (cancelled_.load()) download->cancel();
}

void InstallWatch::clear_download() {
  std::lock_guard lock(download_mutex_);
  download_.reset();
}

std::pair<std::uint64_t, std::uint64_t> InstallWatch::progress() const {
  std::uint64_t receiving = 0;
  {
    std::lock_guard lock(download_mutex_);
    if (download_) receiving = download_->progress().first;
  }
  const std::uint64_t done = done_.load(std::memory_order_relaxed);
  // Compared by subtraction so that the sum can't wrap.
  const std::uint64_t sum = receiving > std::numeric_limits<std::uint64_t>::max() - done
                                ? std::numeric_limits<std::uint64_t>::max()
                                : done + receiving;
  return {std::min(total_, sum), total_};
}

double InstallWatch::fraction() const {
  if (total_ == 0) return 0;
  return static_cast<double>(progress().first) / static_cast<double>(total_);
}

}  // namespace corvelin::graphics_cache::addon
