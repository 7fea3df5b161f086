/*
 * Carries camera pictures from a feed to whoever wants them. CameraDeliver hides whether the
 * receiver is a single source or a hub. The hub hands each picture to the preview, then the tap,
 * then the take's deliver, with its state's mutex guarding which of these are attached.
 * SharedCameraFeed ties a feed to a hub by giving it a deliver aimed at that hub.
 */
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

namespace corvelin::record::camera {
namespace {

// Only NV12 and BGRA reach the preview; a picture in another pixel format is passed over silently.
void offer(PreviewSink& preview, const Picture& picture, Time time) {
  const AVFrame& frame = picture->frame();
  if (frame.width <= 0 || frame.height <= 0) return;
  const auto width = static_cast<std::uint32_t>(frame.width);
  const auto height = static_cast<std::uint32_t>(frame.height);
  const auto plane = [&](int index, std::size_t rows) {
    const auto stride = static_cast<std::size_t>(frame.linesize[index]);
    // Covers whole rows with their padding, as a stride may be wider than the picture. The strides
    // are checked to be positive before this runs, because a negative one would turn into a huge
    // size here.
    return std::span<const std::uint8_t>(frame.data[index], stride * rows);
  };
  if (frame.format == AV_PIX_FMT_NV12) {
    if (frame.data[0] == nullptr || frame.data[1] == nullptr || frame.linesize[0] <= 0 || frame.linesize[1] <= 0)
      return;
    // NV12's second plane has half the rows, rounded up: 1080 rows give 540, and 5 give 3.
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
  // Just one target is visited, so the picture is moved once.
  std::visit([&](const auto& target) { target->frame(std::move(picture), time); }, target_);
}

void CameraDeliver::gone(const std::string& reason) const {
  // The two targets name this call differently, so each needs its own branch.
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
    // Copies the pointers and lets go of the lock, so slow preview or tap work doesn't hold it,
    // and both objects live until this call is done even if they are detached meanwhile.
    const std::lock_guard lock(state_.mutex);
    preview = state_.preview;
    tap = state_.tap;
  }
  // An empty picture is kept from the preview only; the tap and the take still receive it.
  if (preview && picture && preview->due(time)) offer(*preview, picture, time);
  if (tap) tap->frame(picture, time);
  // Held while the take is handed the picture, so it can't be detached halfway.
  const std::lock_guard lock(state_.mutex);
  // Reads `deliver` now, not with the first lock, so a take attached or detached in between is
  // respected. The move comes last because the preview and the tap need the picture first.
  if (state_.deliver) state_.deliver->frame(std::move(picture), time);
}

void CameraHub::skipped() {
  const std::lock_guard lock(state_.mutex);
  if (state_.deliver) state_.deliver->skipped();
}

// hub_ has to be declared before sharing_, whose arguments use the hub's state and a deliver that
// shares ownership of the hub.
SharedCameraFeed::SharedCameraFeed(std::shared_ptr<CameraFeed> feed)
    : hub_(std::make_shared<CameraHub>()),
      sharing_(std::move(feed), hub_->state_, CameraDeliver::to_hub(hub_), Input::camera_picture) {}

std::shared_ptr<SharedCameraFeed> SharedCameraFeed::create(std::shared_ptr<CameraFeed> feed) {
  return std::shared_ptr<SharedCameraFeed>(new SharedCameraFeed(std::move(feed)));
}

}  // namespace corvelin::record::camera
