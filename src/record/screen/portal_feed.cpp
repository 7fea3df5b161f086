/*
 * Hands a PipeWire stream's pictures to the take from two threads that meet in one shared Newest.
 * The stream's callbacks write the latest picture or the end reason there under its mutex, and a
 * pacer thread wakes at each tick to deliver what it finds. Newest is held by shared pointer from
 * both sides, so neither depends on the other's lifetime. The pointer bypasses it and goes
 * straight from the stream's callback to the receiver.
 */
#include "record/screen/portal_feed.h"

#include <algorithm>
#include <chrono>

#include "core/host_clock.h"
#include "core/thread_name.h"
#include "record/take/take_clock.h"

namespace corvelin::record::screen {

// size_ reads the members, not the moved-from parameters, so subject_ and options_ must stay
// declared before it.
PortalScreenFeed::PortalScreenFeed(StreamSubject subject, ScreenSourceOptions options)
    : subject_(std::move(subject)),
      options_(std::move(options)),
      size_(pixel_size(subject_.width, subject_.height, 1.0, options_.max_side)) {}

std::unique_ptr<PortalScreenFeed> PortalScreenFeed::create(StreamSubject subject, ScreenSourceOptions options) {
  return std::unique_ptr<PortalScreenFeed>(new PortalScreenFeed(std::move(subject), std::move(options)));
}

PortalScreenFeed::~PortalScreenFeed() { stop(); }

void PortalScreenFeed::set_cursor_receiver(std::function<void(const StreamCursor&)> receiver) {
  const std::lock_guard lock(cursor_mutex_);
  // An empty function is stored as null, which leaves the callback a single check.
  cursor_ = receiver ? std::make_shared<std::function<void(const StreamCursor&)>>(std::move(receiver)) : nullptr;
}

Result<void, std::string> PortalScreenFeed::start(ScreenDeliver deliver) {
  const std::lock_guard lock(running_mutex_);
  // A start while running_ is set succeeds without effect and drops the new deliver, also after
  // the stream ended by itself, until stop() clears it.
  if (running_) return {};
  auto remote = subject_.remote ? subject_.remote() : Result<int, std::string>(-1);
  if (!remote) return unexpected(std::move(remote.error()));

  auto newest = std::make_shared<Newest>();
  StreamEvents events;
  events.picture = [newest](const StreamPicture& picture) {
    const std::lock_guard guard(newest->mutex);
    // Rows are packed without the stream's padding: at width 100 a row is 400 bytes, so with
    // bytes_per_row 448 row 1 is read at 448 and written at 400.
    const std::size_t row = std::size_t{picture.width} * 4;
    newest->pixels.resize(row * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
      std::copy_n(picture.pixels + y * picture.bytes_per_row, row, newest->pixels.data() + y * row);
    newest->width = picture.width;
    newest->height = picture.height;
    newest->seconds = picture.seconds;
    newest->fresh = true;
  };
  events.cursor = [this](const StreamCursor& cursor) {
    std::shared_ptr<std::function<void(const StreamCursor&)>> receiver;
    {
      const std::lock_guard guard(cursor_mutex_);
      // The copy lets the receiver run outside the lock, so it may itself call
      // set_cursor_receiver; a receiver just replaced can still finish one call.
      receiver = cursor_;
    }
    if (receiver) (*receiver)(cursor);
  };
  events.ended = [newest](const std::string& reason) {
    const std::lock_guard guard(newest->mutex);
    if (!newest->ended) newest->ended = reason;
    newest->wake.notify_all();
  };
  auto stream = PipeWireStream::open(*remote, subject_.node, std::move(events));
  if (!stream) return unexpected(std::move(stream.error()));

  // A rate of 0 becomes 1, which keeps the division below finite and the period at one second.
  const double rate = std::max(options_.rate, 1.0);
  std::thread pacer([newest, deliver = std::move(deliver), rate] {
    name_this_thread("corvelin-record screen pace");
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto next = Clock::now() + period;
    std::vector<std::uint8_t> pixels;
    bool shown = false;  // a picture went out: from then on a tick without one is a still moment
    for (;;) {
      std::unique_lock lock(newest->mutex);
      // A new picture doesn't wake the pacer; only stop or the stream's end cuts the wait for the
      // tick short.
      newest->wake.wait_until(lock, next, [&] { return newest->stop || newest->ended.has_value(); });
      // Checked before ended, so a requested stop isn't reported as a loss.
      if (newest->stop) return;
      if (newest->ended) {
        const std::string reason = *newest->ended;
        lock.unlock();
        deliver.gone(reason);
        return;
      }
      const auto now = Clock::now();
      next += period;
      // After a stall (a suspended machine) the pace starts again from now instead of catching up.
      if (next < now) next = now + period;
      if (newest->fresh) {
        newest->fresh = false;
        // Swapping instead of copying keeps the lock short, and the pacer then reads the buffer
        // alone while the stream fills the other.
        pixels.swap(newest->pixels);
        const std::uint32_t width = newest->width;
        const std::uint32_t height = newest->height;
        const double seconds = newest->seconds;
        lock.unlock();
        const Time time = take_time_of_seconds(seconds);
        deliver.frame_pixels(width, height, time, pixels.data(), pixels.size(), std::size_t{width} * 4);
        deliver.tap(BgraImage{pixels.data(), pixels.size(), std::size_t{width} * 4, width, height}, time);
        deliver.arrived(host_seconds() - seconds);
        shown = true;
      } else if (shown) {
        lock.unlock();
        deliver.still(take_time_of_seconds(host_seconds()));
      }
    }
  });
  running_ = Running{std::move(*stream), std::move(newest), std::move(pacer)};
  return {};
}

void PortalScreenFeed::stop() {
  std::optional<Running> running;
  {
    const std::lock_guard lock(running_mutex_);
    // Taken out under the lock but shut down outside it; a second stop finds nothing.
    running.swap(running_);
  }
  if (!running) return;
  // The stream first, so nothing more arrives; then the pacer.
  running->stream.reset();
  {
    const std::lock_guard lock(running->newest->mutex);
    running->newest->stop = true;
    running->newest->wake.notify_all();
  }
  if (running->pacer.joinable()) running->pacer.join();
}

}  // namespace corvelin::record::screen
