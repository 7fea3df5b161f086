/*
 * Works out which kind of picture belongs behind the script and carries such pictures on to the
 * video sender. Camera pictures pass through as they are, while screen images are first checked
 * and then copied into a frame from a pool the tap keeps. That pool is made under a lock at the
 * first usable image and made anew when the image size changes. The remaining functions hold no
 * state: they turn settings, a window size or sender counts into a value or a line of text.
 */
#include "app/prompter/video_behind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include <fmt/format.h>

#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::prompter {

using corvelin::prompter::OverlayMode;
using corvelin::prompter::OverlaySource;

VideoWish video_wish(bool helper_runs, const corvelin::prompter::OverlaySettings& overlay) {
  if (!helper_runs || overlay.mode != OverlayMode::capture) return VideoWish::nothing;
  const std::optional<OverlaySource> source = overlay.source();
  if (!source) return VideoWish::nothing;
  return std::holds_alternative<OverlaySource::Camera>(source->value) ? VideoWish::camera : VideoWish::screen;
}

std::pair<std::uint32_t, std::uint32_t> window_pixels(const corvelin::prompter::Frame& frame) {
  const auto pixels = [](double points) -> std::uint32_t {
    const double doubled = std::round(points * 2);
    // NaN and negative sizes give 0; sizes past 32 bits stop at the largest.
    if (!(doubled > 0)) return 0;
    // The limit is tested before the cast, because converting a double beyond the target type's
    // range is undefined.
    return doubled >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(doubled);
  };
  return {pixels(frame.width), pixels(frame.height)};
}

std::string video_status_line(const corvelin::prompter::SenderStats& s, std::string_view tapped, bool connected) {
  // The divisor is at least 1, so the averages hold up before anything was sent. Times are kept in
  // seconds and shown in milliseconds: 0.008 s over 4 frames prints as 2.00.
  const double sent = s.sent < 2 ? 1.0 : static_cast<double>(s.sent);
  return fmt::format(
      "tapped={} connected={} sent={} offered={} replaced={} busy={} skipped={} undelivered={} rings={} size={}x{} "
      "from={}x{} copy_ms={:.2f}/{:.2f} cpu_ms={:.2f} held_ms={:.2f}/{:.2f} gpu={}",
      tapped, connected, s.sent, s.offered, s.replaced, s.busy, s.skipped, s.undelivered, s.rings, s.size[0], s.size[1],
      s.from[0], s.from[1], s.copy_total / sent * 1000, s.copy_max * 1000, s.cpu_total / sent * 1000,
      s.held_total / sent * 1000, s.held_max * 1000, s.gpu);
}

void VideoTap::frame(const corvelin::record::camera::Picture& picture, Time time) {
  if (picture) sender_->offer(picture, time);
}

void VideoTap::frame(const corvelin::record::screen::BgraImage& picture, Time time) {
  if (picture.pixels == nullptr || picture.width == 0 || picture.height == 0) return;
  const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
  // The last row needs just its visible bytes, not a full stride: 10x3 pixels at 64 bytes per row
  // need 64 * 2 + 40 = 168 bytes.
  if (picture.bytes_per_row < row || picture.byte_count < picture.bytes_per_row * (picture.height - 1) + row) return;
  std::lock_guard hold(pool_lock_);
  if (!pool_ || pool_->width() != static_cast<int>(picture.width) ||
      pool_->height() != static_cast<int>(picture.height)) {
    pool_ = encode::make_pool(picture.width, picture.height, PixelLayout::bgra);
    if (!pool_) return;
  }
  av::libav::Frame copy = pool_->frame();
  if (!copy || copy->data[0] == nullptr || copy->linesize[0] < static_cast<int>(row)) return;
  // Copied row by row, because the image and the pooled frame may pad their rows differently.
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(copy->data[0] + static_cast<std::size_t>(copy->linesize[0]) * y,
                picture.pixels + picture.bytes_per_row * y, row);
  }
  sender_->offer_screen(std::make_shared<const av::platform::PixelBuffer>(std::move(copy), time.seconds()), time);
}

}  // namespace corvelin::app::prompter
