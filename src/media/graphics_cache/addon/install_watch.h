#pragma once
// The handle an add-on install and the interface share: which step the install is at, how many bytes have
// come in, and the person's cancel, which also stops the download that is running. Shared through a
// std::shared_ptr; every call is safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace corvelin::net {
class DownloadWatch;
}

namespace corvelin::graphics_cache::addon {

enum class InstallStep : std::uint8_t { downloading, unpacking, finishing };

inline constexpr std::string_view kCancelled = "The download was cancelled.";

class InstallWatch {
 public:
  // `total` is the manifest's download size.
  explicit InstallWatch(std::uint64_t total) : total_(total) {}

  // "The download was cancelled." once cancelled.
  Result<void, std::string> checkpoint() const;
  bool is_cancelled() const { return cancelled_.load(); }
  InstallStep step() const;
  // Cancels, and stops the download in progress, if any.
  void cancel();
  // (bytes in so far, total): parts verified plus what the current download has received, at most the total.
  std::pair<std::uint64_t, std::uint64_t> progress() const;
  // progress ÷ total; 0 for a total of 0.
  double fraction() const;
  std::uint64_t total() const { return total_; }

  // The installer's side.
  void set_step(InstallStep step);
  void add_done(std::uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  // Puts the part's download watch in the slot; cancels it at once when a cancel came first.
  void publish(std::shared_ptr<net::DownloadWatch> download);
  void clear_download();

 private:
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> cancelled_{false};
  mutable std::mutex step_mutex_;
  InstallStep step_ = InstallStep::downloading;
  mutable std::mutex download_mutex_;
  std::shared_ptr<net::DownloadWatch> download_;
};

}  // namespace corvelin::graphics_cache::addon
