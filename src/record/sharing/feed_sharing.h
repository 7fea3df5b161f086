#pragma once
// The rules of a live feed the recording room keeps running and lends to a take, the same for cameras and
// screens: the inner feed runs while the room previews it or a take borrows it, and stops when neither does; the
// first reason it ended is kept, and every later preview or borrow fails with it.
//
// Lock order: the use lock, then the hub's state lock (inside which the borrowing take takes its own locks).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/result.h"
#include "record/take/guards.h"
#include "record/take/inputs.h"

namespace corvelin::record {

class PreviewSink;

// What the room's hub of a shared feed holds: the borrowing take, the first end, the preview and the tap.
template <class Deliver, class Tap>
struct HubState {
  std::mutex mutex;
  std::optional<Deliver> deliver;
  std::optional<std::string> gone;
  std::shared_ptr<PreviewSink> preview;
  std::shared_ptr<Tap> tap;

  // The first reason counts and reaches the take; later ones are dropped.
  void end(const std::string& reason) {
    const std::lock_guard lock(mutex);
    if (gone) return;
    gone = reason;
    if (deliver) deliver->gone(reason);
  }
};

template <class Feed, class Deliver, class Tap>
class FeedSharing {
 public:
  // `to_hub` is what the inner feed delivers to; an exception out of the inner feed is worded for `input`.
  FeedSharing(std::shared_ptr<Feed> feed, HubState<Deliver, Tap>& hub, Deliver to_hub, Input input)
      : feed_(std::move(feed)), hub_(hub), to_hub_(std::move(to_hub)), input_(input) {}
  FeedSharing(const FeedSharing&) = delete;
  FeedSharing& operator=(const FeedSharing&) = delete;
  // Stops the inner feed when it still runs.
  ~FeedSharing() {
    const std::lock_guard use(use_);
    if (running_) halt();
  }

  Feed& feed() { return *feed_; }

  std::optional<std::string> gone() {
    const std::lock_guard lock(hub_.mutex);
    return hub_.gone;
  }

  // The preview is stored (and stays stored when running fails), then the feed runs.
  Result<void, std::string> preview(std::shared_ptr<PreviewSink> preview) {
    const std::lock_guard use(use_);
    {
      const std::lock_guard lock(hub_.mutex);
      hub_.preview = std::move(preview);
    }
    auto ran = run();
    if (ran) previewing_ = true;
    return ran;
  }

  void stop_preview() {
    const std::lock_guard use(use_);
    {
      const std::lock_guard lock(hub_.mutex);
      hub_.preview.reset();
    }
    previewing_ = false;
    if (!lent_ && running_) halt();
  }

  // A tap alone doesn't start the feed.
  void set_tap(std::shared_ptr<Tap> tap) {
    const std::lock_guard lock(hub_.mutex);
    hub_.tap = std::move(tap);
  }
  bool has_tap(const std::shared_ptr<Tap>& tap) {
    const std::lock_guard lock(hub_.mutex);
    return hub_.tap != nullptr && hub_.tap == tap;
  }

  Result<void, std::string> start(Deliver deliver) {
    const std::lock_guard use(use_);
    auto ran = run();
    if (!ran) return ran;
    {
      const std::lock_guard lock(hub_.mutex);
      hub_.deliver = std::move(deliver);
    }
    lent_ = true;
    return {};
  }

  void stop() {
    const std::lock_guard use(use_);
    {
      const std::lock_guard lock(hub_.mutex);
      hub_.deliver.reset();
    }
    lent_ = false;
    if (!previewing_ && running_) halt();
  }

 private:
  // Under the use lock.
  Result<void, std::string> run() {
    {
      const std::lock_guard lock(hub_.mutex);
      if (hub_.gone) return unexpected(*hub_.gone);
    }
    if (running_) return {};
    auto started = guarded([&] { return feed_->start(to_hub_); });
    if (!started) return unexpected(reason_of(input_, started.error()));
    if (!*started) return std::move(*started);
    running_ = true;
    return {};
  }

  void halt() {
    running_ = false;
    (void)guarded([&] { feed_->stop(); });
  }

  std::shared_ptr<Feed> feed_;
  HubState<Deliver, Tap>& hub_;
  Deliver to_hub_;
  Input input_;
  std::mutex use_;
  bool running_ = false;
  bool previewing_ = false;
  bool lent_ = false;
};

}  // namespace corvelin::record
