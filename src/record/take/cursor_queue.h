#pragma once
// The pointer's side of a take: the interface of a pointer source, and the queue it feeds. The source samples
// the pointer on its own thread and pushes positions, button presses and the pointer's picture; the take drains
// the queue into the pointer logs on its own schedule, so a push never wakes anyone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "format/recording/recording_cursor.h"

namespace corvelin::record {

namespace cursor_item {
// Where the pointer was on the recorded display (0 to 1 from its top-left corner), and what its buttons did.
struct Position {
  Time time;
  double x = 0;
  double y = 0;
  format::RecordingCursorEventKind kind = format::RecordingCursorEventKind::move;
  std::optional<format::RecordingCursorButton> button;
  bool off_display = false;  // the pointer was off the display and its position clamped
  friend bool operator==(const Position&, const Position&) = default;
};
// What the pointer looks like from `time` on: a PNG with its hot spot and size, and the pixels per point it was
// drawn at.
struct Picture {
  Time time;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  double hot_x = 0;
  double hot_y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;
};
}  // namespace cursor_item
using CursorItem = std::variant<cursor_item::Position, cursor_item::Picture>;

class CursorQueue {
 public:
  static constexpr std::size_t kLimit = 8192;

  // Dropped when closed; dropped and counted when `kLimit` items wait; otherwise queued at its time plus the
  // queue's delay.
  void push(CursorItem item);
  // How much later the pointer is drawn than sampled (the display's frame interval), added to later items.
  void set_delay(Time delay);
  // The source stopped for good, with the sentence that says why.
  void end(std::optional<std::string> reason);
  void close();

  // A take's verb holds items from `from` on back until the hold is released, as the movie queues do.
  void hold_from(std::uint64_t id, Time from);
  void release(std::uint64_t id);
  void release_all();

  // The items at or before `up_to` and before the earliest hold, oldest first.
  std::vector<CursorItem> take_until(Time up_to);
  // Closes the queue and takes every item, held or not.
  std::vector<CursorItem> close_and_take_all();
  std::optional<Time> delay() const;
  std::uint64_t shed() const;
  // Once the source ended: its reason, if it gave one.
  std::optional<std::optional<std::string>> ended() const;

 private:
  mutable std::mutex mutex_;
  std::deque<CursorItem> items_;
  struct Hold {
    std::uint64_t id = 0;
    Time from;
  };
  std::vector<Hold> holds_;
  Time delay_;
  bool delay_known_ = false;
  std::uint64_t shed_ = 0;
  std::optional<std::optional<std::string>> ended_;
  bool closed_ = false;
};

// A take's pointer source.
class CursorSource {
 public:
  virtual ~CursorSource() = default;
  // From then on the source pushes into the queue from its own thread.
  virtual Result<void, std::string> start(std::shared_ptr<CursorQueue> queue) = 0;
  virtual void stop() = 0;
};

}  // namespace corvelin::record
