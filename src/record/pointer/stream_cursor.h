#pragma once
// The pointer of a take on Wayland, where a portal stream sends it beside the screen's pictures: the screen feed
// hands each report to a relay, and while a take records, its pointer source turns them into the pointer lane's
// positions and pictures, written as the X11 reader writes them. A stream tells no buttons, so the lane holds
// moves only.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/screen/pipewire_stream.h"
#include "record/take/cursor_queue.h"
#include "record/take/take_clock.h"

namespace corvelin::record::pointer {

// From the screen feed to whichever pointer source listens; every copy of an opener shares one.
class CursorRelay {
 public:
  void tell(const screen::StreamCursor& cursor);
  // One listener at a time; none stops listening.
  void listen(std::shared_ptr<CursorQueue> queue, std::shared_ptr<const TakeClock> clock);
  void stop_listening() { listen(nullptr, nullptr); }

 private:
  std::mutex mutex_;
  std::shared_ptr<CursorQueue> queue_;
  std::shared_ptr<const TakeClock> clock_;
  std::vector<std::uint8_t> last_png_;  // the picture last pushed to this listener
  // The stream's newest picture with its hot spot: a stream sends it only when it changes, so a take that starts
  // later gets it from here.
  std::optional<screen::StreamCursor> last_picture_;
};

// What a report puts in the lane: its position, and its picture when it brings one that looks new.
std::vector<CursorItem> cursor_items(const screen::StreamCursor& cursor, Time time,
                                     std::vector<std::uint8_t>& last_png);

class StreamCursorSource final : public CursorSource {
 public:
  StreamCursorSource(std::shared_ptr<CursorRelay> relay, std::shared_ptr<const TakeClock> clock)
      : relay_(std::move(relay)), clock_(std::move(clock)) {}
  ~StreamCursorSource() override { stop(); }

  Result<void, std::string> start(std::shared_ptr<CursorQueue> queue) override;
  void stop() override;

 private:
  std::shared_ptr<CursorRelay> relay_;
  std::shared_ptr<const TakeClock> clock_;
  bool running_ = false;
};

}  // namespace corvelin::record::pointer
