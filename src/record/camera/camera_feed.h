#pragma once
// A camera feed is a running camera capture that hands every picture, with its time on the host clock, to one
// receiver: a take's camera source, or the recording room's hub. The room's hub passes each picture to the room's
// preview and tap and, while a take borrows the room's camera, to that take. The shared feed keeps one real or
// made-up feed running for as long as the preview or a borrowing take needs it.
//
// Lock order: the shared feed's use lock, then the hub's lock, then the borrowing take's locks.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/frames/pixel_buffer.h"
#include "record/sharing/feed_sharing.h"

namespace corvelin::record::camera {

// A picture as it travels from the feed to the encoder: one shared buffer, never copied on the way.
using Picture = av::platform::SharedPixelBuffer;

struct CameraSourceShared;
class CameraHub;

// Where a feed's pictures go.
class CameraDeliver {
 public:
  static CameraDeliver to_source(std::shared_ptr<CameraSourceShared> source);
  static CameraDeliver to_hub(std::shared_ptr<CameraHub> hub);

  void frame(Picture picture, Time time) const;
  // The feed ended for good, with the sentence that says why.
  void gone(const std::string& reason) const;
  // The feed had to leave out a picture it could not read; the take counts it as shed.
  void skipped() const;

 private:
  using Target = std::variant<std::shared_ptr<CameraSourceShared>, std::shared_ptr<CameraHub>>;
  explicit CameraDeliver(Target target) : target_(std::move(target)) {}

  Target target_;
};

class CameraFeed {
 public:
  virtual ~CameraFeed() = default;
  // Starts capturing into `deliver`; an error means nothing runs.
  virtual Result<void, std::string> start(CameraDeliver deliver) = 0;
  // Stops capturing; a feed that is not running does nothing.
  virtual void stop() = 0;
};

// Receives every picture of the room's camera (the teleprompter's video sender).
class CameraTap {
 public:
  virtual ~CameraTap() = default;
  virtual void frame(const Picture& picture, Time time) = 0;
};

// The room's receiver of its shared feed.
class CameraHub {
 public:
  void frame(Picture picture, Time time);
  // Only the first reason is kept and passed on; later ones are ignored.
  void gone(const std::string& reason) { state_.end(reason); }
  void skipped();

 private:
  friend class SharedCameraFeed;

  HubState<CameraDeliver, CameraTap> state_;
};

class SharedCameraFeed final : public CameraFeed {
 public:
  static std::shared_ptr<SharedCameraFeed> create(std::shared_ptr<CameraFeed> feed);
  SharedCameraFeed(const SharedCameraFeed&) = delete;
  SharedCameraFeed& operator=(const SharedCameraFeed&) = delete;

  // The first reason the feed ended; once there is one, every later preview or borrow fails with it.
  std::optional<std::string> gone() { return sharing_.gone(); }

  // The room's preview: stored (it stays stored when running fails), then the feed runs.
  Result<void, std::string> preview(std::shared_ptr<PreviewSink> preview) {
    return sharing_.preview(std::move(preview));
  }
  // Clears the preview; the feed stops unless a take borrows it.
  void stop_preview() { sharing_.stop_preview(); }

  // A tap alone doesn't start the feed; it gets pictures while the preview or a take keeps the feed running.
  void set_tap(std::shared_ptr<CameraTap> tap) { sharing_.set_tap(std::move(tap)); }
  // Whether the hub holds this very tap.
  bool has_tap(const std::shared_ptr<CameraTap>& tap) { return sharing_.has_tap(tap); }

  // A take borrows the feed: it runs, and its pictures go to `deliver` as well.
  Result<void, std::string> start(CameraDeliver deliver) override { return sharing_.start(std::move(deliver)); }
  // The take gives it back; the feed stops unless the room previews it.
  void stop() override { sharing_.stop(); }

 private:
  explicit SharedCameraFeed(std::shared_ptr<CameraFeed> feed);

  // Declared first, so the inner feed is stopped before the hub goes.
  std::shared_ptr<CameraHub> hub_;
  FeedSharing<CameraFeed, CameraDeliver, CameraTap> sharing_;
};

}  // namespace corvelin::record::camera
