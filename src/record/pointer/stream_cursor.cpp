/*
 * Turns the pointer reports of a screen stream into items for the pointer lane. A report enters
 * through the relay's `tell`, which lends it the remembered picture if the listener has had none,
 * lets `cursor_items` make a position and perhaps a picture of it, and pushes these to the queue.
 * The source does no work per report: it attaches its queue and clock to the relay at the start
 * and detaches them at the stop. One mutex guards the relay's listener and both of its remembered
 * pictures.
 */
#include "record/pointer/stream_cursor.h"

#include <algorithm>

#include "format/recording/recording_cursor.h"
#include "record/pointer/cursor_artwork.h"
#include "record/screen/x11_cursor.h"

namespace corvelin::record::pointer {
namespace {

// A stream's picture (BGRA, straight alpha) as the premultiplied ARGB words the artwork is made from.
screen::CursorImage cursor_image(const screen::StreamCursorBitmap& bitmap, const screen::StreamCursor& cursor) {
  screen::CursorImage image;
  image.width = static_cast<std::uint16_t>(bitmap.width);
  image.height = static_cast<std::uint16_t>(bitmap.height);
  // A negative hot spot would wrap in 16 bits, -1 becoming 65535, so it is raised to 0 first.
  image.hot_x = static_cast<std::uint16_t>(std::max(cursor.hot_x, 0));
  image.hot_y = static_cast<std::uint16_t>(std::max(cursor.hot_y, 0));
  image.argb.resize(std::size_t{bitmap.width} * bitmap.height);
  for (std::size_t i = 0; i < image.argb.size(); ++i) {
    // Rows are read without padding, so `pixels` must hold width × height × 4 bytes.
    const std::uint8_t* p = bitmap.pixels.data() + i * 4;
    const std::uint32_t a = p[3];
    // Adding 127 rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    const auto times_alpha = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    image.argb[i] = (a << 24) | (times_alpha(p[2]) << 16) | (times_alpha(p[1]) << 8) | times_alpha(p[0]);
  }
  return image;
}

}  // namespace

std::vector<CursorItem> cursor_items(const screen::StreamCursor& cursor, Time time,
                                     std::vector<std::uint8_t>& last_png) {
  std::vector<CursorItem> items;
  // Until the stream's size is known there is nothing to take a fraction of.
  if (!cursor.visible || cursor.stream_width == 0 || cursor.stream_height == 0) return items;
  const double w = cursor.stream_width;
  const double h = cursor.stream_height;
  // As the X11 reader does: the display's frame with y upwards, so the fraction counts from the top-left.
  const auto place = format::RecordingCursorMath::normalize({0, -h, w, h}, static_cast<double>(cursor.x),
                                                            -static_cast<double>(cursor.y));
  items.push_back(cursor_item::Position{time, place.x, place.y, format::RecordingCursorEventKind::move, std::nullopt,
                                        place.outside});
  if (cursor.bitmap) {
    // The encoded bytes are compared, so a bitmap sent again unchanged adds no picture.
    if (auto art = artwork_of(cursor_image(*cursor.bitmap, cursor)); art && art->png != last_png) {
      // Copied before the next line moves the bytes away.
      last_png = art->png;
      items.push_back(cursor_item::Picture{time, std::make_shared<const std::vector<std::uint8_t>>(std::move(art->png)),
                                           art->hot_x, art->hot_y, art->width, art->height, 1.0});
    }
  }
  return items;
}

void CursorRelay::tell(const screen::StreamCursor& cursor) {
  const std::lock_guard lock(mutex_);
  // Remembered even when nobody listens, for a listener that comes later.
  if (cursor.bitmap) last_picture_ = cursor;
  if (!queue_ || !clock_) return;
  screen::StreamCursor told = cursor;
  // An empty `last_png_` means that this listener has had no picture yet. Position and visibility
  // stay those of the new report; if it is hidden, nothing is pushed and the next report tries
  // again.
  if (!told.bitmap && last_png_.empty() && last_picture_) {
    told.bitmap = last_picture_->bitmap;
    told.hot_x = last_picture_->hot_x;
    told.hot_y = last_picture_->hot_y;
  }
  // Pushed under the lock, so once `stop_listening` returns no report reaches the old queue.
  for (CursorItem& item : cursor_items(told, clock_->now(), last_png_)) queue_->push(std::move(item));
}

void CursorRelay::listen(std::shared_ptr<CursorQueue> queue, std::shared_ptr<const TakeClock> clock) {
  const std::lock_guard lock(mutex_);
  queue_ = std::move(queue);
  clock_ = std::move(clock);
  // A new listener must get the picture even if it equals the one its predecessor got.
  last_png_.clear();
}

Result<void, std::string> StreamCursorSource::start(std::shared_ptr<CursorQueue> queue) {
  if (running_) return unexpected(std::string("The pointer's reader is already running."));
  relay_->listen(std::move(queue), clock_);
  running_ = true;
  return {};
}

void StreamCursorSource::stop() {
  // Without this check, a source that isn't running could detach another source's listener from
  // the shared relay.
  if (!running_) return;
  relay_->stop_listening();
  running_ = false;
}

}  // namespace corvelin::record::pointer
