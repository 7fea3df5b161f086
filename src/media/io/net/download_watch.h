#pragma once
// The meeting point of a thread that waits for a transfer and the threads that show its progress or stop it.
// Shared behind a std::shared_ptr; every call is safe from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "media/io/facts/media_error.h"

namespace corvelin::net {

class DownloadWatch {
 public:
  // Bytes so far (sent, for an upload) and, when known, bytes expected. An absent total keeps the earlier one.
  void report(std::uint64_t received, std::optional<std::uint64_t> total = std::nullopt) {
    received_.store(received, std::memory_order_relaxed);
    if (total) total_.store(*total, std::memory_order_relaxed);
  }

  // (received, total); the total is absent while it is unknown (0).
  std::pair<std::uint64_t, std::optional<std::uint64_t>> progress() const {
    std::uint64_t total = total_.load(std::memory_order_relaxed);
    return {received_.load(std::memory_order_relaxed), total == 0 ? std::nullopt : std::optional(total)};
  }

  // The address the transfer is at: the request's, then each redirect's as it is followed, so after a failure it
  // names the place that failed. Empty until the transfer starts.
  void report_address(std::string address) {
    const std::lock_guard lock(address_mutex_);
    address_ = std::move(address);
  }
  std::string address() const {
    const std::lock_guard lock(address_mutex_);
    return address_;
  }

  // Asks the transfer to stop; never undone.
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool is_cancelled() const { return cancelled_.load(std::memory_order_acquire); }

  static MediaError cancelled_error() { return MediaError::failed("The download was cancelled."); }

 private:
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> cancelled_{false};
  mutable std::mutex address_mutex_;
  std::string address_;
};

}  // namespace corvelin::net
