#include "record/camera/camera_feed.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstddef>
#include <span>
#include <utility>

#include "core/overloaded.h"
#include "record/camera/camera_source.h"
#include "record/capture/preview/preview_sink.h"
#include "record/take/guards.h"

namespace corvelin::record::camera {
namespace {

// A call into the inner feed; an exception it lets out is that call's failure (or, stopping, nothing).
Result<void, std::string> guarded_start(CameraFeed& feed, CameraDeliver deliver) {
  auto started = guarded([&] { return feed.start(std::move(deliver)); });
  if (!started) return unexpected(reason_of(Input::camera_picture, started.error()));
  return std::move(*started);
}

void offer(PreviewSink& preview, const Picture& picture, Time time) {
  const AVFrame& frame = picture->frame();
  if (frame.width <= 0 || frame.height <= 0) return;
  const auto width = static_cast<std::uint32_t>(frame.width);
  const auto height = static_cast<std::uint32_t>(frame.height);
  const auto plane = [&](int index, std::size_t rows) {
    const auto stride = static_cast<std::size_t>(frame.linesize[index]);
    return std::span<const std::uint8_t>(frame.data[index], stride * rows);
  };
  if (frame.format == AV_PIX_FMT_NV12) {
    if (frame.data[0] == nullptr || frame.data[1] == nullptr || frame.linesize[0] <= 0 || frame.linesize[1] <= 0)
      return;
    preview.offer_nv12(width, height, time, plane(0, height), static_cast<std::size_t>(frame.linesize[0]),
                       plane(1, (std::size_t{height} + 1) / 2), static_cast<std::size_t>(frame.linesize[1]));
  } else if (frame.format == AV_PIX_FMT_BGRA) {
    if (frame.data[0] == nullptr || frame.linesize[0] <= 0) return;
    preview.offer_bgra(width, height, time, plane(0, height), static_cast<std::size_t>(frame.linesize[0]));
  }
}

}  // namespace

CameraDeliver CameraDeliver::to_source(std::shared_ptr<CameraSourceShared> source) {
  return CameraDeliver(Target(std::move(source)));
}

CameraDeliver CameraDeliver::to_hub(std::shared_ptr<CameraHub> hub) { return CameraDeliver(Target(std::move(hub))); }

void CameraDeliver::frame(Picture picture, Time time) const {
  std::visit([&](const auto& target) { target->frame(std::move(picture), time); }, target_);
}

void CameraDeliver::gone(const std::string& reason) const {
  std::visit(Overloaded{[&](const std::shared_ptr<CameraSourceShared>& source) { source->end(reason); },
                        [&](const std::shared_ptr<CameraHub>& hub) { hub->gone(reason); }},
             target_);
}

void CameraDeliver::skipped() const {
  std::visit([](const auto& target) { target->skipped(); }, target_);
}

void CameraHub::frame(Picture picture, Time time) {
  std::shared_ptr<PreviewSink> preview;
  std::shared_ptr<CameraTap> tap;
  {
    const std::lock_guard lock(mutex_);
    preview = preview_;
    tap = tap_;
  }
  if (preview && picture && preview->due(time)) offer(*preview, picture, time);
  if (tap) tap->frame(picture, time);
  // Held while the take is handed the picture, so it can't be detached halfway.
  const std::lock_guard lock(mutex_);
  if (deliver_) deliver_->frame(std::move(picture), time);
}

void CameraHub::gone(const std::string& reason) {
  const std::lock_guard lock(mutex_);
  if (gone_) return;
  gone_ = reason;
  if (deliver_) deliver_->gone(reason);
}

void CameraHub::skipped() {
  const std::lock_guard lock(mutex_);
  if (deliver_) deliver_->skipped();
}

SharedCameraFeed::SharedCameraFeed(std::shared_ptr<CameraFeed> feed)
    : feed_(std::move(feed)), hub_(std::make_shared<CameraHub>()) {}

std::shared_ptr<SharedCameraFeed> SharedCameraFeed::create(std::shared_ptr<CameraFeed> feed) {
  return std::shared_ptr<SharedCameraFeed>(new SharedCameraFeed(std::move(feed)));
}

SharedCameraFeed::~SharedCameraFeed() {
  const std::lock_guard use(use_);
  if (running_) halt();
}

std::optional<std::string> SharedCameraFeed::gone() {
  const std::lock_guard lock(hub_->mutex_);
  return hub_->gone_;
}

Result<void, std::string> SharedCameraFeed::run() {
  {
    const std::lock_guard lock(hub_->mutex_);
    if (hub_->gone_) return unexpected(*hub_->gone_);
  }
  if (running_) return {};
  auto started = guarded_start(*feed_, CameraDeliver::to_hub(hub_));
  if (!started) return started;
  running_ = true;
  return {};
}

void SharedCameraFeed::halt() {
  running_ = false;
  (void)guarded([&] { feed_->stop(); });
}

Result<void, std::string> SharedCameraFeed::preview(std::shared_ptr<PreviewSink> preview) {
  const std::lock_guard use(use_);
  {
    const std::lock_guard lock(hub_->mutex_);
    hub_->preview_ = std::move(preview);
  }
  auto ran = run();
  if (ran) previewing_ = true;
  return ran;
}

void SharedCameraFeed::stop_preview() {
  const std::lock_guard use(use_);
  {
    const std::lock_guard lock(hub_->mutex_);
    hub_->preview_.reset();
  }
  previewing_ = false;
  if (!lent_ && running_) halt();
}

void SharedCameraFeed::set_tap(std::shared_ptr<CameraTap> tap) {
  const std::lock_guard lock(hub_->mutex_);
  hub_->tap_ = std::move(tap);
}

bool SharedCameraFeed::has_tap(const std::shared_ptr<CameraTap>& tap) {
  const std::lock_guard lock(hub_->mutex_);
  return hub_->tap_ != nullptr && hub_->tap_ == tap;
}

Result<void, std::string> SharedCameraFeed::start(CameraDeliver deliver) {
  const std::lock_guard use(use_);
  auto ran = run();
  if (!ran) return ran;
  {
    const std::lock_guard lock(hub_->mutex_);
    hub_->deliver_ = std::move(deliver);
  }
  lent_ = true;
  return {};
}

void SharedCameraFeed::stop() {
  const std::lock_guard use(use_);
  {
    const std::lock_guard lock(hub_->mutex_);
    hub_->deliver_.reset();
  }
  lent_ = false;
  if (!previewing_ && running_) halt();
}

}  // namespace corvelin::record::camera
