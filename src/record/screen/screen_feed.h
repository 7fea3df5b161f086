#pragma once
// A screen feed is a running capture of a display or a window that hands every picture, with its time on the
// host clock, to one receiver: a take's screen source, or the recording room's hub. `ScreenCaptureFeed` is the
// capture itself: it owns the plan (settings, filter, target and options), starts and stops the stream, changes
// what is kept out while it runs (never restarting the stream, never changing its size), and watches for the
// display or the window going away. `SharedScreenFeed` keeps one running for the room's preview and tap and lends
// it to a take that records the same screen.
//
// Lock order: the shared feed's use lock, then the hub's lock, then the borrowing take's locks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "record/screen/screen_plan.h"
#include "record/screen/x11_capture.h"
#include "record/sharing/feed_sharing.h"

namespace corvelin::record::screen {

class ScreenSourceShared;
class ScreenHub;

// Where a feed's pictures go.
class ScreenDeliver {
 public:
  static ScreenDeliver to_source(std::shared_ptr<ScreenSourceShared> source);
  static ScreenDeliver to_hub(std::shared_ptr<ScreenHub> hub);

  // A new picture as BGRA rows, valid only during the call.
  void frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                    std::size_t byte_count, std::size_t bytes_per_row) const;
  // The same picture for the tap.
  void tap(const BgraImage& picture, Time time) const;
  // The screen showed nothing new at `time`.
  void still(Time time) const;
  // The capture ended or its subject went away, with the sentence that says why.
  void gone(const std::string& reason) const;
  // A sample that couldn't be used, and how long after its capture a picture arrived: diagnostics only.
  void ignored() const;
  void arrived(double latency) const;

 private:
  using Target = std::variant<std::shared_ptr<ScreenSourceShared>, std::shared_ptr<ScreenHub>>;
  explicit ScreenDeliver(Target target) : target_(std::move(target)) {}

  Target target_;
};

class ScreenFeed {
 public:
  virtual ~ScreenFeed() = default;
  virtual Result<void, std::string> start(ScreenDeliver deliver) = 0;
  // A feed that is not running does nothing.
  virtual void stop() = 0;
  // Changes the windows a display capture leaves out.
  virtual Result<void, std::string> keep_windows_out(const std::vector<std::uint32_t>& ids) = 0;
};

// Receives every picture of the room's screen (the teleprompter's video sender), valid only during the call.
class ScreenTap {
 public:
  virtual ~ScreenTap() = default;
  virtual void frame(const BgraImage& picture, Time time) = 0;
};

// The room's receiver of its shared feed.
class ScreenHub {
 public:
  void frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                    std::size_t byte_count, std::size_t bytes_per_row);
  void tap(const BgraImage& picture, Time time);
  void still(Time time);
  // Only the first reason is kept and passed on.
  void gone(const std::string& reason) { state_.end(reason); }
  void ignored();
  void arrived(double latency);

 private:
  friend class SharedScreenFeed;

  HubState<ScreenDeliver, ScreenTap> state_;
};

// The stream's receiver: sorts samples into new pictures, still moments and samples to ignore, and tells a stop
// by itself apart from the one the feed's owner asked for.
class ScreenOutput final : public OutputHandler {
 public:
  ScreenOutput(ScreenDeliver deliver, ScreenTarget target, std::shared_ptr<std::atomic<bool>> stopped,
               std::string display);
  void sample(const ScreenSample& sample) override;
  // Nothing when the owner is stopping the feed; otherwise the binding's sentence while the target is still
  // there, else the sentence of the window closed or the display gone.
  void stopped(std::string reason, int code) override;

 private:
  ScreenDeliver deliver_;
  ScreenTarget target_;
  std::shared_ptr<std::atomic<bool>> stopped_;
  std::string display_;
};

class ScreenCaptureFeed final : public ScreenFeed {
 public:
  // Plans the capture; nothing runs yet.
  static Result<std::unique_ptr<ScreenCaptureFeed>, std::string> create(ScreenTarget target,
                                                                        ScreenSourceOptions options);
  ScreenCaptureFeed(const ScreenCaptureFeed&) = delete;
  ScreenCaptureFeed& operator=(const ScreenCaptureFeed&) = delete;
  ~ScreenCaptureFeed() override;

  ScreenTarget target();
  const StreamSettings& settings() const { return settings_; }
  const std::string& size_note() const { return size_note_; }
  // The planned pixel size, fixed for the feed's life.
  std::pair<std::uint32_t, std::uint32_t> size() const { return size_; }

  Result<void, std::string> keep_out(const std::vector<std::uint32_t>& ids, std::optional<ContentScope> scope);
  // Only what is kept out may change, and only while the planned size stays; on any refusal the capture, its
  // target, options and filter stay as they were.
  Result<void, std::string> refilter(const ScreenTarget& new_target, std::optional<ContentScope> scope);

  Result<void, std::string> start(ScreenDeliver deliver) override;
  void stop() override;
  // A window capture, or the list already kept out, changes nothing.
  Result<void, std::string> keep_windows_out(const std::vector<std::uint32_t>& ids) override;

  // How many filter changes reached a running stream (for tests).
  std::uint64_t stream_filter_changes() const { return stream_filter_changes_.load(); }

 private:
  ScreenCaptureFeed(ScreenPlan plan, ScreenTarget target, ScreenSourceOptions options);

  struct Watch;
  struct Running {
    std::unique_ptr<Stream> stream;
    std::shared_ptr<Watch> watch;
    std::thread watch_thread;
    std::shared_ptr<std::atomic<bool>> stopped;
  };

  StreamSettings settings_;
  std::string size_note_;
  std::pair<std::uint32_t, std::uint32_t> size_;
  std::mutex target_mutex_;
  ScreenTarget target_;
  std::mutex options_mutex_;
  ScreenSourceOptions options_;
  std::mutex filter_mutex_;
  Filter filter_;
  std::mutex running_mutex_;
  std::optional<Running> running_;
  std::atomic<std::uint64_t> stream_filter_changes_{0};
};

class SharedScreenFeed final : public ScreenFeed {
 public:
  static std::shared_ptr<SharedScreenFeed> create(std::shared_ptr<ScreenFeed> feed);
  SharedScreenFeed(const SharedScreenFeed&) = delete;
  SharedScreenFeed& operator=(const SharedScreenFeed&) = delete;

  // The first reason the feed ended; once there is one, every later preview or borrow fails with it.
  std::optional<std::string> gone() { return sharing_.gone(); }
  // The room's preview: stored (it stays stored when running fails), then the feed runs.
  Result<void, std::string> preview(std::shared_ptr<PreviewSink> preview) {
    return sharing_.preview(std::move(preview));
  }
  // Clears the preview; the feed stops unless a take borrows it.
  void stop_preview() { sharing_.stop_preview(); }
  void set_tap(std::shared_ptr<ScreenTap> tap) { sharing_.set_tap(std::move(tap)); }
  bool has_tap(const std::shared_ptr<ScreenTap>& tap) { return sharing_.has_tap(tap); }

  // A take borrows the feed: it runs, and its pictures go to `deliver` as well.
  Result<void, std::string> start(ScreenDeliver deliver) override { return sharing_.start(std::move(deliver)); }
  // The take gives it back; the feed stops unless the room previews it.
  void stop() override { sharing_.stop(); }
  Result<void, std::string> keep_windows_out(const std::vector<std::uint32_t>& ids) override {
    return sharing_.feed().keep_windows_out(ids);
  }

 private:
  explicit SharedScreenFeed(std::shared_ptr<ScreenFeed> feed);

  // Declared first, so the inner feed is stopped before the hub goes.
  std::shared_ptr<ScreenHub> hub_;
  FeedSharing<ScreenFeed, ScreenDeliver, ScreenTap> sharing_;
};

}  // namespace corvelin::record::screen
